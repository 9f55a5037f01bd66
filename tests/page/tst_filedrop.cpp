// Files dropped from the file manager onto the page window: each kind of file becomes the box the
// tool strip would make, showing the file, at the drop point; any other file is attached to the
// page; a drop is one undo step.

#include "page_helper.h"

#include "document/lesson.h"
#include "page/componentediting.h"
#include "page/toolstrip.h"
#include "widgets/pageboard.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace pagetest;
using namespace velunar;
using editor::PageWindow;
using Attributes = QList<std::pair<QString, QString>>;

namespace {

// The drag and drop of a file manager: the drag enters the window, then drops at point.
bool dropFiles(PageWindow &window, const QList<QUrl> &urls, const QPoint &point)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

const document::LessonComponent *componentOf(PageFixture &f, const QString &name)
{
    return f.state.lesson.page(f.state.currentPage)->component(name);
}

Attributes ownAttributes(const document::LessonComponent &c)
{
    Attributes own;
    for (const auto &attribute : c.attributes()) {
        if (attribute.first != QStringLiteral("左边") &&
            attribute.first != QStringLiteral("顶边") &&
            attribute.first != QStringLiteral("宽度") && attribute.first != QStringLiteral("高度"))
            own.append(attribute);
    }
    return own;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QString writePicture(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

} // namespace

class FileDropTest : public QObject {
    Q_OBJECT
private slots:
    void eachKindOfFileInOneStep();
    void attachedFilesAreNotDoubled();
};

void FileDropTest::eachKindOfFileInOneStep()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addMusicBox(f.doc, 1, 1, QStringLiteral("无"), QRect(900, 600, 32, 32));
    auto window = f.openWindow();
    QTemporaryDir files;
    const QString picture = writePicture(files, QStringLiteral("图.png"), QSize(300, 200));
    const QString large = writePicture(files, QStringLiteral("大图.JPG"), QSize(2000, 1000));
    const QString sound = writeFile(files, QStringLiteral("歌.mp3"), "ID3");
    const QString video = writeFile(files, QStringLiteral("片.mp4"), "mp4");
    const QString movie = files.filePath(QStringLiteral("动画.swf"));
    QVERIFY(
        QFile::copy(QStringLiteral(VELUNAR_FIXTURES "/swf/simple_shapes-layers/test.swf"), movie));
    const QString handout = writeFile(files, QStringLiteral("讲义.pdf"), "%PDF-1.4");
    const QByteArray before = f.bytes();

    QVERIFY(dropFiles(
        *window,
        {QUrl::fromLocalFile(picture), QUrl::fromLocalFile(large), QUrl::fromLocalFile(sound),
         QUrl::fromLocalFile(video), QUrl::fromLocalFile(movie), QUrl::fromLocalFile(handout),
         QUrl::fromLocalFile(files.path()), QUrl(QStringLiteral("https://a.cn/b.png"))},
        QPoint(100, 100)));

    struct Expected {
        QString name;
        QString file;
        QRect geometry;
    };
    const QList<Expected> expected{
        {QStringLiteral("图片框1"), picture, QRect(100, 100, 300, 200)},
        // Reduced to fit the page, proportions kept, and moved left to stay on it.
        {QStringLiteral("图片框2"), large, QRect(0, 110, 1024, 512)},
        // Music box 1 is taken: the next free number.
        {QStringLiteral("音乐框2"), sound, QRect(120, 120, 32, 32)},
        {QStringLiteral("视频框1"), video, QRect(130, 130, 320, 240)},
        {QStringLiteral("动画框1"), movie, QRect(140, 140, 550, 400)},
    };
    for (const Expected &e : expected) {
        const document::LessonComponent *c = componentOf(f, e.name);
        QVERIFY2(c, qPrintable(e.name));
        QCOMPARE(c->text(), e.file);
        QCOMPARE(c->geometry(), e.geometry);
        QVERIFY(window->controlOf(e.name));
    }
    const document::AttachedResources *resources = f.state.lesson.page(1)->resources();
    QVERIFY(resources);
    QCOMPARE(resources->entries(QStringLiteral("文档")), QStringList{handout});
    QCOMPARE(resources->count(), 1);
    QCOMPARE(window->selectedNames().size(), 5);
    QVERIFY(window->musicPlayer(2));
    QCOMPARE(f.state.undoStack.count(), 1);

    // Each box has what the tool strip gives one of its kind.
    const QList<std::pair<int, QString>> tools{{2, QStringLiteral("图片框3")},
                                               {3, QStringLiteral("视频框2")},
                                               {4, QStringLiteral("音乐框3")},
                                               {5, QStringLiteral("动画框2")}};
    const QStringList dropped{QStringLiteral("图片框1"), QStringLiteral("视频框1"),
                              QStringLiteral("音乐框2"), QStringLiteral("动画框1")};
    QWidget *board = window->board();
    for (qsizetype i = 0; i < tools.size(); ++i) {
        QTest::mouseClick(window->editing().toolStrip()->button(tools[i].first), Qt::LeftButton);
        sendMouse(board, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(20, 650));
        sendMouse(board, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(60, 700));
        sendMouse(board, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(60, 700));
        const document::LessonComponent *made = componentOf(f, tools[i].second);
        QVERIFY2(made, qPrintable(tools[i].second));
        QCOMPARE(ownAttributes(*componentOf(f, dropped[i])), ownAttributes(*made));
        window->undo();
    }

    // One undo takes the whole drop back.
    window->undo();
    QCOMPARE(f.bytes(), before);
    QVERIFY(!window->controlOf(QStringLiteral("图片框1")));
    QVERIFY(f.prompter.unexpectedPrompts().isEmpty());
}

void FileDropTest::attachedFilesAreNotDoubled()
{
    PageFixture f;
    newProject(f.doc);
    addPage(f.doc, 1);
    addPictureBox(f.doc, 1, 1, QStringLiteral("无"));
    auto window = f.openWindow();
    QTemporaryDir files;
    const QString handout = writeFile(files, QStringLiteral("讲义.doc"), "doc");
    const QString broken = writeFile(files, QStringLiteral("坏.png"), "not a picture");
    QVERIFY(dropFiles(*window, {QUrl::fromLocalFile(handout), QUrl::fromLocalFile(broken)},
                      QPoint(10, 10)));
    // A picture that cannot be read is kept with the page rather than shown as an empty box.
    const document::AttachedResources *resources = f.state.lesson.page(1)->resources();
    QCOMPARE(resources->entries(QStringLiteral("文档")), QStringList{handout});
    QCOMPARE(resources->entries(QStringLiteral("图片")), QStringList{broken});
    const QByteArray once = f.bytes();

    // The same file again (its name in other letter case too) is refused with the resources
    // window's message; nothing changes.
    f.prompter.answerMessage(ui::Prompter::Answer::Ok);
    QString upper = handout;
    upper.replace(QStringLiteral(".doc"), QStringLiteral(".DOC"));
    QVERIFY(QFile::copy(handout, upper));
    dropFiles(*window, {QUrl::fromLocalFile(upper)}, QPoint(10, 10));
    QCOMPARE(f.prompter.messageTexts(),
             QStringList{QStringLiteral("已经存在同名资源，请勿重复添加！")});
    QCOMPARE(f.bytes(), once);
    QCOMPARE(f.state.undoStack.count(), 1);
}

QTEST_MAIN(FileDropTest)
#include "tst_filedrop.moc"
