// How long a page window takes to open with a page of 200 components, next to the same window with
// a page of one, in the editor and in the player. The 200 components are 100 picture boxes showing
// 20 photos (each photo in five boxes), 80 text boxes and 20 video boxes.
//
//   bench_page [REPETITIONS]
//
// "first" is the first opening in the process (nothing decoded yet); "again" the median of the
// openings after it.

#include "document/lessonio.h"
#include "document/projectdocument.h"
#include "media/mcisender.h"
#include "media/mediaplayer.h"
#include "page/pagewindow.h"
#include "platform/paths.h"
#include "playerwindow.h"
#include "session/editorstate.h"
#include "shell/pagewindowopener.h"
#include "ui/fixedscreen.h"
#include "ui/manualclock.h"
#include "ui/scriptedmodalrunner.h"
#include "ui/scriptedprompter.h"
#include "widgets/picturecache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using velunar::document::ProjectDocument;

namespace {

// Times how long a page window takes to open for a one-component page and for a 200-component
// page, in the editor's PageWindow and in the player's PlayerWindow, then times writing one
// grabbed page picture. main writes 20 noisy JPEG photos into a temporary folder, builds both
// projects with makeProject and saves them, and opens each window kind once before any timing.
// Every measured opening builds a whole window from local objects: a scripted prompter, a manual
// clock, a fixed 1366x768 screen and media players that talk to SilentSender. The shared
// PictureCache is cleared before each series, so each series starts with it empty.
const QSize screenSize(1366, 768);

// Media players built for video boxes send their commands here; it does nothing but return 0 and
// clear any reply.
class SilentSender : public velunar::media::MciSender {
public:
    int send(const QString &, QString *reply) override
    {
        if (reply)
            reply->clear();
        return 0;
    }
};

// A photo-like picture: gradients and noise, so the JPEG is as costly to decode as a real one.
void writePhoto(const QString &path, int seed)
{
    // 1600x1200 with painted ellipses and per-pixel noise, so the JPEG does not shrink to a
    // trivial file.
    QImage image(1600, 1200, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1600, 1200);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 220));
    gradient.setColorAt(1, QColor::fromHsv((seed * 91) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate()));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(int(random.bounded(1600)), int(random.bounded(1200))),
                            int(random.bounded(10, 120)), int(random.bounded(10, 120)));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One offset in [-12, 11] is added to all three channels of a pixel and each channel
            // is clamped, so a red of 250 with n = 11 becomes 255, not 261.
            const int n = int(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                           qBound(0, qBlue(p) + n, 255));
        }
    }
    // The save result is not checked; a failed write only shows up as a missing picture on the
    // page.
    image.save(path, "JPG", 85);
}

// Inserts the component under the page, then adds each attribute to the path page/name that the
// insert just made.
void add(ProjectDocument &doc, const QString &page, const QString &name, const QString &text,
         const std::vector<std::pair<QString, QString>> &attributes)
{
    doc.insertChild(page, name, text);
    for (const auto &[key, value] : attributes)
        doc.addAttribute(page + u'/' + name, key, value);
}

// Lays component i on a 20-column grid, 66 px apart across and 70 down, so the 120-wide boxes
// overlap. For i = 45: left 10 + 5*66 = 340, top 10 + 2*70 = 150. Indices 0 to 199 give ten rows;
// the last row's top is 640.
std::vector<std::pair<QString, QString>> geometry(int i)
{
    return {{QStringLiteral("左边"), QString::number(10 + (i % 20) * 66)},
            {QStringLiteral("顶边"), QString::number(10 + (i / 20) * 70)},
            {QStringLiteral("宽度"), QString::number(120)},
            {QStringLiteral("高度"), QString::number(90)}};
}

