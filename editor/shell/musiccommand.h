#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::ui {
class Prompter;
}

namespace velunar::editor {

// The main window's music command "音乐播放(&A)": plays a chosen audio file in the background
// with the menu music player and toggles to "音乐停止(&S)" while it plays. The status timer
// `音乐状态时钟` polls the player every 500 ms and restores the command when the music has ended.
class MusicCommand : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        ui::Prompter *prompter = nullptr;
        QWidget *owner = nullptr; // the main window: owns the file dialog and hosts the device
        // Shows the command as playing ("音乐停止") or idle ("音乐播放") in both routes.
        std::function<void(bool playing)> showPlaying;
    };

    // player: the menu music player, kept by the caller (it lives as long as the editor);
    // nullptr: the command has one of its own.
    explicit MusicCommand(Hooks hooks, media::MediaPlayer *player = nullptr,
                          QObject *parent = nullptr);
    ~MusicCommand() override;

    // The command: starts music after asking for the file, or stops the music that plays.
    void toggle();
    // The status timer's tick (tests call it instead of waiting for the timer).
    void timerTick();

    // 0 while the timer is stopped.
    int timerInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    media::MediaPlayer &player() const { return *m_player; }

private:
    void setTimer(int ms);

    Hooks m_hooks;
    std::unique_ptr<media::MediaPlayer> m_ownPlayer;
    media::MediaPlayer *m_player = nullptr;
    QTimer m_timer;
    bool m_used = false; // a file has been opened
};

} // namespace velunar::editor
