/*
 * Publishes a lesson as a stand-alone web page, optionally packed as a SCORM zip. run checks the
 * lesson and the output folder, then builds everything in a hidden staging folder beside the
 * target. A Run walks the pages and collects one Job per distinct media file: copied, converted, a
 * built-in background, or a movie encoded to video. Run::execute carries out the jobs into media/
 * and records the path each reference should use, and links() exposes these lookups to
 * WebLessonWriter. run then writes the player files, and optionally Ruffle and the manifest and
 * zip, before renaming the stage onto the output folder.
 */
#include "webexport/webexporter.h"

#include "courseware/resourcearchive.h"
#include "courseware/resourcenames.h"
#include "document/attachedresources.h"
#include "document/lessoncomponent.h"
#include "document/lessonpage.h"
#include "platform/fileops.h"
#include "text/textvalues.h"
#include "webexport/scormmanifest.h"
#include "webexport/weblessonwriter.h"
#include "webexport/websafename.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

// Resources must be registered before their ":/" paths can be opened, and Q_INIT_RESOURCE cannot
// be used inside a namespace, so it sits in this file-scope function.
static void initWebPlayerResource()
{
    Q_INIT_RESOURCE(webplayer);
}

namespace velunar::webexport {

namespace {

using document::ComponentKind;
using document::LessonComponent;

// 1 MiB pieces; each piece triggers one progress report in copyFile.
constexpr qint64 copyChunk = 1 << 20;
// A reference equal to this text counts as no file, like an empty one.
const QString noFile = QStringLiteral("无");
const QString mediaFolder = QStringLiteral("media");
const QString ruffleFolderName = QStringLiteral("ruffle");

// Returns empty bytes when the resource cannot be opened; run treats an empty script or style as a
// missing player.
QByteArray resourceBytes(const QString &path)
{
    initWebPlayerResource();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Links are keyed by category and text together, so one name used both as a picture and as a video
// gets two separate links; the newline keeps the number apart from the text.
QString key(MediaCategory category, const QString &text)
{
    return QString::number(int(category)) + u'\n' + text;
}

QString animationKey(int page, const QString &component)
{
    return QString::number(page) + u'\n' + component;
}

bool hasFile(const QString &text)
{
    return !text.isEmpty() && text != noFile;
}

// Text boxes carry no media file, so they give no category.
std::optional<MediaCategory> categoryOf(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::PictureBox:
        return MediaCategory::Picture;
    case ComponentKind::VideoBox:
        return MediaCategory::Video;
    case ComponentKind::MusicBox:
        return MediaCategory::Music;
    case ComponentKind::AnimationBox:
        return MediaCategory::Animation;
    case ComponentKind::TextBox:
        break;
    }
    return std::nullopt;
}

// Maps the category words of attached resources to categories; any other word gives nullopt.
std::optional<MediaCategory> categoryOfWord(const QString &word)
{
    if (word == QStringLiteral("视频"))
        return MediaCategory::Video;
    if (word == QStringLiteral("音乐"))
        return MediaCategory::Music;
    if (word == QStringLiteral("动画"))
        return MediaCategory::Animation;
    if (word == QStringLiteral("图片"))
        return MediaCategory::Picture;
    if (word == QStringLiteral("文档"))
        return MediaCategory::Document;
    return std::nullopt;
}

// Copies in pieces so a large video shows progress and can be cancelled; "" or the reason.
QString copyFile(const QString &from, const QString &to,
                 const std::function<bool(double)> &progress)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QFile out(to);
    // NewOnly makes the copy fail rather than overwrite a file already at the target.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return out.errorString();
    const qint64 size = in.size();
    qint64 done = 0;
    QByteArray buffer;
    while (true) {
        buffer = in.read(copyChunk);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return in.errorString();
            break;
        }
        if (out.write(buffer) != buffer.size())
            return out.errorString();
        done += buffer.size();
        // A source whose size reads as 0 but still yields data reports 1 instead of dividing by
        // zero. A false return from the callback stops the copy with the cancellation text.
        if (!progress(size > 0 ? double(done) / double(size) : 1))
            return QStringLiteral("已取消");
    }
    // Flushing, and checking the error after close, catch write failures that only show up when
    // buffered data reaches the disk.
    if (!out.flush())
        return out.errorString();
    out.close();
    if (out.error() != QFileDevice::NoError)
        return out.errorString();
    return QString();
}

