// The window a page shows while it waits for a resource still being unpacked.

#include "ui/manualclock.h"
#include "unpackprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using namespace velunar;

class TestUnpackProgress : public QObject {
    Q_OBJECT
private slots:
    // A short wait shows nothing; a long one shows the file's name and how far it is, and the
    // window goes when the wait ends.
    void showsALongWaitOnly()
    {
        ui::ManualClock clock(1000);
        {
            player::UnpackProgress quick(QStringLiteral("视频/短.mp4"), &clock);
            quick.update(0, 100);
            clock.advance(player::limits::unpackProgressAfterMs - 1);
            quick.update(90, 100);
            clock.advance(50);
            quick.update(100, 100); // done: nothing to show any more
            QVERIFY(!quick.window());
        }

        QPointer<QWidget> shown;
        {
            player::UnpackProgress slow(QStringLiteral("视频/大 片.mp4"), &clock);
            slow.update(0, 4000);
            clock.advance(player::limits::unpackProgressAfterMs);
            slow.update(1000, 4000);
            shown = slow.window();
            QVERIFY(shown);
            QVERIFY(shown->isVisible());
            QVERIFY(shown->isModal());
            QVERIFY(shown->findChild<QLabel *>()->text().contains(QStringLiteral("“大 片.mp4”")));
            auto *bar = shown->findChild<QProgressBar *>();
            QCOMPARE(bar->value(), 250);
            slow.update(4000, 4000);
            QCOMPARE(bar->value(), bar->maximum());
        }
        QVERIFY(!shown);
    }
};

QTEST_MAIN(TestUnpackProgress)
#include "tst_unpackprogress.moc"
