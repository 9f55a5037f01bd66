#include "packager.h"

#include "configurationblock.h"
#include "coursewareexecutable.h"
#include "coursewareformat.h"
#include "document/lessonio.h"
#include "platform/atomicfile.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/regularfile.h"
#include "platform/tempnames.h"
#include "resourcearchive.h"
#include "settings/settings.h"
#include "text/textvalues.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace velunar::courseware {

namespace {

const QString builtinPrefix = QStringLiteral("#背景");
const QString readFailure = QStringLiteral("项目文件读取失败!");
const QString packagingFailure = QStringLiteral("项目打包失败!");

// The packaged name of a built-in background value: "系统" + the value without its "#" + ".jpg".
QString builtinFileName(const QString &value)
{
    return QStringLiteral("系统") + value.mid(1) + QStringLiteral(".jpg");
}

// Files in the output folder are written plainly, not synced one by one as a replacing save
// would: on a journalling file system each sync waits until every byte written so far is on
// the disk, which made packaging several times slower than a plain copy.

enum class CopyResult { Copied, NotRegular, Unreadable, Unwritable };

// Copies a regular file's bytes over `to` (replacing what is there) in bounded chunks; the
// copy is a plain writable file whatever the source's mode. Only the bytes the file held when it
// was opened are copied, so a file that keeps growing cannot fill the disk. A copy that fails
// half way is removed.
CopyResult copyResource(const QString &from, const QString &to, QByteArray &buffer)
{
    QFile source;
    if (!platform::openRegularFile(source, from))
        return QFileInfo(from).isFile() ? CopyResult::Unreadable : CopyResult::NotRegular;
    QFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return CopyResult::Unwritable;
    const auto abandon = [&target](CopyResult result) {
        target.close();
        target.remove();
        return result;
    };
    for (qint64 left = source.size(); left > 0;) {
        const qint64 got = source.read(buffer.data(), qMin<qint64>(left, buffer.size()));
        if (got == 0)
            break; // the file shrank while it was copied: what it holds now is the copy
        if (got < 0)
            return abandon(CopyResult::Unreadable);
        if (target.write(buffer.constData(), got) != got)
            return abandon(CopyResult::Unwritable);
        left -= got;
    }
    if (!target.flush())
        return abandon(CopyResult::Unwritable);
    target.close();
    if (target.error() != QFileDevice::NoError)
        return abandon(CopyResult::Unwritable);
    target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return CopyResult::Copied;
}

// Whether a source is to be copied at all. A missing file is skipped (the author was told and
// chose to go on) and the packaged project still names it; so is a name that is no file name.
bool isCopied(const QString &entry)
{
    const QString name = text::fileNameOfPath(entry);
    return name != QLatin1String(".") && name != QLatin1String("..") && QFileInfo::exists(entry);
}

// Whether the file at `path` holds exactly `bytes`, or the same bytes as the file at `other`.
bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

bool sameFileBytes(const QString &path, const QString &other)
{
    QFile a(path);
    QFile b;
    if (!a.open(QIODevice::ReadOnly) || !platform::openRegularFile(b, other) ||
        a.size() != b.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!a.atEnd()) {
        const QByteArray left = a.read(chunk);
        if (left.isEmpty() || b.read(chunk) != left)
            return false;
    }
    return true;
}

// "项目打包失败!" with the resource that could not be copied and why.
QString copyFailure(const QString &entry, CopyResult result)
{
    QString reason;
    switch (result) {
    case CopyResult::NotRegular:
        reason = QStringLiteral("资源文件“%1”不是普通文件，无法复制。");
        break;
    case CopyResult::Unreadable:
        reason = QStringLiteral("无法读取资源文件“%1”。");
        break;
    case CopyResult::Unwritable:
    case CopyResult::Copied:
        reason = QStringLiteral("无法写入资源文件“%1”的副本，输出目录所在的磁盘可能已满。");
        break;
    }
    return packagingFailure + QLatin1Char('\n') + reason.arg(entry);
}

bool writeWholeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush())
        return true;
    file.close();
    file.remove();
    return false;
}

