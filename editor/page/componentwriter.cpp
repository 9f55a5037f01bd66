/*
 * Builds the attribute list a lesson component stores, read from its live control on the page. The
 * four geometry values always come first; the kind's own values follow, taken from the label,
 * picture box or video board, with the music and video play values passed in by the caller.
 * newComponent joins componentAttributes with initialPlaySettings, so a freshly drawn control
 * yields a complete component. Small helpers turn an alignment, a font and a colour into the text
 * forms the element keeps.
 */
#include "page/componentwriter.h"

#include "document/lessoncomponent.h"
#include "text/textvalues.h"
#include "widgets/picturebox.h"
#include "widgets/videoboard.h"

#include <QFont>
#include <QLabel>

namespace velunar::editor {

using widgets::ComponentKind;

namespace {

// Horizontal centre is tested before right, so a combined AlignHCenter | AlignRight gives 1; left
// alignment, and any alignment with neither bit, gives 0.
int alignmentNumber(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return 1;
    if (alignment & Qt::AlignRight)
        return 2;
    return 0;
}

QString fontText(const QFont &font)
{
    return text::formatFontText({font.family(), font.pointSize(), font.bold(), font.italic(),
                                 font.underline(), font.strikeOut()});
}

QString colourText(const QColor &colour)
{
    return QString::number(text::colorValue(colour));
}

} // namespace

PlaySettings initialPlaySettings(ComponentKind kind)
{
    // Only a music box writes the third value ("全局播放"), so every other kind leaves it empty; a
    // video box uses just the mode and the count.
    if (kind == ComponentKind::MusicBox)
        return {QStringLiteral("点击后播放"), QStringLiteral("1"), QStringLiteral("假")};
    return {QStringLiteral("自动播放"), QStringLiteral("1"), QString()};
}

Attributes componentAttributes(ComponentKind kind, const QWidget &control, const PlaySettings &play)
{
    Attributes attributes{
        {QStringLiteral("左边"), QString::number(control.x())},
        {QStringLiteral("顶边"), QString::number(control.y())},
        {QStringLiteral("宽度"), QString::number(control.width())},
        {QStringLiteral("高度"), QString::number(control.height())},
    };
    // Text, picture and video kinds append their values only when qobject_cast to the expected
    // widget class succeeds, so a control of another class yields just the four geometry
    // attributes; a music box's values come from play alone, and an animation box adds nothing.
    switch (kind) {
    case ComponentKind::TextBox:
        if (const auto *label = qobject_cast<const QLabel *>(&control)) {
            attributes.append(
                {{QStringLiteral("对齐方式"), QString::number(alignmentNumber(label->alignment()))},
                 {QStringLiteral("允许多行"), text::boolText(label->wordWrap())},
                 {QStringLiteral("文本颜色"),
                  colourText(label->palette().color(QPalette::WindowText))},
                 {QStringLiteral("字体"), fontText(label->font())}});
        }
        break;
    case ComponentKind::PictureBox:
        if (const auto *picture = qobject_cast<const widgets::PictureBox *>(&control)) {
            attributes.append(
                {{QStringLiteral("边框"), QString::number(picture->borderStyle())},
                 {QStringLiteral("背景颜色"), colourText(picture->backgroundColor())},
                 {QStringLiteral("显示方式"), QString::number(picture->displayMode())},
                 {QStringLiteral("播放动画"), text::boolText(picture->animated())}});
        }
        break;
    case ComponentKind::VideoBox:
        if (const auto *video = qobject_cast<const widgets::VideoBoard *>(&control)) {
            attributes.append({{QStringLiteral("边框"), QString::number(video->borderStyle())},
                               {QStringLiteral("背景颜色"), colourText(video->backgroundColor())},
                               {QStringLiteral("播放方式"), play.mode},
                               {QStringLiteral("播放次数"), play.count}});
        }
        break;
    case ComponentKind::MusicBox:
        attributes.append({{QStringLiteral("播放方式"), play.mode},
                           {QStringLiteral("播放次数"), play.count},
                           {QStringLiteral("全局播放"), play.global}});
        break;
    case ComponentKind::AnimationBox:
        break;
    }
    return attributes;
}

document::LessonComponent newComponent(ComponentKind kind, int number, const QString &text,
                                       const QWidget &control)
{
    document::LessonComponent component(kind, number, text);
    // Each attribute is set one by one, in the order componentAttributes lists them.
    for (const auto &[name, value] : componentAttributes(kind, control, initialPlaySettings(kind)))
        component.setAttribute(name, value);
    return component;
}

} // namespace velunar::editor
