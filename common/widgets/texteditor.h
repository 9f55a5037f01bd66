#pragma once

#include <QTextEdit>

namespace velunar::widgets {

// The edit control of a text box: plain text with an alignment for the whole text, a text
// colour and a multi-line flag (off: one line, no wrapping).
class TextEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit TextEditor(QWidget *parent = nullptr);

    void setMultiLine(bool multiLine);
    bool isMultiLine() const { return m_multiLine; }
    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    void setTextAlignment(Qt::Alignment alignment);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextColour(const QColor &color);
    QColor textColour() const;
    void setContent(const QString &text);

    void copyLookFrom(const TextEditor &other);

private:
    void applyTextOption();

    bool m_multiLine = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace velunar::widgets