// An entry that names no file: an empty list piece, or "无" in a component's text.
bool namesNoFile(const QString &entry)
{
    return entry.isEmpty() || entry == QStringLiteral("无");
}

// Reads a block of bytes in memory and then, optionally, what a second device holds: the
// configuration's fields followed by the archive, without copying the archive anywhere.
class SequenceDevice : public QIODevice {
public:
    SequenceDevice(const QByteArray &head, QIODevice *tail) : m_head(head), m_tail(tail) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_at < m_head.size()) {
            const qint64 n = qMin<qint64>(maxSize, m_head.size() - m_at);
            memcpy(data, m_head.constData() + m_at, size_t(n));
            m_at += n;
            return n;
        }
        return m_tail ? m_tail->read(data, maxSize) : 0;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    QIODevice *m_tail;
    qint64 m_at = 0;
};

} // namespace

PackagingOptions PackagingOptions::fromSettings()
{
    PackagingOptions options;
    options.buildOption = settings::buildOptionText();
    options.packOption = settings::packOptionTextForPackaging();
    options.autoOpen = settings::autoOpenText();
    return options;
}

PackagingOptions PackagingOptions::forMode(const QString &mode)
{
    PackagingOptions options;
    options.autoOpen = settings::autoOpenText();
    if (mode == QLatin1String(modeSingleFile)) {
        options.buildOption = QStringLiteral("1");
    } else {
        options.buildOption = QStringLiteral("2");
        options.packOption =
            mode == QLatin1String(modeResourceFile) ? QStringLiteral("0") : QStringLiteral("1");
    }
    return options;
}

QString PackagingOptions::modeText() const
{
    if (buildOption == QLatin1String("1"))
        return QLatin1String(modeSingleFile);
    if (packOption == QLatin1String("0"))
        return QLatin1String(modeResourceFile);
    return QLatin1String(modeResourceFolder);
}

QString PackagingOptions::successMessage() const
{
    const QString mode = modeText();
    if (mode == QLatin1String(modeSingleFile))
        return QStringLiteral(
            "项目打包成独立的可执行文件成功!将此文件复制到其它电脑任意位置即可运行"
            "课件项目。");
    if (mode == QLatin1String(modeResourceFile))
        return QStringLiteral("项目打包成功!如果要在其它电脑中运行本课件项目，你需要同时复制资源数"
                              "据包及课件执行程序两个文件。");
    return QStringLiteral("项目打包成功!如果要在其它电脑中运行本课件项目，你需要同时复制课件执行程"
                          "序及“item”文件夹。");
}

QString Packager::categoryFolder(Category category)
{
    switch (category) {
    case Pictures:
        return QStringLiteral("图片");
    case Videos:
        return QStringLiteral("视频");
    case Music:
        return QStringLiteral("音乐");
    case Animations:
        return QStringLiteral("动画");
    case Documents:
        return QStringLiteral("文档");
    case CategoryCount:
        break;
    }
    return {};
}

Packager::Packager(const PackagingOptions &options, const Carried &carried, const QSize &screen)
    : m_options(options), m_carried(carried), m_screen(screen)
{
}

void Packager::setStatusHandler(std::function<void(const QString &)> handler)
{
    m_status = std::move(handler);
}

void Packager::setProgressHandler(std::function<void(qint64, qint64)> handler)
{
    m_progress = std::move(handler);
}

QString Packager::proposeOutputFolder(const QString &chosenFolder)
{
    QString folder = chosenFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const auto taken = [](const QString &path) { return QFileInfo::exists(path); };
    QString candidate = folder + QStringLiteral("data");
    for (int n = 1; taken(candidate); ++n)
        candidate = folder + QStringLiteral("data") + QStringLiteral("00%1").arg(n).right(3);
    return candidate + QLatin1Char('/');
}

QString Packager::confirmationQuestion()
{
    return QStringLiteral("项目信息收集完毕,现在将开始打包项目资源文件,根据项目资源文件的大小,将"
                          "需要数十秒到数十分钟时间,期间程序将会失去响应,你确定要开始打包吗?");
}

