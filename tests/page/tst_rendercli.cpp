// velunar-cli render and thumbnail: a page drawn to a PNG without a display.

#include "page_helper.h"

#include "carried/carriedfiles.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTest>

using namespace pagetest;
using namespace velunar;

namespace {

// Result of one velunar-cli run. When the process does not finish in time, runCli returns a
// default Run: exitCode stays -1 and both outputs are empty, so every exit-code check below fails.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts velunar-cli from the build's bin directory with the given arguments, waits up to 30 s,
// then returns its exit code with stdout and stderr decoded as UTF-8.
Run runCli(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(
        QStringLiteral("QT_QPA_PLATFORM")); // the command picks the offscreen platform itself
    // DISPLAY is removed as well, so the child process has no display to reach and must draw
    // without one.
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli"), args);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// True when each red, green and blue difference is strictly below tolerance; alpha is ignored.
// Example: (0,250,0) against (0,255,0) with tolerance 8 gives differences 0, 5 and 0, all below 8,
// so the colours are near.
bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance &&
           qAbs(a.blue() - b.blue()) < tolerance;
}

} // namespace

class RenderCliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rendersAPage();
    void customSize();
    void formats();
    void unreadablePages();
    void thumbnailOfPageOne();
    void thumbnailRefusals();

private:
    // Holds the fixture picture, the saved project and every output file written by the tests.
    QTemporaryDir m_dir;
    // Path of the project that initTestCase saves; every later test renders from it.
    QString m_project;
};

void RenderCliTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The picture is copied next to the project so that the bare name "green.png" used below
    // resolves.
    QVERIFY(QFile::copy(fixturePath(QStringLiteral("green.png")),
                        m_dir.filePath(QStringLiteral("green.png"))));
    // Page 1 has a text box, a picture box and a video box. Page 2 has only a picture background
    // and no components. Page 3 gets a picture box through insertChild with a single value and no
    // geometry, and unreadablePages uses it as its "attribute missing" case.
    ProjectDocument d;
    newProject(d, QStringLiteral("#背景1"));
    addPage(d, 1, QStringLiteral("#背景12"));
    addTextBox(d, 1, 1, QStringLiteral("标题"), QRect(150, 50, 724, 60));
    // A bare file name is looked up next to the project.
    addPictureBox(d, 1, 1, QStringLiteral("green.png"), QRect(100, 200, 200, 150), 0, 255, 1);
    addVideoBox(d, 1, 1, QStringLiteral("无"), QRect(400, 200, 160, 120));
    addPage(d, 2, QStringLiteral("green.png"));
    addPage(d, 3, QStringLiteral("#背景1"));
    d.insertChild(QStringLiteral("@1/页面3"), QStringLiteral("图片框1"), QStringLiteral("无"));
    // The project path contains a space and non-ASCII characters, so the command has to take such
    // a path as one argument.
    m_project = m_dir.filePath(QStringLiteral("课件 一.epm"));
    QVERIFY(d.save(m_project));
}