// Takes a by value, appends b and returns the copy, so geometry's list is extended without
// changing the caller's.
template <typename T> T plus(T a, const T &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A one-page project: components 200 components, or one picture box.
ProjectDocument makeProject(const QStringList &photos, bool full)
{
    ProjectDocument doc;
    doc.newDocument(QStringLiteral("新项目1"));
    doc.setText(QStringLiteral("@1"), QStringLiteral("#背景1"));
    const QString page = QStringLiteral("@1/页面1");
    doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("#背景3"));
    doc.addAttribute(page, QStringLiteral("顺序"), QStringLiteral("1"));
    // Photos are cycled with (n-1) % 20, so in the full page each of the 20 photos fills five of
    // the 100 picture boxes.
    const int pictures = full ? 100 : 1;
    for (int n = 1; n <= pictures; ++n)
        add(doc, page, QStringLiteral("图片框%1").arg(n), photos.at((n - 1) % photos.size()),
            plus(geometry(n - 1), {{QStringLiteral("边框"), QStringLiteral("1")},
                                   {QStringLiteral("背景颜色"), QStringLiteral("16777215")},
                                   {QStringLiteral("显示方式"), QStringLiteral("1")},
                                   {QStringLiteral("播放动画"), QStringLiteral("假")}}));
    if (!full)
        return doc;
    // Text boxes take grid indices 100 to 179 and video boxes 180 to 199, so all 200 continue the
    // same grid without sharing a cell.
    for (int n = 1; n <= 80; ++n)
        add(doc, page, QStringLiteral("文本框%1").arg(n),
            QStringLiteral("第%1个文本框★○换行●☆课件说明文字，课件说明文字。").arg(n),
            plus(geometry(99 + n),
                 {{QStringLiteral("对齐方式"), QStringLiteral("0")},
                  {QStringLiteral("允许多行"), QStringLiteral("真")},
                  {QStringLiteral("文本颜色"), QStringLiteral("255")},
                  {QStringLiteral("字体"), QStringLiteral("宋体,12,假,假,假,假")}}));
    for (int n = 1; n <= 20; ++n)
        add(doc, page, QStringLiteral("视频框%1").arg(n), QStringLiteral("无"),
            plus(geometry(179 + n), {{QStringLiteral("边框"), QStringLiteral("0")},
                                     {QStringLiteral("背景颜色"), QStringLiteral("0")},
                                     {QStringLiteral("播放方式"), QStringLiteral("自动播放")},
                                     {QStringLiteral("播放次数"), QStringLiteral("1")}}));
    return doc;
}

struct Figures {
    double first = 0;
    double again = 0;
};

// Runs open repetitions times; first is the very first time, again the median of the rest after
// sorting, the upper middle when their count is even. With 7 repetitions the six later times are
// sorted and rest[3] is taken. With one repetition again equals first.
Figures measure(int repetitions, const std::function<void()> &open)
{
    std::vector<double> ms;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        open();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Figures f;
    f.first = ms.front();
    std::vector<double> rest(ms.begin() + 1, ms.end());
    std::sort(rest.begin(), rest.end());
    f.again = rest.empty() ? f.first : rest[rest.size() / 2];
    return f;
}

// Opens the page window on page 1 and paints it once.
void openEditor(const ProjectDocument &doc, const QString &folder)
{
    velunar::ui::ScriptedPrompter prompter;
    velunar::ui::ScriptedModalRunner runner;
    velunar::ui::ManualClock clock{100000};
    velunar::ui::FixedScreen screen{screenSize};
    velunar::editor::EditorState state;
    // Points the program folder at the temporary folder; main clears this override only at the
    // end.
    velunar::platform::setProgramFolderOverride(folder);
    state.prompter = &prompter;
    state.modalRunner = &runner;
    state.clock = &clock;
    state.screen = &screen;
    state.projectPath = QStringLiteral("新项目1");
    // The editor gets its lesson from the in-memory document, while the player reads the saved
    // .epm file.
    state.lesson = velunar::document::LessonIO::read(doc);
    SilentSender sender;
    velunar::editor::PageWindow window(state, nullptr, [&sender] {
        return std::make_unique<velunar::media::MediaPlayer>(sender);
    });
    velunar::editor::connectPageWindow(window, state);
    window.show();
    window.repaint();
    QApplication::processEvents();
}

// Same seams as the editor, but the project comes from path and animation sound is off.
void openPlayer(const QString &path)
{
    velunar::ui::ScriptedPrompter prompter;
    velunar::ui::ManualClock clock{100000};
    velunar::ui::FixedScreen screen{screenSize};
    SilentSender sender;
    velunar::player::PlayerSetup setup;
    setup.preview = true;
    setup.projectPath = path;
    velunar::player::PlayerSeams seams;
    seams.prompter = &prompter;
    seams.clock = &clock;
    seams.screen = &screen;
    seams.mediaPlayers = [&sender] {
        return std::make_unique<velunar::media::MediaPlayer>(sender);
    };
    seams.animationSound = false;
    velunar::player::PlayerWindow window(setup, seams);
    window.start();
    window.show();
    window.repaint();
    QApplication::processEvents();
}