QString Packager::confirmationTitle()
{
    return QStringLiteral("开始打包");
}

bool Packager::fail(const QString &text, Icon icon)
{
    m_message = {text, icon};
    return false;
}

void Packager::status(const QString &text)
{
    if (m_status)
        m_status(text);
}

void Packager::progress(qint64 value, qint64 maximum)
{
    if (m_progress)
        m_progress(value, maximum);
}

std::function<void(qint64)> Packager::percentOf(qint64 total)
{
    return [this, total, last = -1](qint64 done) mutable {
        const int percent =
            total > 0 ? int(qBound(qint64(0), done * 100 / total, qint64(100))) : 100;
        if (percent != last) {
            last = percent;
            progress(percent, 100);
        }
    };
}

bool Packager::createOutputFolder(const QString &outputText)
{
    if (outputText.isEmpty())
        return fail(QStringLiteral("请先选择项目文件保存目录!"), Icon::Information);
    m_output = outputText;
    if (!m_output.endsWith(QLatin1Char('/')))
        m_output += QLatin1Char('/');
    // mkdir makes one level and fails on anything that exists: the output folder must be new.
    m_outputMade = QDir().mkdir(m_output);
    if (!m_outputMade)
        return fail(QStringLiteral("创建项目打包所需的子文件夹失败!"), Icon::Information);
    return true;
}

bool Packager::collect(const document::Lesson &lesson, const QString &projectPath)
{
    status(QStringLiteral("正在收集项目信息..."));
    for (QStringList &list : m_lists)
        list.clear();
    m_references.clear();
    m_names = {};
    m_projectFileName = text::fileNameOfPath(projectPath);
    const auto refuse = [this](const QString &text, Icon icon) {
        discardOutput();
        return fail(text, icon);
    };
    if (const QString problem = executableNameProblem(); !problem.isEmpty())
        return refuse(problem, Icon::Error);
    if (lesson.isEmpty() || lesson.childCount() == 0)
        return refuse(readFailure, Icon::None);
    m_workingCopy = lesson;

    const QList<const document::LessonPage *> pages = std::as_const(m_workingCopy).pages();
    progress(0, pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        collectPage(*pages.at(i));
        progress(i + 1, pages.size());
    }
    return true;
}

QStringList Packager::missingFiles() const
{
    QStringList missing;
    for (int c = 0; c < CategoryCount; ++c) {
        for (const QString &entry : m_lists[c]) {
            if (c == Pictures && entry.startsWith(builtinPrefix))
                continue;
            if (!QFileInfo::exists(entry) && !missing.contains(entry))
                missing.append(entry);
        }
    }
    return missing;
}

QString Packager::missingFilesMessage(const QStringList &missing)
{
    QStringList lines = missing.mid(0, limits::maxListedMissingFiles);
    if (missing.size() > limits::maxListedMissingFiles)
        lines.append(
            QStringLiteral("……另有 %1 个文件").arg(missing.size() - limits::maxListedMissingFiles));
    return QStringLiteral("以下文件不存在：\n") + lines.join(QLatin1Char('\n'));
}

QString Packager::missingFilesQuestion()
{
    return QStringLiteral("打包后的课件中将缺少这些文件。仍要继续打包吗?");
}