void RenderCliTest::rendersAPage()
{
    const QString png = m_dir.filePath(QStringLiteral("page1.png"));
    const Run run = runCli({QStringLiteral("render"), m_project, QStringLiteral("1"), png});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QImage image(png);
    // Without --size the page is drawn at 1024×768.
    QCOMPARE(image.size(), QSize(1024, 768));
    // The picture box scales the green picture over its whole inside.
    QVERIFY(near(image.pixelColor(200, 275), QColor(0, 255, 0), 8));
    // The video box without a file shows its black background only.
    QVERIFY(near(image.pixelColor(480, 260), QColor(0, 0, 0), 8));
    // Elsewhere the built-in background 12, stretched.
    const QImage background =
        QImage::fromData(editor::carriedBackground(12))
            .scaled(1024, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // These points lie outside every box. They are compared with the carried background scaled the
    // same way, and the default tolerance of 24 allows for smoothing differences.
    QVERIFY(near(image.pixelColor(900, 600), background.pixelColor(900, 600)));
    QVERIFY(near(image.pixelColor(5, 760), background.pixelColor(5, 760)));
    // Neither buttons nor the property panel are drawn.
    QVERIFY(
        near(image.pixelColor(1024 - 70, 768 - 150), background.pixelColor(1024 - 70, 768 - 150)));
}

void RenderCliTest::customSize()
{
    const QString png = m_dir.filePath(QStringLiteral("page2.png"));
    const Run run = runCli({QStringLiteral("render"), m_project, QStringLiteral("2"), png,
                            QStringLiteral("--size"), QStringLiteral("320x200")});
    QCOMPARE(run.exitCode, 0);
    const QImage image(png);
    QCOMPARE(image.size(), QSize(320, 200));
    // A page background picture, stretched; the empty page is reported but still drawn.
    QVERIFY(near(image.pixelColor(160, 100), QColor(0, 255, 0), 8));
    // The empty-page warning goes to stderr while the exit code stays 0.
    QVERIFY(run.err.contains(QStringLiteral("当前页面没有添加任何组件")));

    const Run bad = runCli({QStringLiteral("render"), m_project, QStringLiteral("1"), png,
                            QStringLiteral("--size"), QStringLiteral("0x10")});
    // A zero width is refused with exit code 2, the code used here for bad arguments, as against 1
    // for an unreadable project.
    QCOMPARE(bad.exitCode, 2);
}

// --format picks the file format whatever the name says; PNG is the default.
void RenderCliTest::formats()
{
    // Each case pairs a --format value with the format QImageReader should find. An empty value
    // means the option is left out. The name page.out tells nothing, so the format is detected
    // from the file's bytes, and uppercase "BMP" is accepted too.
    const QList<std::pair<QString, QByteArray>> cases{
        {QString(), "png"},
        {QStringLiteral("jpg"), "jpeg"},
        {QStringLiteral("BMP"), "bmp"},
    };
    for (const auto &[format, written] : cases) {
        const QString out = m_dir.filePath(QStringLiteral("page.out"));
        // Removing the previous case's file keeps a run that writes nothing from passing on a
        // leftover.
        QFile::remove(out);
        QStringList args{QStringLiteral("render"), m_project, QStringLiteral("1"), out};
        if (!format.isEmpty())
            args << QStringLiteral("--format") << format;
        const Run run = runCli(args);
        QVERIFY2(run.exitCode == 0, qPrintable(format + run.err));
        QImageReader reader(out);
        QCOMPARE(reader.format(), written);
        const QImage image = reader.read();
        QCOMPARE(image.size(), QSize(1024, 768));
        // The looser tolerance of 16 allows for JPEG's lossy colours.
        QVERIFY2(near(image.pixelColor(200, 275), QColor(0, 255, 0), 16), qPrintable(format));
    }
    const QString out = m_dir.filePath(QStringLiteral("page.xyz"));
    const Run bad = runCli({QStringLiteral("render"), m_project, QStringLiteral("1"), out,
                            QStringLiteral("--format"), QStringLiteral("xyz")});
    QCOMPARE(bad.exitCode, 2);
    QVERIFY(bad.err.contains(QStringLiteral("--format")));
    QVERIFY(!QFile::exists(out));
}

void RenderCliTest::unreadablePages()
{
    const QString png = m_dir.filePath(QStringLiteral("bad.png"));
    // Three ways a read fails: page 9 does not exist, page 3's picture box lacks attributes, and
    // the project file is missing. Each must exit 1 with the same message and leave no file
    // behind.
    const QList<std::pair<QStringList, QString>> cases{
        {{QStringLiteral("render"), m_project, QStringLiteral("9"), png}, QStringLiteral("page 9")},
        {{QStringLiteral("render"), m_project, QStringLiteral("3"), png},
         QStringLiteral("attribute missing")},
        {{QStringLiteral("render"), m_dir.filePath(QStringLiteral("none.epm")), QStringLiteral("1"),
          png},
         QStringLiteral("no file")},
    };
    for (const auto &[args, name] : cases) {
        const Run run = runCli(args);
        QVERIFY2(run.exitCode == 1, qPrintable(name));
        QVERIFY2(run.err.contains(QStringLiteral("项目文件读取失败!")), qPrintable(name));
        QVERIFY2(!QFile::exists(png), qPrintable(name));
    }
}

void RenderCliTest::thumbnailOfPageOne()
{
    // The file managers' call: input, output (not always named .png) and the largest side.
    const QString png = m_dir.filePath(QStringLiteral("thumbnail-file"));
    const Run run = runCli({QStringLiteral("thumbnail"), m_project, png, QStringLiteral("256")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QFile file(png);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The output name has no extension, so the 8-byte PNG signature shows the file really is a
    // PNG.
    QVERIFY(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
    const QImage image(png, "PNG");
    // Page 1 reduced whole: 1024×768 to 256×192.
    QCOMPARE(image.size(), QSize(256, 192));
    // Sample points are page-1 points divided by 4, the 1024-to-256 ratio: (200,275) becomes
    // (50,68.75), (480,260) becomes (120,65), and (900,600) becomes (225,150).
    QVERIFY(near(image.pixelColor(50, 69), QColor(0, 255, 0), 16));
    QVERIFY(near(image.pixelColor(120, 65), QColor(0, 0, 0), 16));
    const QImage background =
        QImage::fromData(editor::carriedBackground(12))
            .scaled(256, 192, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(near(image.pixelColor(225, 150), background.pixelColor(225, 150)));
}

void RenderCliTest::thumbnailRefusals()
{
    const QString png = m_dir.filePath(QStringLiteral("refused.png"));
    // Each tuple holds a project, a size argument and the expected exit code. A size of 0, a
    // non-number or 100000 is refused with 2, while a missing project with a valid size gives 1.
    const QList<std::tuple<QString, QString, int>> cases{
        {m_project, QStringLiteral("0"), 2},
        {m_project, QStringLiteral("big"), 2},
        {m_project, QStringLiteral("100000"), 2},
        {m_dir.filePath(QStringLiteral("none.epm")), QStringLiteral("128"), 1},
    };
    for (const auto &[project, size, code] : cases) {
        const Run run = runCli({QStringLiteral("thumbnail"), project, png, size});
        QVERIFY2(run.exitCode == code, qPrintable(size + u' ' + run.err));
        // A refused run must not leave a partial thumbnail.
        QVERIFY2(!QFile::exists(png), qPrintable(size));
    }
}

// Creates the application object and runs the private slots in their declared order, with
// initTestCase first.
QTEST_MAIN(RenderCliTest)
#include "tst_rendercli.moc"