// Returns every file under root, hidden ones included, as paths relative to root with "/"
// separators; sorting keeps the manifest's order stable.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// One file to put into media/.
struct WebExporter::Job {
    // Copy takes the file as it is, Convert goes through the converter, Builtin writes the bytes
    // from sources.builtinBackground, and Animation encodes a movie to MP4 at the box's size.
    enum class Kind { Copy, Convert, Builtin, Animation };
    Kind kind = Kind::Copy;
    QString text;   // as the project names it, for messages
    QString source; // the located file
    QString name;   // in media/
    int builtin = 0;
    QSize size;                // Animation: the box's size
    QStringList keys;          // the references that name it (cleared when it fails)
    QStringList animationKeys; // animation boxes whose video it is
};

WebExporter::WebExporter(WebMediaConverter &converter, Sources sources, Options options)
    : m_converter(converter), m_sources(std::move(sources)), m_options(std::move(options))
{
}

void WebExporter::setProgressHandler(std::function<void(const Progress &)> handler)
{
    m_progress = std::move(handler);
}

QByteArray WebExporter::playerScript()
{
    return resourceBytes(QStringLiteral(":/velunar/web/velunar-player.js"));
}

QByteArray WebExporter::playerStyle()
{
    return resourceBytes(QStringLiteral(":/velunar/web/velunar-player.css"));
}

// Returns a message for the user, or empty when the folder can be used. A missing folder is
// accepted, and so is an existing empty directory, which run later removes and replaces. A
// symlink, a file, or a directory with any entry (hidden and system ones included) is refused.
QString WebExporter::outputFolderProblem(const QString &outputFolder)
{
    if (outputFolder.trimmed().isEmpty())
        return QStringLiteral("请先选择网页课件的输出文件夹。");
    const QFileInfo info(outputFolder);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QStringLiteral("“%1”不是文件夹，请选择一个新的文件夹。").arg(outputFolder);
    if (info.exists() &&
        !QDir(outputFolder)
             .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return QStringLiteral("文件夹“%1”已存在且不是空的，请选择一个新的文件夹。")
            .arg(outputFolder);
    return QString();
}

// Tries, in order, the VELUNAR_RUFFLE_DIR environment variable, a ruffle folder beside the
// executable, share/velunar/ruffle one level up, and the build-time path. It returns the first
// folder that holds ruffle.js, cleaned, or empty if none does. The executable's folder is only
// asked for once a QCoreApplication exists.
QString WebExporter::defaultRuffleFolder()
{
    QStringList candidates;
    const QString fromEnvironment = qEnvironmentVariable("VELUNAR_RUFFLE_DIR");
    if (!fromEnvironment.isEmpty())
        candidates << fromEnvironment;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        candidates << app + QStringLiteral("/ruffle")
                   << app + QStringLiteral("/../share/velunar/ruffle");
    }
#ifdef VELUNAR_RUFFLE_DIR
    candidates << QStringLiteral(VELUNAR_RUFFLE_DIR);
#endif
    for (const QString &folder : std::as_const(candidates)) {
        if (QFileInfo(folder + QStringLiteral("/ruffle.js")).isFile())
            return QDir::cleanPath(folder);
    }
    return QString();
}

// The state of one export.
class WebExporter::Run {
public:
    // Keeps references to the exporter and the lesson, so both must outlive the Run.
    Run(WebExporter &owner, const document::Lesson &lesson) : m_owner(owner), m_lesson(lesson) {}

    void plan();
    // False when cancelled.
    bool execute(const QString &media);
    bool hasAnimations() const { return m_hasAnimations; }
    const QStringList &problems() const { return m_problems; }
    WebLessonWriter::Links links() const;
    bool report(int index, const QString &file, double fraction);
    int stepCount() const { return int(m_jobs.size()); }

private:
    void reference(MediaCategory category, const QString &text);
    void animation(int page, const LessonComponent &component);
    QString located(const QString &text) const;
    Job &job(const QString &entry, const QString &wanted, Job::Kind kind);
    void missing(const QString &text);
    bool runJob(Job &job, int index, const QString &media);

