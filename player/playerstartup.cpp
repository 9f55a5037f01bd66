#include "playerstartup.h"

#include "courseware/configurationblock.h"
#include "courseware/coursewarereader.h"
#include "courseware/coursewarerun.h"
#include "courseware/resourceunpacker.h"
#include "platform/paths.h"
#include "platform/runowner.h"
#include "platform/shortpath.h"
#include "ui/prompter.h"
#include "ui/screen.h"
#include "unpackprogress.h"

#include <QDir>

#include <cstdio>

namespace velunar::player {

namespace {

void log(const QString &text)
{
    std::fprintf(stderr, "lessonview: %s\n", qPrintable(text));
}

} // namespace

PlayerStartup::PlayerStartup(const PlayerSeams &seams)
    : m_seams(seams), m_run(std::make_unique<courseware::CoursewareRun>())
{
}

PlayerStartup::~PlayerStartup() = default;

void PlayerStartup::unpackBehind(const document::Lesson &lesson)
{
    m_run->unpackBehind(courseware::ResourceUnpacker::pageOrder(lesson));
}

void PlayerStartup::cleanUp()
{
    m_run->cleanUp();
    m_reader.reset();
    platform::removeShortPathLinks();
}

QString PlayerStartup::resolutionQuestion(int width, int height)
{
    return QStringLiteral("　　当前课件是在分辨率") + QString::number(width) + QStringLiteral("×") +
           QString::number(height) +
           QStringLiteral("下设置并编译的，建议你调整屏幕设置到此分辨率以取得最佳显示效果。\r\n"
                          "　　点击[是]钮，自动调整当前的屏幕分辨率。\r\n"
                          "　　点击[否]钮，保持当前屏幕分辩率不变。\r\n"
                          "　　点击[取消]钮，退出程序，以手工调整屏幕分辩率。");
}

std::optional<PlayerSetup> PlayerStartup::prepare(const QStringList &arguments,
                                                  const QString &executablePath)
{
    // What killed or crashed runs left in the private temporary folder: a full copy of a
    // courseware's resources each.
    platform::removeEndedRuns();
    if (arguments.size() == 3)
        return preparePreview(arguments);
    return preparePackaged(executablePath);
}

std::optional<PlayerSetup> PlayerStartup::preparePreview(const QStringList &arguments)
{
    PlayerSetup setup;
    setup.preview = true;
    setup.projectPath = arguments.at(0);
    const QString runFolder = arguments.at(1);
    // The name of a folder in the private temporary folder, never a path of its own.
    if (!runFolder.isEmpty() && !runFolder.contains(QLatin1Char('/')) &&
        runFolder != QLatin1String(".") && runFolder != QLatin1String(".."))
        setup.builtinFolder = QDir(platform::privateTempFolder()).filePath(runFolder);
    bool ok = false;
    const int page = arguments.at(2).trimmed().toInt(&ok);
    setup.startPage = ok && page >= 1 ? page : 1;
    return setup;
}

std::optional<PlayerSetup> PlayerStartup::preparePackaged(const QString &executablePath)
{
    using courseware::CoursewareReader;
    m_reader = std::make_unique<CoursewareReader>();
    CoursewareReader &reader = *m_reader;
    const CoursewareReader::Status status = reader.open(executablePath);
    if (status != CoursewareReader::Status::Ok)
        log(reader.errorString());
    if (status == CoursewareReader::Status::NotCourseware) {
        if (m_seams.prompter)
            m_seams.prompter->inform(QStringLiteral("项目文件读取失败!"), QString(),
                                     ui::Prompter::Icon::Information);
        return std::nullopt;
    }
    const QString configurationFailed = QStringLiteral("读取屏保程序资源配置信息失败！");
    if (status != CoursewareReader::Status::Ok) {
        if (m_seams.prompter)
            m_seams.prompter->inform(configurationFailed, QStringLiteral("运行错误"),
                                     ui::Prompter::Icon::Error);
        return std::nullopt;
    }
    m_mode = reader.configuration().mode;
    m_resolution = reader.configuration().resolution;
    if (!resolutionAccepted())
        return std::nullopt;

    QString error;
    if (!m_run->prepare(reader, &error, courseware::CoursewareRun::Unpacking::Lazy)) {
        log(error);
        m_run->cleanUp();
        if (m_seams.prompter)
            m_seams.prompter->inform(configurationFailed, QStringLiteral("运行错误"),
                                     ui::Prompter::Icon::Error);
        return std::nullopt;
    }
    // What is still read lies in the courseware's own files.
    m_reader->releaseBlock();
    PlayerSetup setup;
    setup.projectPath = m_run->projectPath();
    setup.resourceFolder = m_run->resourceFolder();
    // A page, the directory or the attached-resources window asks for a file before it is
    // used: it is unpacked then, unless the work behind has done it already.
    // A large file shows its progress while the page waits for it.
    setup.ensureResource = [run = m_run.get(), clock = m_seams.clock](const QString &relativePath) {
        UnpackProgress progress(relativePath, clock);
        run->ensureResource(relativePath, [&progress](quint64 done, quint64 total) {
            progress.update(done, total);
        });
    };
    // The page is fitted to a screen of another size: the reader said No, or the display
    // offers no such mode.
    setup.designSize = courseware::parseResolution(m_resolution).value_or(QSize());
    return setup;
}

// The question when the courseware was made for another screen size: Yes changes the display
// mode, No goes on, Cancel ends the player.
bool PlayerStartup::resolutionAccepted()
{
    const std::optional<QSize> made = courseware::parseResolution(m_resolution);
    if (!made || !m_seams.screen || !m_seams.prompter)
        return true;
    if (m_seams.screen->size() == *made)
        return true;
    const ui::Prompter::Answer answer = m_seams.prompter->message(
        {resolutionQuestion(made->width(), made->height()), QString(), ui::Prompter::Icon::Question,
         ui::Prompter::Buttons::YesNoCancel, nullptr});
    if (answer == ui::Prompter::Answer::Cancel) {
        m_cancelled = true;
        return false;
    }
    if (answer == ui::Prompter::Answer::Yes && !m_seams.screen->changeMode(*made))
        log(QStringLiteral("the display offers no mode %1; the mode stays").arg(m_resolution));
    return true;
}

} // namespace velunar::player
