/*
 * Caches one scaled picture per page number, each tagged with the page's written-out content plus
 * the page size and project folder. picture() returns the cached picture while that tag matches
 * and otherwise draws the page offscreen and scales it. Each draw counts in m_drawn.
 */
#include "document/pagethumbnails.h"

#include "document/element.h"
#include "document/lesson.h"
#include "document/projectwriter.h"

namespace velunar::editor {

PageThumbnails::PageThumbnails(widgets::PageRenderer::BuiltinBackgrounds builtins)
    : m_builtins(std::move(builtins))
{
}

QPixmap PageThumbnails::picture(const document::Lesson &lesson, int n, const QSize &pageSize,
                                const QString &projectFolder)
{
    const document::LessonPage *page = lesson.page(n);
    // A page number that no longer exists also drops its cached picture.
    if (!page) {
        m_cache.remove(n);
        return {};
    }
    const std::unique_ptr<document::Element> element = page->toElement();
    QByteArray content = document::ProjectWriter::write(*element);
    // For example, "1024x768" and the folder are appended, so a different size or folder never
    // reuses an older picture.
    content += QByteArray::number(pageSize.width()) + 'x' + QByteArray::number(pageSize.height()) +
               projectFolder.toUtf8();
    auto found = m_cache.find(n);
    if (found != m_cache.end() && found->content == content)
        return found->picture;
    const QPixmap drawnPicture = draw(lesson, n, pageSize, projectFolder);
    m_cache.insert(n, {content, drawnPicture});
    return drawnPicture;
}

QPixmap PageThumbnails::draw(const document::Lesson &lesson, int n, const QSize &pageSize,
                             const QString &projectFolder)
{
    ++m_drawn;
    const QImage image =
        widgets::PageRenderer::drawOffscreen(lesson, n, pageSize, projectFolder, m_builtins).image;
    return QPixmap::fromImage(
        image.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace velunar::editor