    WebExporter &m_owner;
    const document::Lesson &m_lesson;
    QList<Job> m_jobs;
    // Maps a job's identity string to its index in m_jobs, so every reference to the same source
    // and kind shares one job and one output file.
    QHash<QString, qsizetype> m_jobByEntry;
    courseware::ResourceNames m_names;
    QHash<QString, QString> m_links;          // reference key -> media path
    QHash<QString, QString> m_animationLinks; // page + box -> media path of its video
    QStringList m_problems;
    QStringList m_missingTexts;
    bool m_hasAnimations = false;
    int m_steps = 0;
};

// Without a locate callback, the project's text is used as the path itself.
QString WebExporter::Run::located(const QString &text) const
{
    return m_owner.m_sources.locate ? m_owner.m_sources.locate(text) : text;
}

// Reports each missing text once, however many references name it.
void WebExporter::Run::missing(const QString &text)
{
    if (m_missingTexts.contains(text))
        return;
    m_missingTexts << text;
    m_problems << QStringLiteral("文件不存在：%1").arg(text);
}

// Returns the existing job for an entry, or appends a new one named by m_names from a web-safe
// form of wanted. The returned reference points into m_jobs, so callers use it before the next
// append.
WebExporter::Job &WebExporter::Run::job(const QString &entry, const QString &wanted, Job::Kind kind)
{
    if (const auto known = m_jobByEntry.constFind(entry); known != m_jobByEntry.cend())
        return m_jobs[known.value()];
    Job made;
    made.kind = kind;
    made.name = m_names.place(entry, webSafeFileName(wanted), {}).name;
    m_jobByEntry.insert(entry, m_jobs.size());
    m_jobs.append(made);
    return m_jobs.last();
}

void WebExporter::Run::reference(MediaCategory category, const QString &text)
{
    if (!hasFile(text))
        return;
    const QString linkKey = key(category, text);
    // Built-in backgrounds are only recognised for pictures. All pages that use background n share
    // the one job keyed "builtin" plus n.
    if (const std::optional<int> n = text::builtinBackgroundNumber(text);
        n && category == MediaCategory::Picture) {
        const QByteArray bytes = m_owner.m_sources.builtinBackground
                                     ? m_owner.m_sources.builtinBackground(*n)
                                     : QByteArray();
        if (bytes.isEmpty())
            return; // a number without a picture shows the plain board, as in the player
        Job &made = job(QStringLiteral("builtin\n%1").arg(*n),
                        QStringLiteral("系统背景%1.jpg").arg(*n), Job::Kind::Builtin);
        made.builtin = *n;
        made.text = text;
        made.keys << linkKey;
        return;
    }
    const QString source = located(text);
    if (!QFileInfo(source).isFile()) {
        missing(text);
        return;
    }
    // A file that is kept as it is keeps its name. A planned conversion keeps the base name and
    // takes the converter's suffix: "clip.avi" with ".mp4" becomes "clip.mp4".
    QString wanted = QFileInfo(source).fileName();
    Job::Kind kind = Job::Kind::Copy;
    if (category == MediaCategory::Picture || category == MediaCategory::Video ||
        category == MediaCategory::Music) {
        const WebMediaConverter::Plan plan = m_owner.m_converter.plan(source);
        if (plan.action == WebMediaConverter::Plan::Action::Convert) {
            kind = Job::Kind::Convert;
            wanted = QFileInfo(source).completeBaseName() + plan.suffix;
        }
    }
    // The kind is part of the entry, so one source that is converted as a video and copied as a
    // document gives two jobs.
    const QString entry = QStringLiteral("file\n%1\n%2").arg(int(kind)).arg(source);
    Job &made = job(entry, wanted, kind);
    made.text = text;
    made.source = source;
    made.keys << linkKey;
}

