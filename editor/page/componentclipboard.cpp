/*
 * Moves page components through the clipboard as JSON under a private mime type, with a plain text
 * version beside it. toMimeData writes each component's name, text, file and attributes.
 * fromMimeData checks limits, format and version, then reads the items back all or nothing through
 * readItem. placeOnPage turns the items into copies with free numbers, moved off components of
 * their kind that they would cover.
 */
#include "page/componentclipboard.h"

#include "document/lessonpage.h"
#include "text/textvalues.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>

namespace velunar::editor {

using document::ComponentKind;
using document::LessonComponent;

namespace {

const QString formatName = QStringLiteral("velunar-components");
constexpr int formatVersion = 1;

// An attribute name that can go into the project file as it is.
bool isAttributeName(const QString &name)
{
    // A letter or underscore comes first, then letters, digits, underscores, dots or hyphens:
    // "x-pos" passes, while "1st" and "a b" do not.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_.\\-]*$"));
    return pattern.match(name).hasMatch();
}

std::optional<ComponentClipboard::Item> readItem(const QJsonObject &object)
{
    const auto name = document::parseComponentName(object.value(QStringLiteral("name")).toString());
    // A name that does not parse, a number below 1 or a text that is not a string rejects the
    // item.
    if (!name || name->number < 1 || !object.value(QStringLiteral("text")).isString())
        return std::nullopt;
    LessonComponent component(name->kind, name->number,
                              object.value(QStringLiteral("text")).toString());
    for (const QJsonValue &entry : object.value(QStringLiteral("attributes")).toArray()) {
        const QJsonArray pair = entry.toArray();
        // Each attribute must be a pair of strings with a valid name, and one bad pair rejects the
        // whole item.
        if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString() ||
            !isAttributeName(pair[0].toString()))
            return std::nullopt;
        component.setAttribute(pair[0].toString(), pair[1].toString());
    }
    // A missing "file" reads as an empty string.
    return ComponentClipboard::Item{std::move(component),
                                    object.value(QStringLiteral("file")).toString()};
}

} // namespace

QString ComponentClipboard::mimeType()
{
    return QStringLiteral("application/x-velunar-components");
}

QMimeData *ComponentClipboard::toMimeData(const QList<Item> &items)
{
    QJsonArray components;
    QStringList plain;
    for (const Item &item : items) {
        QJsonArray attributes;
        for (const auto &[name, value] : item.component.attributes())
            attributes.append(QJsonArray{name, value});
        components.append(QJsonObject{{QStringLiteral("name"), item.component.name()},
                                      {QStringLiteral("text"), item.component.text()},
                                      {QStringLiteral("file"), item.file},
                                      {QStringLiteral("attributes"), attributes}});
        // For the plain text, a text box gives its text with tokens turned into line ends, and
        // another component gives its file when it has one; a component with neither adds nothing.
        if (item.component.kind() == ComponentKind::TextBox)
            plain.append(text::tokensToLineEnds(item.component.text()));
        else if (!item.file.isEmpty())
            plain.append(item.file);
    }
    const QJsonObject root{{QStringLiteral("format"), formatName},
                           {QStringLiteral("version"), formatVersion},
                           {QStringLiteral("components"), components}};
    // The caller takes ownership of the new mime data.
    auto *data = new QMimeData;
    data->setData(mimeType(), QJsonDocument(root).toJson(QJsonDocument::Compact));
    data->setText(plain.join(QStringLiteral("\n")));
    return data;
}

QList<ComponentClipboard::Item> ComponentClipboard::fromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(mimeType()))
        return {};
    const QByteArray bytes = data->data(mimeType());
    // The size is checked before parsing, so an oversized payload is never parsed.
    if (bytes.size() > limits::clipboardBytes)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // Missing or malformed JSON yields an empty object, whose format fails this test.
    if (root.value(QStringLiteral("format")).toString() != formatName ||
        root.value(QStringLiteral("version")).toInt() != formatVersion)
        return {};
    const QJsonArray components = root.value(QStringLiteral("components")).toArray();
    if (components.size() > limits::clipboardComponents)
        return {};
    QList<Item> items;
    for (const QJsonValue &value : components) {
        // One unreadable component spoils the lot: a part of a selection is not what was copied.
        std::optional<Item> item = readItem(value.toObject());
        if (!item)
            return {};
        items.append(std::move(*item));
    }
    return items;
}

QList<LessonComponent> ComponentClipboard::placeOnPage(const QList<Item> &items,
                                                       const document::LessonPage &page)
{
    // Numbers: the smallest free of each kind, with the ones already given counted.
    QHash<int, QSet<int>> used;
    // Numbers are collected per kind, so copies of different kinds may share a number.
    for (const LessonComponent *c : page.components())
        used[int(c->kind())].insert(c->number());
    QList<LessonComponent> placed;
    for (const Item &item : items) {
        QSet<int> &numbers = used[int(item.component.kind())];
        // For example, with text boxes 1 and 3 on the page, two pasted text boxes get 2 and then
        // 4, because each number given is added to the set.
        int n = 1;
        while (numbers.contains(n))
            ++n;
        numbers.insert(n);
        LessonComponent copy(item.component.kind(), n, item.component.text());
        for (const auto &[name, value] : item.component.attributes())
            copy.setAttribute(name, value);
        // When the item's file still exists, the copy's text becomes that file's path.
        if (!item.file.isEmpty() && QFileInfo(item.file).isFile())
            copy.setText(item.file);
        placed.append(std::move(copy));
    }

    // Place: moved on while any copy would lie exactly on a component of its kind.
    const auto sitsOnOne = [&page](const LessonComponent &copy, int shift) {
        const std::optional<QRect> g = copy.geometry();
        // A copy without geometry never blocks a shift.
        if (!g)
            return false;
        const QRect shifted = g->translated(shift, shift);
        for (const LessonComponent *c : page.components()) {
            // Only an exact match of kind and rectangle counts; an overlap does not.
            if (c->kind() == copy.kind() && c->geometry() == shifted)
                return true;
        }
        return false;
    };
    int shift = 0;
    // Each step needs a pair of a copy and a component it would lie on, so this ends.
    const qsizetype steps = placed.size() * page.childCount();
    for (qsizetype tries = 0; tries <= steps; ++tries) {
        bool taken = false;
        // All copies share one shift, so their layout among themselves is kept.
        for (const LessonComponent &copy : std::as_const(placed))
            taken = taken || sitsOnOne(copy, shift);
        if (!taken)
            break;
        // For example, a copy pasted onto its own page lies on its original at shift 0. It moves
        // by pasteStep on both axes, and further if that spot is taken too.
        shift += limits::pasteStep;
    }
    if (shift != 0) {
        for (LessonComponent &copy : placed) {
            if (const std::optional<QRect> g = copy.geometry())
                copy.setGeometry(g->translated(shift, shift));
        }
    }
    return placed;
}

} // namespace velunar::editor
