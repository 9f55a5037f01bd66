#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <memory>

class QBuffer;
class QMovie;

namespace velunar::widgets {

class PictureCache;

// The picture box of a page: a border (0…5), a background colour and a picture shown at the
// top-left corner (display mode 0), scaled to the box (1) or centred (2). An animated picture
// (GIF) plays while animation is on; otherwise its first frame shows.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    enum DisplayMode { TopLeft = 0, Scaled = 1, Centred = 2 };

    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    void setBorderStyle(int style);
    int borderStyle() const { return m_borderStyle; }
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }
    void setDisplayMode(int mode);
    int displayMode() const { return m_displayMode; }
    void setAnimated(bool animated);
    bool animated() const { return m_animated; }
    // A picture shown at its own size (display modes 0 and 2) is drawn this many times as
    // large: the page is shown enlarged or reduced. 1 by default.
    void setPictureScale(qreal scale);
    qreal pictureScale() const { return m_pictureScale; }

    // The picture is the whole content of a picture file. Bytes that are no picture give an
    // empty box (false).
    bool setPictureData(const QByteArray &data);
    // The picture of a file, decoded once for the size it is shown at and shared with every
    // other box that shows that file at that size (PictureCache).
    bool loadPictureFile(const QString &path);
    void clearPicture();
    // The file shown; empty for a picture set from its bytes or none.
    QString picturePath() const { return m_path; }
    bool hasPicture() const { return !m_frame.isNull(); }
    // The frame shown now.
    QImage currentFrame() const { return m_frame; }
    bool isAnimating() const;
    int frameCount() const { return m_frameCount; }

    // Takes over another box's look (border, colours, display mode, animation, picture).
    void copyLookFrom(const PictureBox &other);

    // Where the pictures of files come from; the process's shared cache by default.
    void setPictureCache(PictureCache *cache);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restartMovie();
    void stopMovie();
    void resetPicture();
    // The size the picture is drawn at now; empty: its own size.
    QSize shownSize() const;
    // A picture from a file decoded smaller than it is drawn now is decoded again to fit.
    void refitPicture();

    int m_borderStyle = 0;
    QColor m_background = Qt::white;
    int m_displayMode = Scaled;
    bool m_animated = false;
    qreal m_pictureScale = 1;
    PictureCache *m_cache = nullptr;
    QString m_path;    // the file shown, when it came from one
    QByteArray m_data; // the bytes, when set from them or an animation plays
    QImage m_first;    // the first frame, decoded once
    QSize m_natural;   // the picture's own size
    QImage m_frame;
    int m_frameCount = 0;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
};

} // namespace velunar::widgets
