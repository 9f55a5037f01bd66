/*
 * Maps each component kind to the ordered properties its property-table rows show, and answers
 * every row question from that list: a row's property, its caption, and whether it is edited
 * through a list and with which item names. PropertyRows::of hands out one static table per kind,
 * built on the first call and shared by every caller, so a kind's row numbers never change while
 * the program runs. Each per-row query goes through propertyAt, so a row outside the table yields
 * an empty caption and no list items instead of an index error.
 */
#include "page/propertyrows.h"

namespace velunar::editor {

using document::ComponentProperty;
using widgets::ComponentKind;

// Item names are indexed by stored value, so the order of each list below decides which name a
// value shows; reordering a list changes what every index means.
QStringList borderStyleNames()
{
    return {QStringLiteral("无边框"),   QStringLiteral("凹入式"), QStringLiteral("凸出式"),
            QStringLiteral("浅凹入式"), QStringLiteral("镜框式"), QStringLiteral("单线边框式")};
}

QStringList displayModeNames()
{
    return {QStringLiteral("图片居左上"), QStringLiteral("缩放图片"), QStringLiteral("图片居中")};
}

QStringList alignmentNames()
{
    return {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")};
}

QStringList playModeNames()
{
    return {QStringLiteral("自动播放"), QStringLiteral("点击后播放")};
}

// Index 0 is the true name and index 1 the false name, the reverse of a bool converted to int.
QStringList trueFalseNames()
{
    return {QStringLiteral("真"), QStringLiteral("假")};
}

const PropertyRows &PropertyRows::of(ComponentKind kind)
{
    using P = ComponentProperty;
    // Function-local statics are built once, on the first call, and live until the program ends,
    // so the returned reference stays valid; the order in each list fixes the row numbers, e.g.
    // Font is row 5 of a text box.
    static const PropertyRows text{
        ComponentKind::TextBox,
        {P::Left, P::Top, P::Width, P::Height, P::TextColour, P::Font, P::MultiLine, P::Alignment}};
    static const PropertyRows picture{ComponentKind::PictureBox,
                                      {P::Left, P::Top, P::Width, P::Height, P::Border,
                                       P::BackgroundColour, P::File, P::DisplayMode, P::Animate}};
    static const PropertyRows video{ComponentKind::VideoBox,
                                    {P::Left, P::Top, P::Width, P::Height, P::Border,
                                     P::BackgroundColour, P::File, P::PlayMode, P::PlayCount}};
    static const PropertyRows music{
        ComponentKind::MusicBox,
        {P::Left, P::Top, P::Width, P::Height, P::File, P::PlayMode, P::PlayCount, P::GlobalPlay}};
    static const PropertyRows animation{ComponentKind::AnimationBox,
                                        {P::Left, P::Top, P::Width, P::Height, P::File}};
    // AnimationBox breaks out of the switch to share the final return with any value outside the
    // enumeration, so an unknown kind gets the animation rows and the function still returns a
    // table.
    switch (kind) {
    case ComponentKind::TextBox:
        return text;
    case ComponentKind::PictureBox:
        return picture;
    case ComponentKind::VideoBox:
        return video;
    case ComponentKind::MusicBox:
        return music;
    case ComponentKind::AnimationBox:
        break;
    }
    return animation;
}

// indexOf gives -1 for a property the list lacks, which callers read as "not shown"; the search is
// linear over at most nine rows.
int PropertyRows::rowOf(ComponentProperty property) const
{
    return int(properties.indexOf(property));
}

std::optional<ComponentProperty> PropertyRows::propertyAt(int row) const
{
    if (row < 0 || row >= count())
        return std::nullopt;
    return properties[row];
}

QString PropertyRows::caption(int row) const
{
    const std::optional<ComponentProperty> property = propertyAt(row);
    if (!property)
        return QString();
    // Only the File row's caption depends on the kind; every other property takes the document's
    // attribute name.
    if (*property != ComponentProperty::File)
        return document::attributeName(*property);
    switch (kind) {
    case ComponentKind::PictureBox:
        return QStringLiteral("图片");
    case ComponentKind::VideoBox:
        return QStringLiteral("视频文件");
    case ComponentKind::MusicBox:
        return QStringLiteral("音乐文件");
    case ComponentKind::AnimationBox:
        return QStringLiteral("动画文件");
    // The text box rows hold no File property, so this case is never reached from the tables above
    // and would give an empty caption.
    case ComponentKind::TextBox:
        break;
    }
    return QString();
}

QStringList PropertyRows::captions() const
{
    QStringList list;
    for (int row = 0; row < count(); ++row)
        list.append(caption(row));
    return list;
}

// Text colour wins when both are present; a picture box has no TextColour and gets
// BackgroundColour's row 5, while a music box has neither and gets -1.
int PropertyRows::colourRow() const
{
    const int text = rowOf(ComponentProperty::TextColour);
    return text >= 0 ? text : rowOf(ComponentProperty::BackgroundColour);
}

// Font for a text box, otherwise File; a video box gives row 6, and since every kind in the tables
// has one of the two this never yields -1 for them.
int PropertyRows::ellipsisRow() const
{
    const int font = rowOf(ComponentProperty::Font);
    return font >= 0 ? font : rowOf(ComponentProperty::File);
}

// A row counts as a list row exactly when listItems returns items, so adding a case there is
// enough to turn a property into a list row.
bool PropertyRows::isListRow(int row) const
{
    return !listItems(row).isEmpty();
}

QStringList PropertyRows::listItems(int row) const
{
    // A row outside the table maps to Left, which falls into the default case, so it gets an empty
    // list like any row that is not a list row.
    switch (propertyAt(row).value_or(ComponentProperty::Left)) {
    case ComponentProperty::MultiLine:
    case ComponentProperty::Animate:
    case ComponentProperty::GlobalPlay:
        return trueFalseNames();
    case ComponentProperty::Alignment:
        return alignmentNames();
    case ComponentProperty::Border:
        return borderStyleNames();
    case ComponentProperty::DisplayMode:
        return displayModeNames();
    case ComponentProperty::PlayMode:
        return playModeNames();
    default:
        return {};
    }
}

} // namespace velunar::editor
