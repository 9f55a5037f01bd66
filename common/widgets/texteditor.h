#pragma once

#include <QTextEdit>

#include <optional>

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
    // The text is laid out only once the editor shows (a text box is edited): the editors of a
    // page's text boxes stay hidden, and laying out every one of them made a page slow to open.
    void setContent(const QString &text);
    // The content, laid out or not yet (hides QTextEdit's, which knows only the laid-out text).
    QString toPlainText() const;

    void copyLookFrom(const TextEditor &other);

    // Showing lays out the content set while hidden, before anyone can type into it.
    void setVisible(bool visible) override;

private:
    void applyTextOption();
    void layOutPending();

    bool m_multiLine = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    std::optional<QString> m_pending; // set while hidden and not laid out yet
};

} // namespace velunar::widgets
