#pragma once

#include <QPoint>
#include <QSize>
#include <QStringList>

#include <optional>

class QMimeData;

namespace velunar::editor {

class PageWindow;

// Files dropped from the file manager onto the page window. A picture becomes a picture box at
// its own size (reduced to fit the page), a sound a music box, a video a 320×240 video box, a
// Flash movie an animation box of its stage size, and any other file an attached resource of the
// page. The boxes are the ones the tool strip makes, showing the file; they land at the drop
// point, each further one 10 px right and down. A drop is one undo step.
class FileDrop {
public:
    enum class Target { PictureBox, MusicBox, VideoBox, AnimationBox, Resource };

    explicit FileDrop(PageWindow &window);

    // What a file becomes, by its extension (any case).
    static Target targetOf(const QString &path);
    // The local files a drop carries (file URLs of regular files, in order); folders and remote
    // addresses are left out.
    static QStringList localFiles(const QMimeData *data);
    // A picture's size reduced, proportions kept, to fit the page; nullopt when it cannot be read.
    static std::optional<QSize> pictureSize(const QString &path, const QSize &page);
    // A Flash movie's stage size in pixels, fitted the same way; nullopt when it cannot be read.
    static std::optional<QSize> movieSize(const QString &path, const QSize &page);

    // Drops files at a point of the page surface. False when nothing came of it.
    bool drop(const QStringList &files, const QPoint &point);

private:
    PageWindow &m_window;
};

} // namespace velunar::editor
