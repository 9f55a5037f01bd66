/*
 * Wraps QTextEdit as a plain-text edit control. Alignment and wrapping are kept in the document's
 * default text option, which applyTextOption rewrites after either setting changes and after new
 * text is set. Text set while the editor is hidden is parked in m_pending rather than laid out;
 * showing the editor lays it out, and until then toPlainText answers from the parked copy.
 */
#include "widgets/texteditor.h"

#include <QTextDocument>
#include <QTextOption>

#include <utility>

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
    // Only the horizontal bits are kept: AlignRight | AlignVCenter is stored as AlignRight.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    applyTextOption();
}

void TextEditor::applyTextOption()
{
    // Starting from the document's current option keeps its other settings.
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
    if (isHidden()) {
        m_pending = text;
        return;
    }
    m_pending.reset();
    setPlainText(text);
    applyTextOption();
}

QString TextEditor::toPlainText() const
{
    if (!m_pending)
        return QTextEdit::toPlainText();
    // As the laid-out text reads: each line end one line feed.
    QString text = *m_pending;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void TextEditor::layOutPending()
{
    if (!m_pending)
        return;
    // m_pending is emptied first, so from here on toPlainText reads the laid-out text.
    const QString text = *std::exchange(m_pending, std::nullopt);
    setPlainText(text);
    applyTextOption();
}

void TextEditor::setVisible(bool visible)
{
    if (visible)
        layOutPending();
    QTextEdit::setVisible(visible);
}

void TextEditor::copyLookFrom(const TextEditor &other)
{
    setFont(other.font());
    setPalette(other.palette());
    setFrameStyle(other.frameStyle());
    setCursor(other.cursor());
    // The text is not copied; the text colour comes along with the palette.
    setMultiLine(other.m_multiLine);
    setTextAlignment(other.m_alignment);
}

} // namespace velunar::widgets