// The ratios divide the 200-component time by the one-component time, for the first opening and
// for the medians.
void report(const char *what, const Figures &one, const Figures &full)
{
    std::printf("%-8s 1 component  first %7.1f ms  again %7.1f ms | 200 components  first %7.1f "
                "ms  again %7.1f ms | ratio first %.2f again %.2f\n",
                what, one.first, one.again, full.first, full.again, full.first / one.first,
                full.again / one.again);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 2 repetitions, so measure always has a later opening for again; a non-numeric
    // argument gives atoi 0 and so 2.
    const int repetitions = argc > 1 ? std::max(2, atoi(argv[1])) : 7;

    QTemporaryDir dir;
    QStringList photos;
    for (int i = 0; i < 20; ++i) {
        photos.append(dir.filePath(QStringLiteral("照片%1.jpg").arg(i + 1)));
        writePhoto(photos.last(), i);
    }
    const ProjectDocument one = makeProject(photos, false);
    const ProjectDocument full = makeProject(photos, true);
    const QString onePath = dir.filePath(QStringLiteral("一个.epm"));
    const QString fullPath = dir.filePath(QStringLiteral("二百个.epm"));
    one.save(onePath);
    full.save(fullPath);
    std::printf("20 photos 1600x1200 JPEG; page window %dx%d; %d openings each\n",
                screenSize.width(), screenSize.height(), repetitions);

    // Each kind of window opens once first, so neither figure pays for the first window ever.
    openEditor(one, dir.path());
    openPlayer(onePath);
    // Clearing before each series means no series inherits pictures decoded by the one before it.
    const auto fresh = [] { velunar::widgets::PictureCache::shared().clear(); };
    fresh();
    const Figures editorOne = measure(repetitions, [&] { openEditor(one, dir.path()); });
    fresh();
    const Figures editorFull = measure(repetitions, [&] { openEditor(full, dir.path()); });
    report("editor", editorOne, editorFull);
    fresh();
    const Figures playerOne = measure(repetitions, [&] { openPlayer(onePath); });
    fresh();
    const Figures playerFull = measure(repetitions, [&] { openPlayer(fullPath); });
    report("player", playerOne, playerFull);

    // Writing a page picture, as `velunar-cli render` does: PNG at the default and the fast
    // deflate level, and BMP (no compression) for scale.
    {
        velunar::player::PlayerSetup setup;
        setup.preview = true;
        setup.projectPath = fullPath;
        velunar::ui::ScriptedPrompter prompter;
        velunar::ui::ManualClock clock{100000};
        velunar::ui::FixedScreen screen{screenSize};
        SilentSender sender;
        velunar::player::PlayerSeams seams;
        seams.prompter = &prompter;
        seams.clock = &clock;
        seams.screen = &screen;
        seams.mediaPlayers = [&sender] {
            return std::make_unique<velunar::media::MediaPlayer>(sender);
        };
        velunar::player::PlayerWindow window(setup, seams);
        window.start();
        window.show();
        // The full page is grabbed once; every write below encodes this same image to the same
        // file, overwriting it.
        const QImage page = window.grab().toImage();
        const auto write = [&](const char *format, int quality) {
            return measure(repetitions, [&] {
                QImageWriter writer(dir.filePath(QStringLiteral("page.out")), format);
                writer.setQuality(quality);
                writer.write(page);
            });
        };
        // Quality -1 leaves the writer's default; only the medians are printed below.
        const Figures png = write("png", -1), fast = write("png", 80), bmp = write("bmp", -1);
        std::printf("page picture %dx%d written: PNG default level %.1f ms, PNG fast level %.1f "
                    "ms, BMP %.1f ms (medians)\n",
                    page.width(), page.height(), png.again, fast.again, bmp.again);
    }
    // Clears the override openEditor set, leaving the process as it found it.
    velunar::platform::setProgramFolderOverride(QString());
    return 0;
}
