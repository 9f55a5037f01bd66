#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace velunar::media {
class MediaPlayer;
}
namespace velunar::widgets {
class VideoBoard;
}

namespace velunar::player {

// The video boxes of the page on screen. A box starts by itself when the page shows ("自动播放")
// or on a click ("点击后播放"; a click while it plays stops it), repeats "播放次数" times as a
// music box does (through the player's media timer), and plays in its own board, fitted into
// it with its proportions kept. Turning the page stops every video of the page.
class PlayerVideo {
public:
    using PlayerFactory = std::function<std::unique_ptr<media::MediaPlayer>()>;

    // A video box as the page stores it.
    struct Box {
        int number = 0;
        QString file;       // element text (never "无" here)
        QString playMode;   // "自动播放" or "点击后播放"
        QString repeatText; // "播放次数"
    };

    // filePath: the file to open for a video element's text (the resource folder of a
    // package).
    PlayerVideo(PlayerFactory factory, std::function<QString(const QString &)> filePath);
    ~PlayerVideo();
    PlayerVideo(const PlayerVideo &) = delete;
    PlayerVideo &operator=(const PlayerVideo &) = delete;

    // Box shown on its board: an automatic box starts at once.
    void boxShown(const Box &box, widgets::VideoBoard *board);
    // A click on video box k: stops it while it plays, starts it otherwise.
    void clicked(int k);
    // The media timer's tick: a finished video plays again until its count is done.
    void tick();
    // The boards changed size (the page is shown at another scale): what plays is fitted
    // into its board again.
    void refit();
    // Before the page goes: every video stops and its device closes.
    void stopAll();
    bool hasBoxes() const { return !m_boxes.empty(); }

    media::MediaPlayer *mediaPlayer(int k) const;
    int playsDone(int k) const;

private:
    struct Record {
        QString file;
        QString playMode;
        quint8 repeat = 0;
        int playsDone = 0;
        QPointer<widgets::VideoBoard> board;
        std::unique_ptr<media::MediaPlayer> player;
    };

    void start(Record &record);
    void stop(Record &record);

    PlayerFactory m_factory;
    std::function<QString(const QString &)> m_filePath;
    std::map<int, Record> m_boxes; // by video-box number, the page on screen only
};

} // namespace velunar::player
