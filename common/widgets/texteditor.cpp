#include "widgets/texteditor.h"

#include <QTextDocument>
#include <QTextOption>

namespace velunar::widgets {

TextEditor::TextEditor(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setMultiLine(false);
}

void TextEditor::setMultiLine(bool multiLine)
{
    m_multiLine = multiLine;
    setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    setVerticalScrollBarPolicy(multiLine ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    applyTextOption();
}

void TextEditor::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    applyTextOption();
}

void TextEditor::applyTextOption()
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(m_alignment);
    option.setWrapMode(m_multiLine ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                   : QTextOption::NoWrap);
    document()->setDefaultTextOption(option);
}

void TextEditor::setTextColour(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

QColor TextEditor::textColour() const
{
    return palette().color(QPalette::Text);
}

void TextEditor::setContent(const QString &text)
{
    setPlainText(text);
    applyTextOption();
}

void TextEditor::copyLookFrom(const TextEditor &other)
{
    setFont(other.font());
    setPalette(other.palette());
    setFrameStyle(other.frameStyle());
    setCursor(other.cursor());
    setMultiLine(other.m_multiLine);
    setTextAlignment(other.m_alignment);
}

} // namespace velunar::widgets
