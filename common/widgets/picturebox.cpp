#include "widgets/picturebox.h"

#include "platform/regularfile.h"
#include "widgets/borderstyle.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <QPainter>

namespace velunar::widgets {

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

PictureBox::~PictureBox()
{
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
    update();
}

void PictureBox::setAnimated(bool animated)
{
    if (m_animated == animated)
        return;
    m_animated = animated;
    restartMovie();
}

void PictureBox::setPictureScale(qreal scale)
{
    m_pictureScale = scale > 0 ? scale : 1;
    update();
}

bool PictureBox::setPictureData(const QByteArray &data)
{
    stopMovie();
    m_data.clear();
    m_frame = QImage();
    m_frameCount = 0;

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QImage first = reader.read();
    if (first.isNull()) {
        update();
        return false;
    }
    m_data = data;
    m_frame = first;
    m_frameCount = qMax(1, reader.imageCount());
    restartMovie();
    update();
    return true;
}

bool PictureBox::loadPictureFile(const QString &path)
{
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(path, platform::FileKind::Picture);
    if (!bytes) {
        clearPicture();
        return false;
    }
    return setPictureData(*bytes);
}

void PictureBox::clearPicture()
{
    setPictureData(QByteArray());
}

bool PictureBox::isAnimating() const
{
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
    if (!m_animated || m_frameCount < 2 || m_data.isEmpty()) {
        if (!m_data.isEmpty()) {
            QImage first = QImage::fromData(m_data);
            if (!first.isNull())
                m_frame = first;
        }
        update();
        return;
    }
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(m_data);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get());
    m_movie->setCacheMode(QMovie::CacheAll);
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
    m_borderStyle = other.m_borderStyle;
    m_background = other.m_background;
    m_displayMode = other.m_displayMode;
    m_animated = other.m_animated;
    m_pictureScale = other.m_pictureScale;
    setPictureData(other.m_data);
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
        default:
            painter.drawImage(QRect(inner.topLeft(), shown), m_frame);
            break;
        }
        painter.restore();
    }
    drawBorder(painter, rect(), m_borderStyle, palette());
}

} // namespace velunar::widgets
