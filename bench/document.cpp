// Load and save speed of the project document on a large project: 2,000 pages, each with the
// three default text boxes of a new page and ten components of mixed kinds.
//
//   bench_document [PAGES] [REPETITIONS] [CLI]
//
// Next to the loader in this process it times `velunar-cli check` of the same file as a whole
// process (CLI, default: velunar-cli beside this program), and it reports the memory the loaded
// tree takes next to the size of the file. With --write FILE it only writes the project.

#include "document/projectdocument.h"
#include "text/textvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <vector>

using velunar::document::ProjectDocument;

namespace {

// Screen size from which the three default text boxes take their geometry.
const int screenWidth = 1366;
const int screenHeight = 768;

// Text of the two multi-line default boxes; its CR LF breaks pass through lineEndsToTokens before
// becoming component text.
const QString introText =
    QStringLiteral("操作方法：\r\n　　1、双击文本区域进入文本编辑。\r\n　　2、点击属性面板工具条，"
                   "鼠标指针将会变成十字型，"
                   "在窗口空白处按下鼠标左键并拖动，便可以添加新组件。\r\n　　3、鼠标点击窗口任一组"
                   "件，或在属性面板组合框中"
                   "选择，可以选中相应的组件，然后在属性面板表格中可以设置窗口组件的属性。\r\n　　4"
                   "、点击<添加页面>按钮，"
                   "可以在项目最后一页后添加新页面；点击<插入页面>"
                   "按钮，可以在当前页面前插入一个新页面。\r\n　　5、点击<页面"
                   "背景>按钮可以设置页面背景图。\r\n　　6、点击<附加资源>"
                   "按钮可以载入各种多媒体资源和文档\r\n　　6、点击<向前/"
                   "向后>"
                   "按钮可以切换课件页面\r\n　　7、在相关窗口组件上点击鼠标右键，可以弹出操作菜单，"
                   "进行媒体播放或删除组件。"
                   "\r\n　　8、文本区域编辑字符必须控制在输入框范围内，才能全部显示\r\n　　9、点击"
                   "属性面板最上方，可以随意拖动"
                   "属性面板到合适的位置。");
const QString tipText =
    QStringLiteral("友情提示：\r\n　　1、课件项目每个页面由<窗口区>和<附加资源区>组成\r\n"
                   "　　2、点击<目录>按钮，可以在各个页面之间随意切换。");

using Attributes = std::vector<std::pair<QString, QString>>;

// Inserts the component under the page, then adds each attribute to the page/name path in the
// order given.
void addComponent(ProjectDocument &doc, const QString &page, const QString &name,
                  const QString &text, const Attributes &attributes)
{
    doc.insertChild(page, name, text);
    for (const auto &[key, value] : attributes)
        doc.addAttribute(page + u'/' + name, key, value);
}

void addDefaultTextBoxes(ProjectDocument &doc, const QString &page)
{
    // At 1366×768 the title box is at (150, 50) and 1066×60. The main text is at (50, 130) and
    // 1266×468, and the tip at (50, 618) and 1266×100.
    const int w = screenWidth, h = screenHeight;
    struct Box {
        QString text, align, multiLine, font;
        int left, top, width, height;
    } boxes[] = {
        {QStringLiteral("编辑课件页面标题"), QStringLiteral("1"), QStringLiteral("假"),
         QStringLiteral("宋体,26,假,假,假,假"), 150, 50, w - 300, 60},
        {introText, QStringLiteral("0"), QStringLiteral("真"),
         QStringLiteral("宋体,18,假,假,假,假"), 50, 130, w - 100, h - 300},
        {tipText, QStringLiteral("0"), QStringLiteral("真"), QStringLiteral("宋体,18,假,假,假,假"),
         50, h - 150, w - 100, 100},
    };
    // k numbers these boxes 1 to 3, and addComponents continues with 4 and 5, so text box names on
    // a page do not repeat.
    int k = 1;
    for (const Box &b : boxes) {
        addComponent(doc, page, QStringLiteral("文本框%1").arg(k++),
                     velunar::text::lineEndsToTokens(b.text),
                     {{QStringLiteral("对齐方式"), b.align},
                      {QStringLiteral("允许多行"), b.multiLine},
                      {QStringLiteral("文本颜色"), QStringLiteral("0")},
                      {QStringLiteral("字体"), b.font},
                      {QStringLiteral("左边"), QString::number(b.left)},
                      {QStringLiteral("顶边"), QString::number(b.top)},
                      {QStringLiteral("宽度"), QString::number(b.width)},
                      {QStringLiteral("高度"), QString::number(b.height)}});
    }
}

// Each index gives a distinct box: i = 4 yields left 168, top 132, width 164 and height 124.
Attributes geometry(int i)
{
    return {{QStringLiteral("左边"), QString::number(20 + 37 * i)},
            {QStringLiteral("顶边"), QString::number(40 + 23 * i)},
            {QStringLiteral("宽度"), QString::number(160 + i)},
            {QStringLiteral("高度"), QString::number(120 + i)}};
}

// The first list is taken by value, so geometry's result can be extended and returned without
// another copy.
Attributes plus(Attributes a, const Attributes &more)
{
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

// Ten components: two of each kind, each with its attribute order.
void addComponents(ProjectDocument &doc, const QString &page, int pageNumber)
{
    // These boxes list geometry before the text attributes, while the default boxes list it after,
    // so both orders occur. Their text holds quotes, an ampersand and angle brackets, which the
    // round-trip check in main also covers.
    for (int n = 4; n <= 5; ++n) {
        addComponent(
            doc, page, QStringLiteral("文本框%1").arg(n),
            QStringLiteral("第%1页的说明文字★○换行●☆第二行 \"引号\" & <尖括号>").arg(pageNumber),
            plus(geometry(n), {{QStringLiteral("对齐方式"), QStringLiteral("0")},
                               {QStringLiteral("允许多行"), QStringLiteral("真")},
                               {QStringLiteral("文本颜色"), QStringLiteral("255")},
                               {QStringLiteral("字体"), QStringLiteral("黑体,18,真,假,假,假")}}));
    }
    // Geometry indices run 1–2 for pictures, 3–4 for videos, 5–6 for music and 7–8 for animations;
    // the animation boxes carry geometry only.
    for (int n = 1; n <= 2; ++n) {
        addComponent(doc, page, QStringLiteral("图片框%1").arg(n),
                     QStringLiteral("D:\\课件素材\\图片\\第%1页插图%2.jpg").arg(pageNumber).arg(n),
                     plus(geometry(n), {{QStringLiteral("边框"), QStringLiteral("1")},
                                        {QStringLiteral("背景颜色"), QStringLiteral("16777215")},
                                        {QStringLiteral("显示方式"), QStringLiteral("1")},
                                        {QStringLiteral("播放动画"), QStringLiteral("假")}}));
        addComponent(
            doc, page, QStringLiteral("视频框%1").arg(n),
            QStringLiteral("D:\\课件素材\\视频\\实验%1.avi").arg(n),
            plus(geometry(n + 2), {{QStringLiteral("边框"), QStringLiteral("0")},
                                   {QStringLiteral("背景颜色"), QStringLiteral("0")},
                                   {QStringLiteral("播放方式"), QStringLiteral("自动播放")},
                                   {QStringLiteral("播放次数"), QStringLiteral("1")}}));
        addComponent(
            doc, page, QStringLiteral("音乐框%1").arg(n), QStringLiteral("无"),
            plus(geometry(n + 4), {{QStringLiteral("播放方式"), QStringLiteral("点击后播放")},
                                   {QStringLiteral("播放次数"), QStringLiteral("1")},
                                   {QStringLiteral("全局播放"), QStringLiteral("假")}}));
        addComponent(doc, page, QStringLiteral("动画框%1").arg(n),
                     QStringLiteral("D:\\课件素材\\动画\\演示%1.swf").arg(n), geometry(n + 6));
    }
}

// The root gets its own text, then each page gets a child whose text cycles through twelve values.
// 1 + p % 12 gives page 1 the value 2 and page 12 the value 1. Each page also gets an order
// attribute, three default text boxes and ten components: 13, as main prints.
ProjectDocument makeProject(int pages)
{
    ProjectDocument doc;
    doc.newDocument(QStringLiteral("新项目1"));
    doc.setText(QStringLiteral("@1"), QStringLiteral("#背景1"));
    for (int p = 1; p <= pages; ++p) {
        const QString page = QStringLiteral("@1/页面%1").arg(p);
        doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面%1").arg(p),
                        QStringLiteral("#背景%1").arg(1 + p % 12));
        doc.addAttribute(page, QStringLiteral("顺序"), QString::number(p));
        addDefaultTextBoxes(doc, page);
        addComponents(doc, page, p);
    }
    return doc;
}

// All fields are in seconds.
struct Timing {
    double best = 0;
    double median = 0;
    double bestCpu = 0; // processor time of this thread: steadier on a busy machine
};

double threadCpuSeconds()
{
    // Counts processor time of the calling thread only, so time spent waiting for a child process
    // is left out.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

Timing measure(int repetitions, const std::function<bool()> &run)
{
    std::vector<double> seconds;
    // 1e9 starts above any real run, so the first measurement replaces it.
    double bestCpu = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        const double cpuStart = threadCpuSeconds();
        timer.start();
        // A failed run ends the program with status 1, so no timing ever includes a failure.
        if (!run()) {
            std::fprintf(stderr, "operation failed\n");
            std::exit(1);
        }
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        bestCpu = std::min(bestCpu, threadCpuSeconds() - cpuStart);
    }
    // After sorting, front is the best run and index size/2 the median: the fourth of 7 runs, or
    // the upper middle one for an even count. repetitions is at least 1, so front exists.
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2], bestCpu};
}

