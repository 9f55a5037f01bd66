#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class QLabel;
class QStatusBar;

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::ui {
class ModalRunner;
class Prompter;
} // namespace velunar::ui

namespace velunar::widgets {

class CaptionButton;
class FlashFrame;
class PictureBox;

// The resource viewer window: shows one video, picture or vector animation full screen, with
// the path in the status bar and an end button in the lower-left corner. Used by the editor's
// quick commands and by both attached-resources windows.
class ResourceViewer : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 723;
    static constexpr int DesignHeight = 250;

    // The demonstrated kind and path, and what the window works with.
    struct Context {
        QString kind; // "视频", "图片" or "动画"; any other kind shows an empty window
        QString path;
        QSize screen; // the window covers it
        // Plays the videos; the caller keeps it (it outlives the window). nullptr: the window
        // uses a player of its own.
        media::MediaPlayer *videoPlayer = nullptr;
        // Tells about an animation file that cannot be converted; nullptr: no message.
        ui::Prompter *prompter = nullptr;
    };

    explicit ResourceViewer(const Context &context, QWidget *parent = nullptr);
    // On a video: Stop and Close the video player. On an animation: load the empty animation.
    ~ResourceViewer() override;

    // Opens the window modally through runner (nullptr: exec) and returns the result code.
    static int open(const Context &context, ui::ModalRunner *runner, QWidget *parent = nullptr);

    // Opens and plays the video. It runs by itself just after the window is first shown, so the
    // loading board is visible while the media loads; later calls do nothing.
    void startVideo();
    bool videoStarted() const { return m_videoStarted; }

    const Context &context() const { return m_context; }
    QWidget *loadingBoard() const { return m_board; }
    PictureBox *pictureBox() const { return m_picture; }
    FlashFrame *animationFrame() const { return m_animation; }
    QStatusBar *statusBar() const { return m_status; }
    QLabel *statusPath() const { return m_statusPath; }
    CaptionButton *endButton() const { return m_endButton; }
    media::MediaPlayer &videoPlayer() const { return *m_player; }
    // Empty when the animation was converted and loaded (or the kind is no animation).
    QString animationError() const { return m_animationError; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPicture();
    void showAnimation();

    Context m_context;
    std::unique_ptr<media::MediaPlayer> m_ownPlayer;
    media::MediaPlayer *m_player = nullptr;
    QWidget *m_board = nullptr;
    PictureBox *m_picture = nullptr;
    FlashFrame *m_animation = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_statusPath = nullptr;
    CaptionButton *m_endButton = nullptr;
    QString m_animationError;
    bool m_videoStarted = false;
    bool m_videoQueued = false;
};

} // namespace velunar::widgets
