// Real playback through the media player object and the command interpreter: every format the
// courseware uses plays to its end and then reports "stopped", with or without a sound card.

#include "mediafixtures_helper.h"

#include "media/mciinterpreter.h"
#include "media/mediaplayer.h"

#include "widgets/videosurface.h"
#include <QHash>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using velunar::media::MediaPlayer;

class TestMciPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playsToTheEnd_data();
    void playsToTheEnd();

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files;   // extension → path
    QHash<QString, QString> m_missing; // extension → why it could not be made
};

void TestMciPlayback::initTestCase()
{
    velunar::widgets::VideoSurface::install(velunar::media::MciInterpreter::instance());
    QVERIFY(m_dir.isValid());
    int count = 0;
    const mediafixtures::Format *formats = mediafixtures::formats(&count);
    for (int i = 0; i < count; ++i) {
        const QString extension = QString::fromLatin1(formats[i].extension);
        QString why;
        const QString path =
            mediafixtures::make(m_dir.path(), QStringLiteral("clip"), extension, &why);
        if (path.isEmpty())
            m_missing.insert(extension, why);
        else
            m_files.insert(extension, path);
    }
}

void TestMciPlayback::playsToTheEnd_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("video");
    int count = 0;
    const mediafixtures::Format *formats = mediafixtures::formats(&count);
    for (int i = 0; i < count; ++i)
        QTest::newRow(formats[i].extension)
            << QString::fromLatin1(formats[i].extension) << formats[i].video;
}

void TestMciPlayback::playsToTheEnd()
{
    QFETCH(QString, extension);
    QFETCH(bool, video);
    if (m_missing.contains(extension))
        QSKIP(qPrintable(m_missing.value(extension)));

    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    MediaPlayer player;
    QVERIFY(player.Open(m_files.value(extension), &parent));
    QCOMPARE(player.openedType(),
             video ? QStringLiteral("digitalvideo") : QStringLiteral("MPEGVideo"));
    QVERIFY(player.Play());
    QCOMPARE(player.GetStatus(), QStringLiteral("playing"));

    const auto windows = parent.findChildren<velunar::widgets::VideoSurface *>();
    if (video) {
        QCOMPARE(player.naturalWidth(), mediafixtures::kVideoWidth);
        QCOMPARE(player.naturalHeight(), mediafixtures::kVideoHeight);
        QCOMPARE(windows.size(), 1);
        QVERIFY(windows.first()->isVisible());
        // 160×128 into 400×300: full height, width 375, centred at 12.5 → 13.
        QVERIFY(player.FitWindow(400, 300));
        QCOMPARE(windows.first()->geometry(), QRect(13, 0, 375, 300));
    } else {
        QCOMPARE(player.naturalWidth(), 0);
        QCOMPARE(player.naturalHeight(), 0);
        QVERIFY(windows.isEmpty());
        QVERIFY(!player.FitWindow(400, 300)); // a sound has no window to place
    }

    // Half a second of media; the bound only guards against a hang.
    QTRY_COMPARE_WITH_TIMEOUT(player.GetStatus(), QStringLiteral("stopped"), 15000);
    if (video) {
        // The last picture stays in the window, drawn over its whole area.
        const QImage picture = windows.first()->picture();
        QCOMPARE(picture.size(), QSize(mediafixtures::kVideoWidth, mediafixtures::kVideoHeight));
        const QImage shot = windows.first()->grab().toImage();
        QCOMPARE(shot.size(), QSize(375, 300));
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 15)
            for (int x = 0; x < shot.width(); x += 15)
                colours.insert(shot.pixel(x, y));
        QVERIFY2(colours.size() >= 4, "the window shows no picture");
    }
    QVERIFY(player.Close());
    QVERIFY(parent.findChildren<velunar::widgets::VideoSurface *>().isEmpty());
}

QTEST_MAIN(TestMciPlayback)
#include "tst_mciplayback.moc"