void report(const char *what, double megabytes, const Timing &t)
{
    // Throughput is megabytes divided by seconds, for the best, the median and the best processor
    // time.
    std::printf("%-22s best %6.1f ms %6.1f MB/s | median %6.1f ms %6.1f MB/s | cpu %6.1f ms "
                "%6.1f MB/s\n",
                what, t.best * 1e3, megabytes / t.best, t.median * 1e3, megabytes / t.median,
                t.bestCpu * 1e3, megabytes / t.bestCpu);
}

// Bytes the heap holds now.
double heapBytes()
{
    // uordblks counts bytes in use in the heap arenas and hblkhd bytes in mmap-allocated blocks;
    // mallinfo2 is specific to glibc.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // --write always writes 2000 pages and skips all timing.
    if (argc == 3 && QByteArray(argv[1]) == "--write")
        return makeProject(2000).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    // atoi gives 0 for non-numeric input, which max raises to 1.
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    // The temporary folder and both files written in it are removed when dir is destroyed at exit.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大项目.epm"));
    const ProjectDocument project = makeProject(pages);
    if (!project.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    // These bytes are the reference for size, throughput and the round-trip comparison below.
    const QByteArray bytes = project.toBytes();
    const double mb = double(bytes.size()) / (1024.0 * 1024.0);
    std::printf("project: %d pages of 13 components, %.2f MB (%lld bytes)\n", pages, mb,
                qint64(bytes.size()));

    {
        // This block is scoped so the tree is freed before timing starts. The difference counts
        // every allocation load makes, not only the tree's.
        const double before = heapBytes();
        ProjectDocument tree;
        if (!tree.load(path))
            return 1;
        const double taken = heapBytes() - before;
        std::printf("tree in memory: %.2f MB for a %.2f MB file (%.2fx)\n", taken / 1048576.0, mb,
                    taken / double(bytes.size()));
    }

    // One document serves all runs, so each load replaces the previous content.
    ProjectDocument doc;
    report("load (file)", mb, measure(repetitions, [&] { return doc.load(path); }));
    report("load (parse only)", mb, measure(repetitions, [&] { return doc.loadFromBytes(bytes); }));
    // Serialising the loaded document must reproduce the original bytes exactly, otherwise the
    // program ends with status 1.
    if (doc.toBytes() != bytes) {
        std::fprintf(stderr, "load and save changed the project\n");
        return 1;
    }
    const QString out = dir.filePath(QStringLiteral("副本.epm"));
    report("save (file)", mb, measure(repetitions, [&] { return doc.save(out); }));
    // The size comparison gives measure a success value and keeps the serialised result in use.
    report("save (serialise only)", mb,
           measure(repetitions, [&] { return doc.toBytes().size() == bytes.size(); }));

    // An optional third argument names the command-line program; by default it is the one in this
    // program's folder.
    const QString cli =
        argc > 3
            ? QString::fromLocal8Bit(argv[3])
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velunar-cli"));
    // If the program is missing or not executable, this step is skipped without a message.
    if (QFileInfo(cli).isExecutable()) {
        // Each repetition starts a new process, so the timing includes its start-up. No processor
        // time is printed, since the child's work falls outside this thread.
        const Timing t = measure(repetitions, [&] {
            QProcess process;
            process.start(cli, {QStringLiteral("check"), path});
            // Each run is limited to 60 s. A timeout or a non-zero exit code counts as failure,
            // and measure then ends the program.
            return process.waitForFinished(60000) && process.exitCode() == 0;
        });
        std::printf("%-22s best %6.1f ms %6.1f MB/s | median %6.1f ms %6.1f MB/s (%s)\n",
                    "velunar-cli check", t.best * 1e3, mb / t.best, t.median * 1e3, mb / t.median,
                    qPrintable(cli));
    }
    return 0;
}
