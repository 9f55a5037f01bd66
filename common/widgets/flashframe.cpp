/*
 * Plays a parsed SWF movie inside a widget. convert() parses the bytes once. loadMovie() builds a
 * player and a sound player for the shared movie and drives them from a precise timer, and
 * paintEvent() draws the player's current frame through the renderer. The player's callbacks
 * forward sounds to the sound player and URL requests to the urlRequested signal, while mouse and
 * key events become the player's input events in stage coordinates. m_movie always holds a movie,
 * since loadEmpty() installs the shared empty animation; having no player is what marks the frame
 * as empty.
 */
#include "flashframe.h"

#include "swf/swfinputscript.h"

#include "media/swfsoundplayer.h"
#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velunar::widgets {

FlashFrame::FlashFrame(QWidget *parent)
    : QWidget(parent), m_renderer(std::make_unique<swf::SwfRenderer>())
{
    // Tracking delivers moves without a pressed button, so buttons under the pointer can change
    // state and the cursor can follow.
    setMouseTracking(true);
    // A click gives the movie the keyboard (typing into its fields, its keys).
    setFocusPolicy(Qt::ClickFocus);
    m_timer.setTimerType(Qt::PreciseTimer);
    // Each timeout advances one frame; the interval is set when a movie loads.
    connect(&m_timer, &QTimer::timeout, this, &FlashFrame::advanceFrame);
    // Starting with the empty animation keeps m_movie non-null, which toStage() and play()
    // dereference.
    loadEmpty();
}

FlashFrame::~FlashFrame()
{
    // Time and sound stop before the members are destroyed, so no frame advance or sound outlives
    // the player.
    m_timer.stop();
    if (m_sound)
        m_sound->stopAll();
}

FlashFrame::Conversion FlashFrame::convert(const QByteArray &swfBytes)
{
    // A returned movie counts as success and its error text is dropped; without a movie the
    // parser's error is passed on.
    const swf::ConversionResult r = swf::SwfParser::parse(swfBytes);
    return {r.movie, r.movie ? QString() : r.error};
}

FlashFrame::ConvertedData FlashFrame::emptyAnimation()
{
    // Built once and shared by every caller; the 20 by 20 frame rectangle gives the otherwise
    // blank movie a stage size.
    static const ConvertedData empty = [] {
        auto m = std::make_shared<swf::Movie>();
        m->frameRect = QRectF(0, 0, 20, 20);
        return ConvertedData(m);
    }();
    return empty;
}

void FlashFrame::loadMovie(ConvertedData data)
{
    if (!data) {
        loadEmpty();
        return;
    }
    // The old player and its sounds are stopped before the movie is replaced, so nothing of the
    // previous movie keeps playing or calls back.
    m_timer.stop();
    if (m_sound)
        m_sound->stopAll();
    m_player.reset();
    m_paused = false;
    m_movie = std::move(data);
    // An empty movie gets no player, so the frame reports itself empty and paints nothing.
    if (m_movie->isEmpty()) {
        update();
        return;
    }
    // The sound player is created before the callbacks that use it and takes the enabled state the
    // frame keeps across loads.
    m_sound = std::make_unique<media::SwfSoundPlayer>(m_movie);
    m_sound->setEnabled(m_soundEnabled);
    m_player = std::make_unique<swf::SwfPlayer>(m_movie, false);
    m_player->onStartSound = [this](const swf::SoundCharacter &s, const swf::SoundInfo &info) {
        m_sound->start(s, info);
    };
    m_player->onStopSound = [this](quint16 id) { m_sound->stop(id); };
    m_player->onStopAllSounds = [this] { m_sound->stopAll(); };
    m_player->onStreamBlock = [this](const QByteArray &) {
        m_sound->streamReached(m_player->currentFrame() - 1);
    };
    m_player->begin();
    m_player->onGetUrl = [this](const QString &url, const QString &target) {
        emit urlRequested(url, target);
    };
    // One tick per frame, rounded to whole milliseconds: 12 frames per second gives lround(83.3) =
    // 83 ms, and a rate of 5000 gives 0, raised to 1 by the max.
    m_timer.start(std::max(1, int(std::lround(1000.0 / m_movie->frameRate))));
    update();
}

void FlashFrame::loadEmpty()
{
    // Unlike loadMovie(), this drops the sound player as well; the cursor is reset because no
    // button remains under it.
    m_timer.stop();
    if (m_sound)
        m_sound->stopAll();
    m_sound.reset();
    m_player.reset();
    m_paused = false;
    m_movie = emptyAnimation();
    unsetCursor();
    update();
}

void FlashFrame::stop()
{
    // m_paused keeps advanceFrame() from moving on even if a timeout is still queued.
    m_paused = true;
    m_timer.stop();
    if (m_sound)
        m_sound->stopAll();
}

void FlashFrame::play()
{
    if (!m_player)
        return;
    m_paused = false;
    // The timer is restarted only if stop() had stopped it, so a second play() does not reset the
    // tick phase.
    if (!m_timer.isActive())
        m_timer.start(std::max(1, int(std::lround(1000.0 / m_movie->frameRate))));
}

bool FlashFrame::isPlaying() const
{
    // False while paused, and also when the main timeline stopped itself while time still runs.
    return m_player && !m_paused && m_player->isPlaying();
}

