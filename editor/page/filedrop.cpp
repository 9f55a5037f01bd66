/*
 * Turns files dropped on the page into new boxes or attached resources. targetOf sorts a file by
 * its extension, pictureSize and movieSize measure it and shrink it to the page, and drop gives
 * each new box the smallest free number of its kind, asks the component editor for a drafted
 * component at a cascading position, and gathers every addition into one LessonCommandGroup. Files
 * that become no box are attached to the page unless an entry with the same path already exists;
 * in that case one prompt follows the drop.
 */
#include "page/filedrop.h"

#include "document/lesson.h"
#include "page/componentediting.h"
#include "page/pagewindow.h"
#include "platform/regularfile.h"
#include "session/addcomponentcommand.h"
#include "session/editorstate.h"
#include "session/lessoncommandgroup.h"
#include "session/resourcecommand.h"
#include "text/textvalues.h"
#include "ui/prompter.h"
#include "widgets/attachedresourceswindow.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QSet>
#include <QUrl>

namespace velunar::editor {

using widgets::ComponentKind;

namespace {

constexpr QSize videoBoxSize(320, 240);
constexpr QSize musicBoxSize(32, 32);
// Each further box lands this many pixels right and down from the one before, so the second of
// several dropped boxes starts 10 px right of and 10 px below the first.
constexpr int cascadeStep = 10;
// Divides the movie's frame size to get its size in pixels: an 11000×8000 frame gives a 550×400
// box.
constexpr int twipsPerPixel = 20;

const QStringList pictureTypes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                               QStringLiteral("gif"), QStringLiteral("bmp")};
const QStringList soundTypes{QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("wma"),
                             QStringLiteral("mid"), QStringLiteral("rmi"), QStringLiteral("ogg"),
                             QStringLiteral("flac")};
const QStringList videoTypes{QStringLiteral("avi"), QStringLiteral("wmv"),  QStringLiteral("asf"),
                             QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("mov"),
                             QStringLiteral("mp4"), QStringLiteral("mkv"),  QStringLiteral("webm"),
                             QStringLiteral("rm"),  QStringLiteral("rmvb")};

// Only ever shrinks. A size that already fits is returned as is; a larger one becomes the largest
// size that fits with its proportions kept, so 2000×1000 on a 1000×800 page becomes 1000×500.
QSize fitted(QSize size, const QSize &page)
{
    if (size.width() > page.width() || size.height() > page.height())
        size = size.scaled(page, Qt::KeepAspectRatio);
    return size;
}

// The rectangle of that size at point, moved left and up as far as needed to stay on the page.
QRect placed(const QPoint &point, const QSize &size, const QSize &page)
{
    // qMin pulls the box back so it ends at the page edge, and qMax then keeps it at 0 when the
    // box is wider or taller than the page. On a 1000-wide page a 320-wide box dropped at x 900
    // starts at x 680.
    const int left = qMax(0, qMin(point.x(), page.width() - size.width()));
    const int top = qMax(0, qMin(point.y(), page.height() - size.height()));
    return QRect(QPoint(left, top), size);
}

} // namespace

FileDrop::FileDrop(PageWindow &window) : m_window(window) {}

FileDrop::Target FileDrop::targetOf(const QString &path)
{
    // Only the part after the last dot counts, lowercased, so "scan.tar.PNG" is a picture; a file
    // with no suffix becomes a resource.
    const QString type = QFileInfo(path).suffix().toLower();
    if (pictureTypes.contains(type))
        return Target::PictureBox;
    if (soundTypes.contains(type))
        return Target::MusicBox;
    if (videoTypes.contains(type))
        return Target::VideoBox;
    if (type == QStringLiteral("swf"))
        return Target::AnimationBox;
    return Target::Resource;
}

QStringList FileDrop::localFiles(const QMimeData *data)
{
    QStringList files;
    // Null mime data, or data without URLs, gives an empty list, which the window takes as "not a
    // file drop".
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // isFile leaves out folders and paths that no longer exist; comparing absolute paths means
        // a file listed twice gives one entry.
        if (info.isFile() && !files.contains(info.absoluteFilePath()))
            files.append(info.absoluteFilePath());
    }
    return files;
}

std::optional<QSize> FileDrop::pictureSize(const QString &path, const QSize &page)
{
    QImageReader reader(path);
    // The size from the image header is tried first; when the reader cannot report it, the whole
    // image is decoded instead. An unreadable file gives an empty size and so nullopt.
    QSize size = reader.size();
    if (!size.isValid())
        size = reader.read().size();
    if (size.isEmpty())
        return std::nullopt;
    return fitted(size, page);
}

