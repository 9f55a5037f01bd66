/*
 * Reads a JSON list of recorded input events into frame groups and feeds one group per call to a
 * player. parse first scans the whole list for a Wait entry. If there is one, events gather in the
 * current group and each Wait starts a new group; otherwise every event gets a group of its own.
 * feedNext passes the next group's events to SwfPlayer::handleInput in order and advances, until
 * atEnd.
 */
#include "swfinputscript.h"

#include "swfplayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velunar::swf {

// Names are matched case-insensitively against the table first, so "enter" gives 13. A single
// letter or digit gives the code of its uppercase character: "a" gives 65 and "7" gives 55.
int SwfInputScript::keyCodeOf(const QString &name)
{
    static const struct {
        const char *name;
        int code;
    } keys[] = {{"Backspace", 8}, {"Tab", 9},        {"Enter", 13},      {"Return", 13},
                {"Shift", 16},    {"LeftShift", 16}, {"RightShift", 16}, {"Control", 17},
                {"LeftCtrl", 17}, {"RightCtrl", 17}, {"Alt", 18},        {"CapsLock", 20},
                {"Escape", 27},   {"Space", 32},     {"PgUp", 33},       {"PageUp", 33},
                {"PgDown", 34},   {"PageDown", 34},  {"End", 35},        {"Home", 36},
                {"Left", 37},     {"Up", 38},        {"Right", 39},      {"Down", 40},
                {"Insert", 45},   {"Delete", 46},    {"Numpad0", 96},    {"F1", 112}};
    for (const auto &k : keys)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.code;
    if (name.size() == 1) {
        const QChar c = name[0].toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return c.unicode();
        // Punctuation maps by position: the character's index in this string picks the code at the
        // same index, so the apostrophe, last, gives 222; a double quote shares that code.
        static const QString punctuation = QStringLiteral(";=,-./`[\\]'");
        static const int codes[] = {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};
        const qsizetype i = punctuation.indexOf(c);
        if (i >= 0)
            return codes[i];
        if (c == QLatin1Char('"'))
            return 222;
    }
    return 0;
}

// An object key carries the typed character under "Char": its first character is stored and its
// code is looked up, and an empty Char gives code 0. A plain string key is a key name.
static int keyOf(const QJsonValue &key, QChar *character)
{
    if (key.isObject()) {
        const QString c = key.toObject().value(QStringLiteral("Char")).toString();
        if (c.isEmpty())
            return 0;
        *character = c[0];
        return SwfInputScript::keyCodeOf(c);
    }
    return SwfInputScript::keyCodeOf(key.toString());
}

std::optional<SwfInputScript> SwfInputScript::parse(const QByteArray &json, QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // An unparsable document reports the parser's message, and valid JSON that is not an array
    // reports "not a list".
    if (!doc.isArray()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("not a list");
        return std::nullopt;
    }
    const QJsonArray list = doc.array();
    // The grouping mode is settled over the whole list before any event is read, since one Wait
    // anywhere changes how every event is grouped.
    bool grouped = false;
    for (const QJsonValue &v : list)
        grouped |= v.toObject().value(QStringLiteral("type")).toString() == QLatin1String("Wait");
    SwfInputScript script;
    // The first group exists from the start, so events before the first Wait go into it; without
    // Waits, each event also opens the next group, so the list ends with an empty one.
    script.m_groups.emplace_back();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        const QString type = o.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("Wait")) {
            script.m_groups.emplace_back();
            continue;
        }
        SwfInputEvent e;
        const QJsonArray pos = o.value(QStringLiteral("pos")).toArray();
        // A missing pos reads as (0, 0); every kind reads it, keys included.
        e.pos = QPointF(pos.at(0).toDouble(), pos.at(1).toDouble());
        if (type == QLatin1String("MouseMove"))
            e.type = SwfInputEvent::MouseMove;
        else if (type == QLatin1String("MouseDown"))
            e.type = SwfInputEvent::MouseDown;
        else if (type == QLatin1String("MouseUp"))
            e.type = SwfInputEvent::MouseUp;
        else if (type == QLatin1String("KeyDown") || type == QLatin1String("KeyUp")) {
            e.type =
                type == QLatin1String("KeyDown") ? SwfInputEvent::KeyDown : SwfInputEvent::KeyUp;
            e.keyCode = keyOf(o.value(QStringLiteral("key")), &e.character);
        } else if (type == QLatin1String("TextInput")) {
            e.type = SwfInputEvent::TextInput;
            const QString c = o.value(QStringLiteral("codepoint")).toString();
            // A TextInput without a codepoint is dropped, as are events of unknown type.
            if (c.isEmpty())
                continue;
            e.character = c[0];
        } else {
            continue;
        }
        script.m_groups.back().push_back(e);
        if (!grouped)
            script.m_groups.emplace_back();
    }
    return script;
}

void SwfInputScript::feedNext(SwfPlayer &player)
{
    if (atEnd())
        return;
    for (const SwfInputEvent &e : m_groups[m_next])
        player.handleInput(e);
    ++m_next;
}

} // namespace velunar::swf
