/*
 * Shows one picture inside a border over a background colour, taken either from a file through a
 * PictureCache or from raw bytes. Every load first empties the box with resetPicture, then keeps
 * the decoded first frame in m_first and copies it into m_frame, which paintEvent draws. A file
 * picture may be decoded reduced to the size it is drawn at; resizes and display-mode or scale
 * changes call refitPicture, which decodes it again only when that size changes. With animation on
 * and at least two frames, restartMovie plays a QMovie over the bytes, and each new movie frame
 * replaces m_frame.
 */
#include "widgets/picturebox.h"

#include "platform/regularfile.h"
#include "widgets/borderstyle.h"
#include "widgets/picturecache.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <QPainter>

namespace velunar::widgets {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

PictureBox::~PictureBox()
{
    // Stops the movie before the buffer it reads from is released.
    stopMovie();
}

void PictureBox::setBorderStyle(int style)
{
    m_borderStyle = style;
    update();
}

void PictureBox::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void PictureBox::setDisplayMode(int mode)
{
    m_displayMode = mode;
    refitPicture();
    update();
}

void PictureBox::setAnimated(bool animated)
{
    // An unchanged setting returns here, so a playing animation does not restart from its first
    // frame.
    if (m_animated == animated)
        return;
    m_animated = animated;
    restartMovie();
}

void PictureBox::setPictureScale(qreal scale)
{
    // A scale of zero or less falls back to 1.
    m_pictureScale = scale > 0 ? scale : 1;
    refitPicture();
    update();
}

void PictureBox::setPictureCache(PictureCache *cache)
{
    m_cache = cache;
}

void PictureBox::resetPicture()
{
    // Afterwards hasPicture is false and the path is empty, so refitPicture leaves the box alone
    // until a file is loaded.
    stopMovie();
    m_path.clear();
    m_data.clear();
    m_first = QImage();
    m_natural = QSize();
    m_frame = QImage();
    m_frameCount = 0;
}

bool PictureBox::setPictureData(const QByteArray &data)
{
    resetPicture();
    if (data.isEmpty()) {
        update();
        return false;
    }
    // Decoded at full size and not cached; with no path set, refitPicture never decodes these
    // bytes again.
    const PictureCache::Picture picture = PictureCache::decode(data);
    if (picture.image.isNull()) {
        update();
        return false;
    }
    m_data = data;
    m_first = picture.image;
    m_natural = picture.naturalSize;
    m_frame = m_first;
    m_frameCount = picture.frameCount;
    restartMovie();
    update();
    return true;
}

bool PictureBox::loadPictureFile(const QString &path)
{
    resetPicture();
    // shownSize runs after resetPicture cleared m_natural, so outside the scaled mode this first
    // decode asks for the picture at its own size.
    PictureCache &cache = m_cache ? *m_cache : PictureCache::shared();
    const PictureCache::Picture picture = cache.picture(path, shownSize());
    if (picture.image.isNull()) {
        update();
        return false;
    }
    m_path = path;
    m_first = picture.image;
    m_natural = picture.naturalSize;
    m_frame = m_first;
    m_frameCount = picture.frameCount;
    restartMovie();
    update();
    return true;
}

void PictureBox::clearPicture()
{
    resetPicture();
    update();
}

QSize PictureBox::shownSize() const
{
    if (m_displayMode == Scaled) {
        const int border = borderWidth(m_borderStyle);
        const QSize inner = size() - QSize(2 * border, 2 * border);
        if (inner.isEmpty())
            return QSize();
        // Example: a 200×150 box with a border width of 2 at device pixel ratio 2 asks for 392×292
        // device pixels.
        return inner * devicePixelRatioF();
    }
    if (m_pictureScale < 1 && m_natural.isValid())
        return (QSizeF(m_natural) * m_pictureScale * devicePixelRatioF()).toSize();
    return QSize();
}

void PictureBox::refitPicture()
{
    // A running movie supplies its own frames from the full bytes, so an animating picture is not
    // decoded again.
    if (m_path.isEmpty() || m_first.isNull() || isAnimating())
        return;
    // A 4000×3000 file shown at 392×292 is decoded at 500×375 (reduced by 8); any new shown size
    // that still gives 500×375 keeps the current image.
    if (PictureCache::decodedSize(m_natural, shownSize()) == m_first.size())
        return;
    PictureCache &cache = m_cache ? *m_cache : PictureCache::shared();
    const PictureCache::Picture picture = cache.picture(m_path, shownSize());
    if (picture.image.isNull())
        return; // the file went away: the picture decoded before stays
    m_first = picture.image;
    m_natural = picture.naturalSize;
    m_frame = m_first;
    update();
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refitPicture();
}

bool PictureBox::isAnimating() const
{
    // A paused or stopped movie counts as not animating.
    return m_movie && m_movie->state() == QMovie::Running;
}

void PictureBox::stopMovie()
{
    if (m_movie) {
        m_movie->stop();
        m_movie.reset();
    }
    m_buffer.reset();
}

// Only an animated picture with animation on gets a movie; a still picture is drawn as is.
void PictureBox::restartMovie()
{
    stopMovie();
    // The first frame shows until the movie reports frames of its own.
    m_frame = m_first;
    if (!m_animated || m_frameCount < 2 || m_first.isNull()) {
        update();
        return;
    }
    // A file picture has no bytes yet; they are read once here and kept in m_data for later
    // restarts.
    if (m_data.isEmpty() && !m_path.isEmpty()) {
        const std::optional<QByteArray> bytes =
            platform::readRegularFile(m_path, platform::FileKind::Picture);
        if (!bytes) {
            update();
            return;
        }
        m_data = *bytes;
    }
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(m_data);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get());
    // CacheAll keeps every decoded frame, so later loops do not decode the bytes again.
    m_movie->setCacheMode(QMovie::CacheAll);
    // The connection ends with the movie when stopMovie destroys it.
    connect(m_movie.get(), &QMovie::frameChanged, this, [this] {
        m_frame = m_movie->currentImage();
        update();
    });
    m_movie->start();
}

