// Decoded pictures: one decode per file and shown size for a whole page, a new decode when the
// file changes on disk, pictures decoded reduced for small boxes and again when a box grows, and
// text boxes whose editors are made and laid out only for editing.

#include "page_helper.h"

#include "page/textediting.h"
#include "widgets/pagecomponents.h"
#include "widgets/picturebox.h"
#include "widgets/picturecache.h"
#include "widgets/texteditor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextDocument>

using namespace pagetest;
using namespace velunar;
using widgets::PictureCache;

namespace {

void writePicture(const QString &path, const QSize &size, const QColor &colour,
                  const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, format));
}

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class PictureCacheTest : public QObject {
    Q_OBJECT
private slots:
    void init() { PictureCache::shared().clear(); }
    void pageDecodesEachFileOnce();
    void changedFileIsDecodedAnew_data();
    void changedFileIsDecodedAnew();
    void smallBoxesDecodeReducedAndGrowSharp();
    void textEditorsMadeAndLaidOutOnlyForEditing();
};

// Ten boxes showing two files at one size: two decodes, not ten (or twenty, as a decode per box
// and a second one for the movie check did).
void PictureCacheTest::pageDecodesEachFileOnce()
{
    QTemporaryDir dir;
    const QString red = dir.filePath(QStringLiteral("红.png"));
    const QString green = dir.filePath(QStringLiteral("绿.jpg"));
    writePicture(red, QSize(300, 200), Qt::red);
    writePicture(green, QSize(300, 200), Qt::green, "JPG");
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    for (int n = 1; n <= 10; ++n)
        addPictureBox(f.doc, 1, n, n % 2 ? red : green, QRect(10 * n, 10, 100, 80));
    const int before = PictureCache::shared().decodeCount();
    auto window = f.openWindow();
    const auto &boxes = window->pageState().components.pictureBoxes;
    QCOMPARE(boxes.size(), 10);
    QCOMPARE(PictureCache::shared().decodeCount() - before, 2);
    for (int i = 0; i < boxes.size(); ++i) {
        QVERIFY(boxes[i]->hasPicture());
        const QColor c = centreOf(boxes[i]->currentFrame());
        QVERIFY2(i % 2 == 0 ? c.red() > 200 && c.green() < 50 : c.green() > 200 && c.red() < 50,
                 qPrintable(QString::number(i)));
    }
}

void PictureCacheTest::changedFileIsDecodedAnew_data()
{
    QTest::addColumn<bool>("renameOver");
    QTest::newRow("written in place, same size") << false;
    QTest::newRow("a new file renamed over it") << true;
}

void PictureCacheTest::changedFileIsDecodedAnew()
{
    QFETCH(bool, renameOver);
    QTemporaryDir dir;
    // BMP: the same byte count for any colour.
    const QString path = dir.filePath(QStringLiteral("图.bmp"));
    writePicture(path, QSize(40, 30), Qt::red, "BMP");
    PictureCache &cache = PictureCache::shared();
    QCOMPARE(centreOf(cache.picture(path).image), QColor(Qt::red));
    QCOMPARE(centreOf(cache.picture(path).image), QColor(Qt::red));
    const int decodes = cache.decodeCount();

    if (renameOver) {
        const QString other = dir.filePath(QStringLiteral("新.bmp"));
        writePicture(other, QSize(40, 30), Qt::blue, "BMP");
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else {
        // Same byte count, other pixels: only the modification time tells.
        const QByteArray oldBytes = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        writePicture(path, QSize(40, 30), Qt::blue, "BMP");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), qint64(oldBytes.size()));
    }
    QCOMPARE(centreOf(cache.picture(path).image), QColor(Qt::blue));
    QCOMPARE(cache.decodeCount(), decodes + 1);

    // A box that shows the file picks the new picture up when it loads the file again.
    widgets::PictureBox box;
    box.resize(40, 30);
    QVERIFY(box.loadPictureFile(path));
    QCOMPARE(centreOf(box.currentFrame()), QColor(Qt::blue));
    QVERIFY(QFile::remove(path));
    QVERIFY(!box.loadPictureFile(path));
    QVERIFY(!box.hasPicture());
}

// A large photo in a small scaled box is decoded reduced, never below the box; grown, the box
// decodes it again to stay sharp; shown at its own size it is whole.
void PictureCacheTest::smallBoxesDecodeReducedAndGrowSharp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("照片.jpg"));
    writePicture(path, QSize(1600, 1200), Qt::darkCyan, "JPG");
    widgets::PictureBox box;
    box.setDisplayMode(widgets::PictureBox::Scaled);
    box.resize(180, 130);
    box.show();
    QVERIFY(box.loadPictureFile(path));
    QCOMPARE(box.currentFrame().size(), QSize(200, 150));
    box.resize(500, 400);
    QCOMPARE(box.currentFrame().size(), QSize(800, 600));
    box.resize(1601, 900);
    QCOMPARE(box.currentFrame().size(), QSize(1600, 1200));
    box.resize(180, 130);
    box.setDisplayMode(widgets::PictureBox::TopLeft);
    QCOMPARE(box.currentFrame().size(), QSize(1600, 1200));
    const QColor c = centreOf(box.currentFrame());
    QVERIFY(qAbs(c.green() - QColor(Qt::darkCyan).green()) < 8);
}

void PictureCacheTest::textEditorsMadeAndLaidOutOnlyForEditing()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addTextBox(f.doc, 1, 1, QStringLiteral("甲★○换行●☆乙"));
    auto window = f.openWindow();
    QVERIFY(window->pageState().components.textEditors.isEmpty());
    widgets::TextEditor *editor =
        window->textEditing().editorFor(window->pageState().components.textLabels.value(0));
    QVERIFY(editor);
    QVERIFY(editor->isHidden());
    QVERIFY(editor->document()->isEmpty());
    QCOMPARE(editor->toPlainText(), QStringLiteral("甲\n乙"));
    editor->show();
    QCOMPARE(editor->document()->toPlainText(), QStringLiteral("甲\n乙"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("甲\n乙"));
    editor->setContent(QStringLiteral("丙"));
    QCOMPARE(editor->document()->toPlainText(), QStringLiteral("丙"));
}

QTEST_MAIN(PictureCacheTest)
#include "tst_picturecache.moc"
