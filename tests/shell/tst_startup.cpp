#include "shellfixture_helper.h"

#include "shell/platformbridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace velunar;
using shelltest::EditorFixture;
using Prompter = ui::Prompter;

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void screenCheck_data();
    void screenCheck();
    void runTempFolderHoldsTheTwelveBackgrounds();
    void twoRunsGetDifferentRunFolders();
    void existingItemFolderKeepsItsContents();
    void missingItemFolderIsCreated();
};

void StartupTest::screenCheck_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("passes");
    QTest::newRow("800x600") << QSize(800, 600) << true;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
    QTest::newRow("799x600") << QSize(799, 600) << false;
    QTest::newRow("800x599") << QSize(800, 599) << false;
    QTest::newRow("640x480") << QSize(640, 480) << false;
}

void StartupTest::screenCheck()
{
    QFETCH(QSize, screen);
    QFETCH(bool, passes);
    EditorFixture f(screen);
    if (!passes)
        f.prompter.answerMessage(Prompter::Answer::Ok);
    QCOMPARE(f.app().start(), passes);
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
    // The version is set before the check either way.
    QCOMPARE(f.state().version, QStringLiteral("v1.4"));
    QCOMPARE(f.state().productId, QStringLiteral("velunarapp"));
    QCOMPARE(f.window().findChild<QLabel *>(QStringLiteral("透明标签3"))->text(),
             QStringLiteral("v1.4"));
    if (passes) {
        QVERIFY(f.prompter.prompts().isEmpty());
        QVERIFY(!f.state().runTempFolderName.isEmpty());
        return;
    }
    QCOMPARE(f.prompter.prompts().size(), 1);
    const auto &prompt = f.prompter.prompts().first();
    QCOMPARE(prompt.text,
             QStringLiteral("《Velunar》要求屏幕分辩率至少为800×600，请重新调整你的屏幕设置。"));
    QCOMPARE(prompt.title, QStringLiteral("提示"));
    QCOMPARE(prompt.icon, Prompter::Icon::Information);
    // Nothing on disk was touched.
    QVERIFY(f.state().runTempFolderName.isEmpty());
    QVERIFY(!QFileInfo::exists(f.folders.programFolder() + QStringLiteral("/item")));
}

void StartupTest::runTempFolderHoldsTheTwelveBackgrounds()
{
    EditorFixture f;
    QVERIFY(f.app().start());
    const QString name = f.state().runTempFolderName;
    QVERIFY(!name.isEmpty());
    QVERIFY(!name.contains('/'));
    QVERIFY(!name.endsWith(QLatin1String(".tmp")));
    const QDir folder(f.runTempFolder());
    QVERIFY(folder.exists());
    QCOMPARE(QFileInfo(folder.path()).absolutePath(),
             QFileInfo(editor::shellplatform::privateTempFolder()).absoluteFilePath());
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("temp%1.jpg").arg(n, 2, 10, QLatin1Char('0'));
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
    for (int n = 1; n <= 12; ++n) {
        QFile file(folder.filePath(expected[n - 1]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray carried = editor::shellplatform::builtinBackground(n);
        QVERIFY2(!carried.isEmpty(), "the editor carries no built-in backgrounds");
        QCOMPARE(file.readAll(), carried);
    }
    // temp05.jpg is also the welcome picture.
    QImage welcome;
    QVERIFY(welcome.loadFromData(editor::shellplatform::builtinBackground(5)));
    QCOMPARE(f.window().welcomePicture().toImage().convertToFormat(QImage::Format_RGB32),
             welcome.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(f.state().newProjectCounter, 0);
}

void StartupTest::twoRunsGetDifferentRunFolders()
{
    EditorFixture first;
    QVERIFY(first.app().start());
    EditorFixture second;
    QVERIFY(second.app().start());
    QVERIFY(first.state().runTempFolderName != second.state().runTempFolderName);
}

void StartupTest::existingItemFolderKeepsItsContents()
{
    EditorFixture f;
    const QString item = f.folders.programFolder() + QStringLiteral("/item");
    QVERIFY(QDir().mkpath(item + QStringLiteral("/图片")));
    QFile file(item + QStringLiteral("/我的课件.epm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    QVERIFY(f.app().start());
    QVERIFY(QFileInfo(item + QStringLiteral("/图片")).isDir());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    file.close();
    // Exit leaves the user's files in the item folder alone.
    f.app().exitCommand();
    QCOMPARE(f.exitCode, std::optional<int>(0));
    QVERIFY(QFileInfo::exists(file.fileName()));
}

void StartupTest::missingItemFolderIsCreated()
{
    EditorFixture f;
    const QString item = f.folders.programFolder() + QStringLiteral("/item");
    QVERIFY(!QFileInfo::exists(item));
    QVERIFY(f.app().start());
    QVERIFY(QFileInfo(item).isDir());
    QVERIFY(QDir(item).isEmpty());
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