void WebExporter::Run::animation(int page, const LessonComponent &component)
{
    const QString text = component.text();
    if (!hasFile(text))
        return;
    // Set for any animation reference, even one whose file is missing; this later decides whether
    // Ruffle is copied.
    m_hasAnimations = true;
    // The movie itself is still copied as a file reference. The video job below is extra and is
    // only made when the file exists and the box has a non-empty geometry.
    reference(MediaCategory::Animation, text);
    const QString source = located(text);
    const std::optional<QRect> geometry = component.geometry();
    if (!QFileInfo(source).isFile() || !geometry || geometry->isEmpty())
        return;
    // The size is part of the entry because the video is encoded at the box's size: one movie in a
    // 400x300 box and in a 200x150 box gives two videos.
    const QString entry = QStringLiteral("animation\n%1\n%2x%3")
                              .arg(source)
                              .arg(geometry->width())
                              .arg(geometry->height());
    Job &made = job(entry, QFileInfo(source).completeBaseName() + QStringLiteral(".mp4"),
                    Job::Kind::Animation);
    made.text = text;
    made.source = source;
    made.size = geometry->size();
    made.animationKeys << animationKey(page, component.name());
}

// Pages count from 1. For each page the background, then its components in order, then its
// attached resources are queued; this fixes the order of the jobs and so of the progress steps.
void WebExporter::Run::plan()
{
    for (int n = 1; n <= m_lesson.childCount(); ++n) {
        const document::LessonPage *page = m_lesson.page(n);
        if (!page)
            continue;
        reference(MediaCategory::Picture, page->background());
        for (const LessonComponent *component : page->components()) {
            if (component->kind() == ComponentKind::AnimationBox)
                animation(n, *component);
            else if (const auto category = categoryOf(component->kind()))
                reference(*category, component->text());
        }
        if (const document::AttachedResources *resources = page->resources()) {
            for (const QString &word : document::AttachedResources::categories()) {
                const auto category = categoryOfWord(word);
                for (const QString &entry : resources->entries(word))
                    reference(*category, entry);
            }
        }
    }
}

// The step total is the number of jobs plus one final step for the page itself. The fraction is
// clamped to 0..1. The result is false once the exporter's cancel flag is set.
bool WebExporter::Run::report(int index, const QString &file, double fraction)
{
    if (m_owner.m_progress)
        m_owner.m_progress({index, stepCount() + 1, file, qBound(0.0, fraction, 1.0)});
    return !m_owner.m_cancelled;
}

// Returns false only when cancelled. A failing job becomes a problem: its partial output is
// removed and its keys are cleared so no link points at it, and the export goes on.
bool WebExporter::Run::runJob(Job &job, int index, const QString &media)
{
    const QString target = media + u'/' + job.name;
    const auto progress = [this, index, &job](double fraction) {
        return report(index, job.name, fraction);
    };
    // Reporting 0 first lets a cancel made between jobs stop before any work starts.
    if (!progress(0))
        return false;
    QString reason;
    switch (job.kind) {
    case Job::Kind::Builtin:
        if (!platform::writeNewFile(target, m_owner.m_sources.builtinBackground(job.builtin),
                                    &reason) &&
            reason.isEmpty())
            reason = QStringLiteral("无法写入");
        break;
    case Job::Kind::Copy:
        reason = copyFile(job.source, target, progress);
        break;
    case Job::Kind::Convert:
        reason = m_owner.m_converter.convert(job.source, target, progress);
        break;
    case Job::Kind::Animation:
        reason = m_owner.m_converter.encodeAnimation(job.source, target, job.size, progress);
        break;
    }
    // Checked before the reason, because copyFile returns a reason text when asked to stop, and
    // that text must not become a problem.
    if (m_owner.m_cancelled)
        return false;
    if (!reason.isEmpty()) {
        QFile::remove(target);
        const QString what = job.kind == Job::Kind::Animation ? QStringLiteral("转换为视频失败")
                             : job.kind == Job::Kind::Convert ? QStringLiteral("格式转换失败")
                                                              : QStringLiteral("复制失败");
        m_problems << QStringLiteral("%1：%2（%3）").arg(job.text, what, reason);
        job.keys.clear();
        job.animationKeys.clear();
        return true;
    }
    report(index, job.name, 1);
    return true;
}

