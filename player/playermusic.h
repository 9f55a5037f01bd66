#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QWidget;

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::player {

// The music of the player's music boxes: one record per page and music-box number that the
// reader has seen, each with its own media player object. The boxes start by themselves or on a
// click, repeat their set number of times through the music timer, and a global box keeps
// playing on the pages after its own.
class PlayerMusic {
public:
    using PlayerFactory = std::function<std::unique_ptr<media::MediaPlayer>()>;
    enum class Icon { Playing, Stopped };

    // A music box as the page stores it.
    struct Box {
        int number = 0;
        QString file;       // element text (never "无" here)
        QString playMode;   // "自动播放" or "点击后播放"
        QString repeatText; // "播放次数"
        QString globalText; // "全局播放"
    };

    struct Hooks {
        // The file to open for a music element's text (the resource folder of a package).
        std::function<QString(const QString &text)> filePath;
        // The parent of automatic and repeated plays: the player window.
        std::function<QWidget *()> window;
        // Shows an icon on music button k of the page on screen.
        std::function<void(int k, Icon icon)> showIcon;
    };

    PlayerMusic(PlayerFactory factory, Hooks hooks);
    ~PlayerMusic();
    PlayerMusic(const PlayerMusic &) = delete;
    PlayerMusic &operator=(const PlayerMusic &) = delete;

    // Box shown on page p: its record is (re)filled with no plays done; an automatic box
    // starts at once.
    void boxShown(int page, const Box &box);
    // A click on music button k of page p whose element names file: stops it while it plays,
    // starts it otherwise (parent: the button).
    void clicked(int page, int k, const QString &file, QWidget *button);
    // Before leaving page p: forward (next page, a later page) stops the non-global boxes,
    // backward stops every box.
    void leavePage(int page, bool forward);
    // The music timer's tick on page c.
    void tick(int currentPage);
    // Stops and closes every box that still has a device open.
    void stopAll();

    // "播放次数": the number truncated to an integer and kept modulo 256 ("257" is 1).
    static quint8 repeatCount(const QString &text);

    // The record of box k on page p, nullptr when the player has not seen it.
    media::MediaPlayer *mediaPlayer(int page, int k) const;
    int playsDone(int page, int k) const;

private:
    struct Record {
        QString file;
        QString playMode;
        quint8 repeat = 0;
        bool global = false;
        int playsDone = 0;
        std::unique_ptr<media::MediaPlayer> player;
    };

    Record &record(int page, int k);
    void start(Record &record, QWidget *parent);
    QString pathOf(const Record &record) const;
    void show(int page, int currentPage, int k, Icon icon) const;

    PlayerFactory m_factory;
    Hooks m_hooks;
    std::map<std::pair<int, int>, Record> m_records; // by page, then music-box number
};

} // namespace velunar::player