void Packager::collectPage(const document::LessonPage &page)
{
    using Place = Reference::Place;
    const int number = page.number();
    const QString background = page.background();
    add(Pictures, background);
    refer({number, Place::Background, QString(), Pictures, {background}});

    // A second element of a name is not looked up by the player: only the first of each name
    // is referred to (and rewritten).
    QSet<QString> referred;
    for (const document::LessonComponent *component : page.components()) {
        std::optional<Category> category;
        switch (component->kind()) {
        case document::ComponentKind::PictureBox:
            category = Pictures;
            break;
        case document::ComponentKind::VideoBox:
            category = Videos;
            break;
        case document::ComponentKind::MusicBox:
            category = Music;
            break;
        case document::ComponentKind::AnimationBox:
            category = Animations;
            break;
        case document::ComponentKind::TextBox:
            break;
        }
        if (!category)
            continue;
        const QString file = component->text();
        add(*category, file);
        if (!referred.contains(component->name())) {
            referred.insert(component->name());
            refer({number, Place::Component, component->name(), *category, {file}});
        }
    }

    const document::AttachedResources *resources = page.resources();
    if (!resources)
        return;
    static const std::pair<const char16_t *, Category> categories[] = {{u"图片", Pictures},
                                                                       {u"视频", Videos},
                                                                       {u"音乐", Music},
                                                                       {u"动画", Animations},
                                                                       {u"文档", Documents}};
    referred.clear();
    for (const QString &list : resources->listNames()) {
        if (referred.contains(list))
            continue;
        referred.insert(list);
        const std::optional<QString> entries = resources->listText(list);
        if (!entries)
            continue;
        const auto known =
            std::find_if(std::begin(categories), std::end(categories),
                         [&](const auto &c) { return list == QStringView(c.first); });
        const QStringList pieces = entries->split(QLatin1Char(';'));
        if (known != std::end(categories)) {
            for (const QString &entry : pieces)
                add(known->second, entry);
        }
        // A list of another name is no category: its pieces become bare names all the same.
        refer({number, Place::ResourceList, list,
               known != std::end(categories) ? known->second : CategoryCount, pieces});
    }
}

void Packager::add(Category category, const QString &entry)
{
    // An empty piece or "无" names no file: it would only make an empty category folder.
    if (!namesNoFile(entry))
        m_lists[category].append(entry);
}

// Records a reference and gives it its packaged text in the working copy: the bare names, or
// the stored names once the files are copied.
void Packager::refer(Reference reference)
{
    writeReference(reference);
    m_references.append(std::move(reference));
}

void Packager::writeReference(const Reference &reference)
{
    QStringList names;
    for (const QString &entry : reference.entries)
        names.append(packagedName(reference.category, entry));
    const QString text = names.join(QLatin1Char(';'));
    document::LessonPage *page = m_workingCopy.page(reference.page);
    if (!page)
        return;
    switch (reference.place) {
    case Reference::Place::Background:
        page->setBackground(text);
        break;
    case Reference::Place::Component:
        if (document::LessonComponent *component = page->component(reference.name))
            component->setText(text);
        break;
    case Reference::Place::ResourceList:
        if (document::AttachedResources *resources = page->resources())
            resources->setListText(reference.name, text);
        break;
    }
}

// The name a reference to `entry` has in the packaged project: the name its file is stored
// under; before copying, or for a file that was not copied, its file name ("系统背景n.jpg" for
// a built-in background).
QString Packager::packagedName(Category category, const QString &entry) const
{
    if (category != CategoryCount) {
        if (const QString stored = m_names[category].nameOf(entry); !stored.isEmpty())
            return stored;
    }
    if (category == Pictures && entry.startsWith(builtinPrefix))
        return builtinFileName(entry);
    return text::fileNameOfPath(entry);
}

void Packager::cancel()
{
    discardOutput();
    status(QStringLiteral("项目打包被取消..."));
}

void Packager::discardOutput()
{
    // Only a folder this run made, which was new: nothing of the author's is in it.
    if (m_outputMade && !m_output.isEmpty())
        platform::removeFolderTree(m_output);
    m_outputMade = false;
}

bool Packager::makeResourceFolders()
{
    const QString item = m_output + QLatin1String(resourceFolderName);
    if (!QDir().mkdir(item))
        return false;
    for (int c = 0; c < CategoryCount; ++c) {
        if (m_lists[c].isEmpty())
            continue;
        const QString folder = item + QLatin1Char('/') + categoryFolder(Category(c));
        if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
            return false;
    }
    return true;
}

