#pragma once

#include "swf/swftypes.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace velunar::swf {
class SwfPlayer;
class SwfRenderer;
} // namespace velunar::swf

namespace velunar::media {
class SwfSoundPlayer;
} // namespace velunar::media

namespace velunar::widgets {

// The vector-animation frame: converts SWF files into its own form (the parsed movie), plays
// that at the movie's frame rate scaled into the widget (whole stage shown, centred), passes
// the mouse to the movie's buttons and plays its sounds.
class FlashFrame : public QWidget {
    Q_OBJECT
public:
    using ConvertedData = std::shared_ptr<const swf::Movie>;
    struct Conversion {
        ConvertedData data; // null when the bytes could not be converted
        QString error;      // empty on success
    };

    explicit FlashFrame(QWidget *parent = nullptr);
    ~FlashFrame() override;

    static Conversion convert(const QByteArray &swfBytes);
    // The built-in empty animation: one frame that shows nothing.
    static ConvertedData emptyAnimation();

    // Loads converted data and plays it from its first frame at the movie's frame rate, with
    // its sounds; a null or empty movie loads the empty animation.
    void loadMovie(ConvertedData data);
    // Loads the empty animation: stops playing and sound, clears the picture.
    void loadEmpty();
    // Pauses the loaded movie: time stops and so does every sound of the movie; the picture
    // stays. play() lets time run again from the same frame (a movie that stopped itself by a
    // script stays where it stopped; its clips move on).
    void stop();
    void play();

    // Whether time runs and the main timeline moves (a movie may stop itself by a script).
    bool isPlaying() const;
    bool isEmpty() const;
    int currentFrame() const; // 1-based, main timeline; 0 when empty
    ConvertedData movie() const { return m_movie; }
    // One frame of time; the timer calls it, tests may call it directly.
    void advanceFrame();
    // Whether sounds play through the audio output (off in tests).
    void setSoundEnabled(bool enabled);

signals:
    // getURL of a movie: handed to the host, which decides; nothing is opened here.
    void urlRequested(const QString &url, const QString &target);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QPointF toStage(const QPointF &widgetPoint) const;
    // Hands a mouse event to the movie in stage pixels.
    void sendMouse(int type, const QPointF &widgetPoint);
    void updateCursor();

    ConvertedData m_movie;
    std::unique_ptr<swf::SwfPlayer> m_player;
    std::unique_ptr<swf::SwfRenderer> m_renderer;
    QImage m_frame; // the last frame drawn, reused between paints
    std::unique_ptr<media::SwfSoundPlayer> m_sound;
    QTimer m_timer;
    bool m_soundEnabled = true;
    bool m_paused = false;
};

} // namespace velunar::widgets