std::optional<QSize> FileDrop::movieSize(const QString &path, const QSize &page)
{
    // Failing to read the file, failing to convert it, or a zero stage each give nullopt, and drop
    // then keeps the file as a resource instead of a box.
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(path, platform::FileKind::Animation);
    if (!bytes)
        return std::nullopt;
    const widgets::FlashFrame::Conversion converted = widgets::FlashFrame::convert(*bytes);
    if (!converted.data)
        return std::nullopt;
    const QSize stage = (converted.data->frameRect.size() / twipsPerPixel).toSize();
    if (stage.isEmpty())
        return std::nullopt;
    return fitted(stage, page);
}

bool FileDrop::drop(const QStringList &files, const QPoint &point)
{
    document::LessonPage *page = m_window.shownPage();
    // Without a shown page or any files nothing is recorded, and false tells the caller nothing
    // changed.
    if (!page || files.isEmpty())
        return false;
    EditorState &state = m_window.editorState();
    const QSize pageSize = m_window.board()->size();
    // One file names its step after the file; several give a step text with their count.
    const QString text = files.size() == 1
                             ? QStringLiteral("拖入 ") + text::fileNameOfPath(files.first())
                             : QStringLiteral("拖入 %1 个文件").arg(files.size());
    // The group is the parent of every command made below, so the whole drop undoes and redoes as
    // one step.
    auto *group = new LessonCommandGroup(state.lesson, state.currentPage, text);

    // Numbers already used on the page, per kind. Each new box's number is added here too, so
    // several dropped files of one kind get different numbers.
    QHash<int, QSet<int>> numbers;
    for (const document::LessonComponent *c : page->components())
        numbers[int(c->kind())].insert(c->number());
    // All attached entries across every category. A file is compared against these with samePath,
    // and each newly attached file is added here, so the same file dropped twice in one drop is
    // attached once.
    QStringList attached;
    if (const document::AttachedResources *resources = page->resources()) {
        for (const QString &category : document::AttachedResources::categories())
            attached += resources->entries(category);
    }

    QStringList names;
    bool duplicate = false;
    QPoint at = point;
    for (const QString &file : files) {
        std::optional<ComponentKind> kind;
        std::optional<QSize> size;
        QString category = QStringLiteral("文档");
        switch (targetOf(file)) {
        case Target::PictureBox:
            size = pictureSize(file, pageSize);
            kind = ComponentKind::PictureBox;
            category = QStringLiteral("图片");
            break;
        case Target::MusicBox:
            size = musicBoxSize;
            kind = ComponentKind::MusicBox;
            break;
        case Target::VideoBox:
            size = videoBoxSize;
            kind = ComponentKind::VideoBox;
            break;
        case Target::AnimationBox:
            size = movieSize(file, pageSize);
            kind = ComponentKind::AnimationBox;
            category = QStringLiteral("动画");
            break;
        case Target::Resource:
            break;
        }

        if (kind && size) {
            QSet<int> &used = numbers[int(*kind)];
            // Smallest free number: with 1 and 3 in use the box gets 2, and the next one of that
            // kind in the same drop gets 4.
            int n = 1;
            while (used.contains(n))
                ++n;
            used.insert(n);
            const std::optional<document::LessonComponent> component =
                m_window.editing().draftComponent(*kind, n, file, placed(at, *size, pageSize));
            // When no draft can be made the file is skipped entirely: it becomes neither a box nor
            // a resource.
            if (!component)
                continue;
            new AddComponentCommand(state.lesson, state.currentPage, *component, group);
            names.append(component->name());
            // Only a box that was actually added moves the next drop position.
            at += QPoint(cascadeStep, cascadeStep);
            continue;
        }

        // Any other file, and a picture or movie that cannot be read, is kept with the page.
        const auto same = [&file](const QString &path) {
            return widgets::AttachedResourcesWindow::samePath(path, file);
        };
        // The duplicate is skipped, but only flagged here; the prompt is shown once, after the
        // whole drop.
        if (std::any_of(attached.cbegin(), attached.cend(), same)) {
            duplicate = true;
            continue;
        }
        attached.append(file);
        new ResourceCommand(state.lesson, state.currentPage, ResourceCommand::Change::Add, category,
                            file, group);
    }

    // A group with no children is deleted rather than pushed, so a drop that met only duplicates
    // or unreadable drafts leaves no empty undo step.
    const bool changed = group->childCount() > 0;
    if (changed) {
        // Pushing runs the group's redo, which adds the boxes to the lesson; showPageWith then
        // renders the page again and selects the new boxes.
        state.undoStack.push(group);
        if (!names.isEmpty())
            m_window.showPageWith(names);
    } else {
        delete group;
    }
    // The prompt comes after the push, and it is skipped when the state has no prompter.
    if (duplicate && state.prompter)
        state.prompter->message({QStringLiteral("已经存在同名资源，请勿重复添加！"),
                                 QStringLiteral("注意:"), ui::Prompter::Icon::Information,
                                 ui::Prompter::Buttons::Ok, &m_window});
    return changed;
}

} // namespace velunar::editor