bool Packager::copyResources()
{
    qint64 total = 0;
    for (const QStringList &list : m_lists)
        total += list.size();
    qint64 done = 0;
    progress(0, total);
    const QString item = m_output + QLatin1String(resourceFolderName) + QLatin1Char('/');
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    m_archiveFiles.clear();
    std::array<QHash<QString, QString>, CategoryCount> sources; // stored name -> source
    for (int c = 0; c < CategoryCount; ++c) {
        const QString folder = item + categoryFolder(Category(c)) + QLatin1Char('/');
        ResourceNames &names = m_names[c];
        for (const QString &entry : std::as_const(m_lists[c])) {
            if (c == Pictures && entry.startsWith(builtinPrefix)) {
                const std::optional<int> n = text::builtinBackgroundNumber(entry);
                const QByteArray picture =
                    n && m_carried.background ? m_carried.background(*n) : QByteArray();
                if (!picture.isEmpty()) {
                    const ResourceNames::Placement placed =
                        names.place(entry, builtinFileName(entry), [&](const QString &stored) {
                            return fileHolds(folder + stored, picture);
                        });
                    if (placed.needsCopy && !writeWholeFile(folder + placed.name, picture))
                        return fail(copyFailure(entry, CopyResult::Unwritable), Icon::Error);
                }
            } else if (isCopied(entry)) {
                // Packed modes read each file once, from where it is, into the archive; only
                // the folder mode copies.
                const bool copies = modeText() == QLatin1String(modeResourceFolder);
                const ResourceNames::Placement placed =
                    names.place(entry, text::fileNameOfPath(entry), [&](const QString &stored) {
                        return copies ? sameFileBytes(folder + stored, entry)
                                      : sameFileBytes(sources[c].value(stored), entry);
                    });
                if (placed.needsCopy && copies) {
                    const CopyResult copied = copyResource(entry, folder + placed.name, buffer);
                    if (copied != CopyResult::Copied)
                        return fail(copyFailure(entry, copied), Icon::Error);
                } else if (placed.needsCopy) {
                    QFile readable;
                    if (!platform::openRegularFile(readable, entry))
                        return fail(copyFailure(entry, QFileInfo(entry).isFile()
                                                           ? CopyResult::Unreadable
                                                           : CopyResult::NotRegular),
                                    Icon::Error);
                    sources[c].insert(placed.name, entry);
                    m_archiveFiles.append(
                        {categoryFolder(Category(c)) + QLatin1Char('/') + placed.name, entry});
                }
            }
            progress(++done, total);
        }
    }
    return true;
}

bool Packager::writeArchive()
{
    const QString item = m_output + QLatin1String(resourceFolderName);
    status(QStringLiteral("正在打包项目文件..."));
    progress(0, 100);
    const std::function<void(int)> archiveProgress = [this](int percent) {
        progress(percent, 100);
    };
    // The files written into the folder (built-in backgrounds) and the sources of the rest.
    QList<ZipWriter::File> files = m_archiveFiles;
    const QDir root(QFileInfo(item).absoluteFilePath());
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.append({root.relativeFilePath(path), path});
    }
    std::sort(files.begin(), files.end(),
              [](const ZipWriter::File &a, const ZipWriter::File &b) { return a.name < b.name; });
    const bool written =
        writeResourceArchive(files, m_output + QLatin1String(resourceArchiveName), archiveProgress);
    platform::removeFolderTree(item);
    return written;
}

