#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace velunar::swf {

class SwfPlayer;

// One input event fed to a movie: mouse positions in stage pixels, keys as the movie's key
// codes (65 for A, 13 for Enter, 9 for Tab, ...).
struct SwfInputEvent {
    enum Type { MouseMove, MouseDown, MouseUp, KeyDown, KeyUp, TextInput };
    Type type = MouseMove;
    QPointF pos;
    int keyCode = 0;
    QChar character;
};

// A recorded run of input events, read from the JSON list the conformance movies come with:
// either one event per frame, or groups of events separated by {"type": "Wait"} (a frame
// passes between groups). Event types the player has no use for are skipped.
class SwfInputScript {
public:
    // Reads the list; nullopt with error set when it is not such a list.
    static std::optional<SwfInputScript> parse(const QByteArray &json, QString *error);

    bool atEnd() const { return m_next >= m_groups.size(); }
    // Feeds the events of the next frame to the player.
    void feedNext(SwfPlayer &player);
    // The movie's key code of a key name ("Enter", "Left", "A", ...); 0 when unknown.
    static int keyCodeOf(const QString &name);

private:
    std::vector<std::vector<SwfInputEvent>> m_groups;
    size_t m_next = 0;
};

} // namespace velunar::swf