// The link maps are filled from each job's keys after it has run. A failed job has empty keys, so
// its references resolve to an empty path in links().
bool WebExporter::Run::execute(const QString &media)
{
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        Job &job = m_jobs[i];
        if (!runJob(job, int(i) + 1, media))
            return false;
        const QString path = mediaFolder + u'/' + job.name;
        for (const QString &linkKey : std::as_const(job.keys))
            m_links.insert(linkKey, path);
        for (const QString &boxKey : std::as_const(job.animationKeys))
            m_animationLinks.insert(boxKey, path);
    }
    return true;
}

// The lambdas capture this, so the Links must not outlive the Run; a lookup that matches no
// successful job gives an empty string.
WebLessonWriter::Links WebExporter::Run::links() const
{
    WebLessonWriter::Links links;
    links.file = [this](MediaCategory category, const QString &text) {
        return m_links.value(key(category, text));
    };
    links.animationVideo = [this](int page, const QString &component) {
        return m_animationLinks.value(animationKey(page, component));
    };
    return links;
}

// Every failure before the rename leaves nothing at the output path, since all writing happens in
// the stage, which QTemporaryDir removes on return.
WebExporter::Result WebExporter::run(const document::Lesson &lesson, const QString &outputFolder)
{
    Result result;
    const auto fail = [&result](const QString &text) {
        result.message = QStringLiteral("网页课件发布失败：%1").arg(text);
        return result;
    };
    if (lesson.isEmpty() || lesson.pages().isEmpty())
        return fail(QStringLiteral("项目中没有页面。"));
    if (const QString problem = outputFolderProblem(outputFolder); !problem.isEmpty()) {
        result.message = problem;
        return result;
    }
    const QFileInfo outInfo(outputFolder);
    const QString out = QDir::cleanPath(outInfo.absoluteFilePath());
    const QString parent = QFileInfo(out).absolutePath();
    if (!QDir().mkpath(parent))
        return fail(QStringLiteral("无法创建文件夹“%1”。").arg(parent));
    // Beside the output folder, so the last step is a rename within one file system.
    QTemporaryDir stage(parent + QStringLiteral("/.") + QFileInfo(out).fileName() +
                        QStringLiteral(".part-XXXXXX"));
    if (!stage.isValid())
        return fail(QStringLiteral("无法在“%1”中创建文件夹。").arg(parent));
    // For SCORM, the page is built in a lesson subfolder that gets zipped. The zip goes into a
    // separate package folder, so the archive is never inside the tree it packs.
    const QString content =
        m_options.scorm ? stage.path() + QStringLiteral("/lesson") : stage.path();
    const QString media = content + u'/' + mediaFolder;
    if (!QDir().mkpath(media))
        return fail(QStringLiteral("无法创建文件夹“%1”。").arg(media));

    Run state(*this, lesson);
    state.plan();
    const auto cancelled = [&result] {
        result.cancelled = true;
        result.message = QStringLiteral("网页课件发布已取消。");
        return result;
    };
    if (!state.execute(media))
        return cancelled();

    // The page itself: data, player and Ruffle when the lesson has animations.
    const int lastStep = state.stepCount() + 1;
    if (!state.report(lastStep, QStringLiteral("index.html"), 0))
        return cancelled();
    QString ruffleScript;
    // Ruffle is copied only when an animation was referenced and the configured folder really
    // holds ruffle.js; otherwise ruffleScript stays empty.
    if (state.hasAnimations() && !m_options.ruffleFolder.isEmpty() &&
        QFileInfo(m_options.ruffleFolder + QStringLiteral("/ruffle.js")).isFile()) {
        const QString target = content + u'/' + ruffleFolderName;
        QDir().mkpath(target);
        const QDir from(m_options.ruffleFolder);
        for (const QString &name : from.entryList(QDir::Files)) {
            // Source maps and the readme are for Ruffle's developers, not for the reader.
            if (name.endsWith(QStringLiteral(".map")) || name == QStringLiteral("README.md") ||
                name == QStringLiteral("package.json"))
                continue;
            QString error;
            if (!platform::copyFileNormalised(from.filePath(name), target + u'/' + name, &error))
                return fail(QStringLiteral("无法复制 Ruffle（%1）。").arg(error));
        }
        ruffleScript = ruffleFolderName + QStringLiteral("/ruffle.js");
    }
    WebLessonWriter::Settings settings;
    settings.scorm = m_options.scorm;
    settings.ruffleScript = ruffleScript;
    // Called after execute, so the links reflect only the media that reached media/.
    const QJsonObject data = WebLessonWriter::lessonData(lesson, state.links(), settings);
    const QByteArray script = playerScript();
    const QByteArray style = playerStyle();
    if (script.isEmpty() || style.isEmpty())
        return fail(QStringLiteral("程序缺少网页播放器文件。"));
    const QList<std::pair<QString, QByteArray>> pageFiles{
        {QStringLiteral("index.html"), WebLessonWriter::indexHtml(lesson.name())},
        {QStringLiteral("lesson.js"), WebLessonWriter::lessonScript(data)},
        {QStringLiteral("velunar-player.js"), script},
        {QStringLiteral("velunar-player.css"), style}};
    for (const auto &[name, bytes] : pageFiles) {
        QString error;
        if (!platform::writeNewFile(content + u'/' + name, bytes, &error))
            return fail(QStringLiteral("无法写入 %1（%2）。").arg(name, error));
    }

    QString finished = stage.path();
    if (m_options.scorm) {
        // The listing is taken after the page files are written, so they are included; the
        // manifest is written after the listing and so does not list itself.
        const QByteArray manifest = ScormManifest::write(QStringLiteral("VELUNAR-LESSON"),
                                                         lesson.name(), filesUnder(content));
        QString error;
        if (!platform::writeNewFile(content + QStringLiteral("/imsmanifest.xml"), manifest, &error))
            return fail(QStringLiteral("无法写入 imsmanifest.xml（%1）。").arg(error));
        finished = stage.path() + QStringLiteral("/package");
        QDir().mkpath(finished);
        const QString zipName = webSafeFileName(lesson.name() + QStringLiteral(".zip"));
        // The archive's percent is mapped onto the last step's fraction, and the result of report
        // is dropped here. A cancel is therefore only noticed by the check that follows the
        // archive.
        if (!courseware::writeResourceArchive(
                content, finished + u'/' + zipName,
                [&state, lastStep, &zipName](int percent) {
                    state.report(lastStep, zipName, percent / 100.0);
                },
                &error))
            return fail(QStringLiteral("无法写入 %1（%2）。").arg(zipName, error));
        if (m_cancelled)
            return cancelled();
        // Computed against out, the path the package folder will have after the rename.
        result.openPath = out + u'/' + zipName;
    } else {
        result.openPath = out + QStringLiteral("/index.html");
    }
    state.report(lastStep, QStringLiteral("index.html"), 1);

    // An empty folder the author made for it gives way to the finished one.
    if (QFileInfo(out).isDir() && !QDir().rmdir(out))
        return fail(QStringLiteral("无法替换空文件夹“%1”。").arg(out));
    if (!QDir().rename(finished, out))
        return fail(QStringLiteral("无法创建文件夹“%1”。").arg(out));
    // When the stage itself became the output, it must not be deleted on return. In the SCORM case
    // only its package subfolder moved, and the rest of the stage is still removed.
    if (finished == stage.path())
        stage.setAutoRemove(false);
    // The hidden folder was made private; the lesson is for others to read and serve.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);

    // Skipped files do not fail the export; they are appended to the success message, one per
    // line.
    result.ok = true;
    result.problems = state.problems();
    result.message = m_options.scorm ? QStringLiteral("SCORM 课件包发布成功！")
                                     : QStringLiteral("网页课件发布成功！");
    if (!result.problems.isEmpty())
        result.message +=
            QStringLiteral("\n以下文件未能放入课件：\n") + result.problems.join(u'\n');
    return result;
}

} // namespace velunar::webexport
