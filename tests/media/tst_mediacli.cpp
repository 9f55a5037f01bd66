// velunar-cli media-info: what it prints for sounds, videos and files nothing plays.

#include "mediafixtures_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs velunar-cli as a separate process and compares its whole standard output and its exit code
// with each row.
class TestMediaCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mediaInfo_data();
    void mediaInfo();

private:
    QTemporaryDir m_dir;
    QString m_cli;
};

void TestMediaCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // VELUNAR_BIN_DIR is supplied at compile time. If the tool is not built, the test fails
    // instead of skipping.
    m_cli = QStringLiteral(VELUNAR_BIN_DIR "/velunar-cli");
    QVERIFY2(QFileInfo(m_cli).isExecutable(), "velunar-cli is not built");
    // A text file named as a sound. It is flushed and closed when text leaves scope, before any
    // row runs.
    QFile text(m_dir.filePath(QStringLiteral("notes.wav")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a sound\n");
}

void TestMediaCli::mediaInfo_data()
{
    // The size line is shared by the avi and mpg rows, for example "size: 160x128\n" if the
    // fixture helper made 160×128 video.
    const QString video = QStringLiteral("size: %1x%2\n")
                              .arg(mediafixtures::kVideoWidth)
                              .arg(mediafixtures::kVideoHeight);
    QTest::addColumn<QString>("extension"); // a fixture to make, or a file name in the folder
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    // With --play, two status lines follow the size line: one taken while playing and one after
    // the end. A sound reports a size of 0x0.
    QTest::newRow("sound played") << "wav" << QStringList{"--play"}
                                  << "device: MPEGVideo\nsize: 0x0\n"
                                     "status: playing\nstatus: stopped\n"
                                  << 0;
    QTest::newRow("video size") << "avi" << QStringList{} << "device: digitalvideo\n" + video << 0;
    QTest::newRow("video played, size from the picture")
        << "mpg" << QStringList{"--play"}
        << "device: digitalvideo\n" + video + "status: playing\nstatus: stopped\n"
        << 0;
    // Both failure rows print the same line on standard output and exit with code 1.
    QTest::newRow("not media") << "notes.wav" << QStringList{"--play"} << "error: cannot open\n"
                               << 1;
    QTest::newRow("missing") << "gone.mp3" << QStringList{} << "error: cannot open\n" << 1;
}

void TestMediaCli::mediaInfo()
{
    QFETCH(QString, extension);
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(int, exitCode);

    QString path = m_dir.filePath(extension);
    // Names without a dot are extensions for the helper to build. Names with a dot are files in
    // the folder: notes.wav exists, gone.mp3 does not.
    if (!extension.contains(QLatin1Char('.'))) {
        QString why;
        path = mediafixtures::make(m_dir.path(), QStringLiteral("clip"), extension, &why);
        if (path.isEmpty())
            QSKIP(qPrintable(why));
    }
    QProcess cli;
    cli.start(m_cli, QStringList{QStringLiteral("media-info"), path} + options);
    // Thirty seconds is enough for the --play rows to finish.
    QVERIFY(cli.waitForFinished(30000));
    // Only standard output is compared; anything on standard error is ignored.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), output);
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
}

QTEST_MAIN(TestMediaCli)
#include "tst_mediacli.moc"