bool FlashFrame::isEmpty() const
{
    return !m_player;
}

int FlashFrame::currentFrame() const
{
    return m_player ? m_player->currentFrame() : 0;
}

void FlashFrame::setSoundEnabled(bool enabled)
{
    m_soundEnabled = enabled;
    if (m_sound)
        m_sound->setEnabled(enabled);
}

void FlashFrame::advanceFrame()
{
    if (!m_player || m_paused)
        return;
    // Only a change from playing to stopped during this advance ends the streamed sound; a
    // timeline already stopped leaves it alone.
    const bool wasPlaying = m_player->isPlaying();
    m_player->advance();
    if (wasPlaying && !m_player->isPlaying() && m_sound)
        m_sound->stopStream();
    update();
}

void FlashFrame::paintEvent(QPaintEvent *)
{
    if (!m_player)
        return; // the empty animation shows nothing
    // The frame is drawn on an image of the widget's pixels and then copied: on an image the
    // renderer blends fills itself, which is several times cheaper than the raster engine's
    // threaded blending of translucent and gradient fills.
    const qreal dpr = devicePixelRatioF();
    // Device pixels: a 200 by 100 widget at ratio 1.5 gets a 300 by 150 image.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (pixels.isEmpty())
        return;
    if (m_frame.size() != pixels)
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // The renderer works in device pixels on a ratio-1 image; the ratio is restored afterwards so
    // drawImage() places it at the widget's logical size.
    m_frame.setDevicePixelRatio(1);
    {
        QPainter ip(&m_frame);
        m_renderer->render(ip, *m_player, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    m_frame.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_frame);
}

QPointF FlashFrame::toStage(const QPointF &widgetPoint) const
{
    // Inverts the transform that fits the whole stage into the widget, mapping widget points back
    // into stage coordinates.
    const QTransform t = swf::SwfRenderer::stageTransform(*m_movie, QRectF(rect()));
    return t.inverted().map(widgetPoint);
}

void FlashFrame::updateCursor()
{
    if (m_player && m_player->isOverButton())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void FlashFrame::sendMouse(int type, const QPointF &widgetPoint)
{
    if (!m_player)
        return;
    swf::SwfInputEvent e;
    e.type = swf::SwfInputEvent::Type(type);
    // Dividing by 20, the SWF unit of twentieths of a pixel, gives the stage pixels the player
    // expects.
    e.pos = toStage(widgetPoint) / 20;
    m_player->handleInput(e);
    update();
}

void FlashFrame::mouseMoveEvent(QMouseEvent *event)
{
    sendMouse(swf::SwfInputEvent::MouseMove, event->position());
    updateCursor();
}

void FlashFrame::mousePressEvent(QMouseEvent *event)
{
    // Only the left button reaches the movie; the cursor is updated and the base class sees every
    // button.
    if (event->button() == Qt::LeftButton)
        sendMouse(swf::SwfInputEvent::MouseDown, event->position());
    updateCursor();
    QWidget::mousePressEvent(event);
}

void FlashFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        sendMouse(swf::SwfInputEvent::MouseUp, event->position());
    updateCursor();
    QWidget::mouseReleaseEvent(event);
}

// The movie's key code of a Qt key; 0 for keys a movie does not know.
static int movieKeyCode(const QKeyEvent &event)
{
    const int k = event.key();
    // Qt's letter and digit key values equal their ASCII codes (uppercase for letters), so they
    // are returned unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return k;
    static const struct {
        int qt, code;
    } keys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},    {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},      {Qt::Key_Home, 36},    {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46}};
    for (const auto &key : keys)
        if (key.qt == k)
            return key.code;
    return 0;
}

void FlashFrame::keyPressEvent(QKeyEvent *event)
{
    if (!m_player) {
        QWidget::keyPressEvent(event);
        return;
    }
    swf::SwfInputEvent e;
    e.type = swf::SwfInputEvent::KeyDown;
    e.keyCode = movieKeyCode(*event);
    const QString text = event->text();
    // Only a single printable character is passed on, so keys such as Escape send a key code
    // alone.
    if (text.size() == 1 && text[0].isPrint())
        e.character = text[0];
    m_player->handleInput(e);
    // A printable key is sent twice: first as KeyDown with code and character, then as TextInput
    // with the character only.
    if (!e.character.isNull()) {
        swf::SwfInputEvent typed;
        typed.type = swf::SwfInputEvent::TextInput;
        typed.character = e.character;
        m_player->handleInput(typed);
    }
    update();
}

void FlashFrame::keyReleaseEvent(QKeyEvent *event)
{
    // Auto-repeat releases are ignored, so a held key gives repeated KeyDown events but one KeyUp.
    if (!m_player || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    swf::SwfInputEvent e;
    e.type = swf::SwfInputEvent::KeyUp;
    e.keyCode = movieKeyCode(*event);
    m_player->handleInput(e);
    update();
}

void FlashFrame::leaveEvent(QEvent *event)
{
    // A point far outside any stage tells the movie the pointer left, so buttons leave their over
    // state; the frame repaints only when mouseMove() returns true.
    if (m_player && m_player->mouseMove(QPointF(-1e9, -1e9)))
        update();
    unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace velunar::widgets