void PictureBox::copyLookFrom(const PictureBox &other)
{
    setFont(other.font());
    setPalette(other.palette());
    setCursor(other.cursor());
    // Fields are copied directly, with no refit or repaint each, so the picture below is loaded
    // once with the copied mode, scale and cache at this box's own size; a file path wins over
    // bytes.
    m_borderStyle = other.m_borderStyle;
    m_background = other.m_background;
    m_displayMode = other.m_displayMode;
    m_animated = other.m_animated;
    m_pictureScale = other.m_pictureScale;
    m_cache = other.m_cache;
    if (!other.m_path.isEmpty())
        loadPictureFile(other.m_path);
    else if (!other.m_data.isEmpty())
        setPictureData(other.m_data);
    else
        clearPicture();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const int border = borderWidth(m_borderStyle);
    const QRect inner = rect().adjusted(border, border, -border, -border);
    if (!m_frame.isNull() && inner.isValid()) {
        painter.save();
        painter.setClipRect(inner);
        // The scaled mode ignores this size and stretches the frame over the whole inner
        // rectangle.
        const QSize shown = (QSizeF(m_frame.size()) * m_pictureScale).toSize();
        if (m_pictureScale != 1)
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        switch (m_displayMode) {
        case Scaled:
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(inner, m_frame);
            break;
        case Centred: {
            QRect target(QPoint(0, 0), shown);
            target.moveCenter(inner.center());
            painter.drawImage(target, m_frame);
            break;
        }
        // Mode 0 and any unknown mode value draw from the inner top-left corner.
        default:
            painter.drawImage(QRect(inner.topLeft(), shown), m_frame);
            break;
        }
        painter.restore();
    }
    // Drawn last, on top of the background fill and around the clipped picture.
    drawBorder(painter, rect(), m_borderStyle, palette());
}

} // namespace velunar::widgets