// The configuration goes straight into the executable: its fields first, then in mode "3" the
// archive, whose bytes are compressed already and go in as stored blocks.
bool Packager::writeExecutable(const QByteArray &project)
{
    Configuration configuration;
    configuration.resolution = resolutionText(m_screen.width(), m_screen.height());
    configuration.mode = modeText();
    configuration.project = project;
    const bool withArchive = configuration.mode == QLatin1String(modeSingleFile);
    const QString archivePath = m_output + QLatin1String(resourceArchiveName);
    QFile archive(archivePath);
    if (withArchive) {
        if (!archive.open(QIODevice::ReadOnly))
            return false;
        configuration.archiveSize = archive.size();
    }
    const QByteArray head = configurationHead(configuration);
    if (head.isEmpty())
        return false;
    SequenceDevice block(head, withArchive ? &archive : nullptr);
    block.open(QIODevice::ReadOnly);
    const qint64 blockSize = head.size() + configuration.archiveSize;

    status(QStringLiteral("正在生成可执行文件..."));
    progress(0, 100);
    // Only a complete, synced executable appears under its name; a failed write (a full disk)
    // leaves nothing behind.
    platform::AtomicFile out(m_output + executableName());
    out.setPermissions(0755);
    const bool written =
        out.open() &&
        writeCoursewareExecutablePacking(m_carried.playerProgram, block, blockSize, out, nullptr,
                                         percentOf(blockSize), withArchive ? head.size() : -1) &&
        out.commit();
    if (withArchive) {
        archive.close();
        QFile::remove(archivePath);
    }
    return written;
}

QString Packager::executableNameProblem() const
{
    const QString name = executableName();
    const QString renameHint = QStringLiteral("请将项目另存为其它文件名后再打包。");
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("项目文件名“%1”去掉“.epm”后不能作为课件执行程序的文件名，无法打包！")
                   .arg(m_projectFileName) +
               renameHint;
    // The package is copied to other computers, often onto media that ignore the case of
    // names, so "Item.dat" collides with "item.dat" as well.
    const QString mode = modeText();
    QString clash;
    if (mode == QLatin1String(modeResourceFolder) &&
        name.compare(QLatin1String(resourceFolderName), Qt::CaseInsensitive) == 0)
        clash = QStringLiteral("资源文件夹“item”");
    else if (mode == QLatin1String(modeResourceFile) &&
             name.compare(QLatin1String(resourceArchiveName), Qt::CaseInsensitive) == 0)
        clash = QStringLiteral("资源数据包“item.dat”");
    if (clash.isEmpty())
        return {};
    return QStringLiteral("课件执行程序“%1”将与%2同名并覆盖它，无法打包！").arg(name, clash) +
           renameHint;
}

QString Packager::executableName() const
{
    QString name = m_projectFileName;
    return name.replace(QStringLiteral(".epm"), platform::executableSuffix(), Qt::CaseSensitive);
}

bool Packager::build()
{
    if (buildPackage())
        return true;
    discardOutput();
    return false;
}

bool Packager::buildPackage()
{
    status(QStringLiteral("正在复制资源文件..."));
    if (!makeResourceFolders())
        return fail(QStringLiteral("创建输出目录失败!"), Icon::Error);
    if (!copyResources())
        return false;
    for (const Reference &reference : std::as_const(m_references))
        writeReference(reference);

    // The rewritten project goes into the configuration; its copy in the output folder lives
    // only until then.
    const QString projectCopy = m_output + m_projectFileName;
    const QByteArray project = document::LessonIO::toBytes(m_workingCopy);
    if (project.isEmpty() || !writeWholeFile(projectCopy, project))
        return fail(packagingFailure, Icon::Error);

    const bool packed = modeText() == QLatin1String(modeResourceFolder) || writeArchive();
    QFile::remove(projectCopy);
    if (!packed || !writeExecutable(project))
        return fail(packagingFailure, Icon::Error);
    m_message = {m_options.successMessage(), Icon::Information};
    return true;
}

bool Packager::run(const QString &outputText, const document::Lesson &lesson,
                   const QString &projectPath, const std::function<bool()> &confirm,
                   const std::function<bool(const QString &)> &goOnWithoutMissing)
{
    if (!createOutputFolder(outputText) || !collect(lesson, projectPath))
        return false;
    const QStringList missing = missingFiles();
    if (!missing.isEmpty() && goOnWithoutMissing &&
        !goOnWithoutMissing(missingFilesMessage(missing))) {
        cancel();
        m_message = {};
        return false;
    }
    if (confirm && !confirm()) {
        cancel();
        m_message = {};
        return false;
    }
    return build();
}

bool Packager::openOutputFolder() const
{
    return platform::openWithDesktop(m_output);
}

} // namespace velunar::courseware
