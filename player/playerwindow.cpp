#include "playerwindow.h"

#include "document/lessonio.h"
#include "platform/regularfile.h"
#include "text/textvalues.h"
#include "ui/clock.h"
#include "ui/prompter.h"
#include "ui/screen.h"
#include "ui/systemclock.h"
#include "widgets/componentkind.h"
#include "widgets/componenttemplates.h"
#include "widgets/flashframe.h"
#include "widgets/pageboard.h"
#include "widgets/pagerenderer.h"
#include "widgets/pageturnicon.h"
#include "widgets/picturebutton.h"
#include "widgets/picturecache.h"
#include "widgets/transparentlabel.h"
#include "widgets/videoboard.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace velunar::player {

namespace {

using widgets::ComponentKind;
using Category = widgets::PageRenderer::ResourceCategory;

constexpr qint64 pageTurnGuardMs = 800;
constexpr int musicTimerMs = 1000;
constexpr int bottomOffset = 40;
constexpr int buttonWidth = 85;
constexpr int buttonHeight = 25;
constexpr int pageLabelLeft = 320;
constexpr int pageLabelWidth = 112;
constexpr int directoryRoutingLimit = 100;
constexpr int directoryTitleLength = 8;

const QString noFile = QStringLiteral("无");

QString categoryWord(Category category)
{
    switch (category) {
    case Category::Picture:
        return QStringLiteral("图片");
    case Category::Video:
        return QStringLiteral("视频");
    case Category::Music:
        return QStringLiteral("音乐");
    case Category::Animation:
        return QStringLiteral("动画");
    case Category::Document:
        return QStringLiteral("文档");
    }
    return QString();
}

// The two music-button pictures, 32 × 32: a note on a round plate, green with a play mark
// while the music plays, grey with a stop mark when it is stopped.
QPixmap drawMusicIcon(bool playing)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(playing ? QColor(90, 190, 90) : QColor(190, 190, 190));
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QRectF(7, 17, 7, 5.5));
    p.drawRect(QRectF(12.5, 7, 1.5, 13));
    p.drawLine(QPointF(13.5, 7), QPointF(18, 10));
    if (playing) {
        QPainterPath mark;
        mark.moveTo(18, 14);
        mark.lineTo(26, 18.5);
        mark.lineTo(18, 23);
        mark.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(mark);
    } else {
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(18, 15, 7.5, 7.5));
    }
    return pixmap;
}

} // namespace

QString pageDirectoryText(int page, const std::optional<QString> &title)
{
    QString shown = QStringLiteral("无标题");
    if (title) {
        bool cut = false;
        const QStringView head = text::leadingCharacters(*title, directoryTitleLength, &cut);
        shown = cut ? head.toString() + QStringLiteral(" ...") : *title;
    }
    return QStringLiteral("页面") + QString::number(page) + QStringLiteral(": ") + shown;
}

QPixmap PlayerWindow::musicIcon(PlayerMusic::Icon icon)
{
    static const QPixmap playing = drawMusicIcon(true);
    static const QPixmap stopped = drawMusicIcon(false);
    return icon == PlayerMusic::Icon::Playing ? playing : stopped;
}

PlayerWindow::PlayerWindow(const PlayerSetup &setup, const PlayerSeams &seams, QWidget *parent)
    : QWidget(parent), m_setup(setup), m_seams(seams),
      m_music(
          seams.mediaPlayers,
          PlayerMusic::Hooks{
              [this](const QString &text) { return resourcePath(QStringLiteral("音乐"), text); },
              [this]() -> QWidget * { return this; },
              [this](int k, PlayerMusic::Icon icon) { showMusicIcon(k, icon); }}),
      m_video(seams.mediaPlayers,
              [this](const QString &text) { return resourcePath(QStringLiteral("视频"), text); })
{
    if (!m_seams.clock) {
        m_ownClock = std::make_unique<ui::SystemClock>();
        m_seams.clock = m_ownClock.get();
    }
    setObjectName(QStringLiteral("播放窗口"));
    setWindowTitle(QStringLiteral("lessonview"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(634, 514);

    m_musicTimer.setObjectName(QStringLiteral("时钟1"));
    connect(&m_musicTimer, &QTimer::timeout, this, [this] { musicTick(); });

    buildControls();
    layOut();
}

PlayerWindow::~PlayerWindow()
{
    m_routing = false;
    m_musicTimer.stop();
    // Every box still sounding ends with the window, global boxes of earlier pages included.
    m_music.stopAll();
    m_video.stopAll();
    clearPage();
    m_lesson = document::Lesson();
}

void PlayerWindow::buildControls()
{
    m_board = new widgets::PageBoard(this);
    m_board->setObjectName(QStringLiteral("背景画板"));
    m_templates = new widgets::ComponentTemplates(m_board);
    m_templates->addBinding(
        widgets::ComponentTemplates::Template::VideoBoard, [this](QWidget *clone) {
            connect(static_cast<widgets::VideoBoard *>(clone), &widgets::VideoBoard::clicked, this,
                    [this, clone] {
                        m_video.clicked(widgets::tagOf(clone) - widgets::videoBoardTagOffset);
                        if (m_video.hasBoxes() && !m_musicTimer.isActive())
                            m_musicTimer.start(musicTimerMs);
                    });
        });
    m_templates->addBinding(
        widgets::ComponentTemplates::Template::MusicButton, [this](QWidget *clone) {
            connect(static_cast<QAbstractButton *>(clone), &QAbstractButton::clicked, this,
                    [this, clone] { musicClicked(clone); });
        });
    m_renderer = std::make_unique<widgets::PageRenderer>(*m_board, *m_templates);
    m_renderer->setBuiltinBackgrounds([this](int n) {
        // Only a preview meets "#背景n": a package names the picture file instead.
        if (m_setup.builtinFolder.isEmpty())
            return QImage();
        return widgets::PictureCache::shared()
            .picture(m_setup.builtinFolder +
                         QStringLiteral("/temp%1.jpg").arg(n, 2, 10, QLatin1Char('0')),
                     m_board->size())
            .image;
    });
    m_renderer->setResourcePaths([this](Category category, const QString &text) {
        return resourcePath(categoryWord(category), text);
    });

    auto addButton = [this](const QString &name, const QString &caption, int left) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(left, 0, buttonWidth, buttonHeight);
        m_bottom.append({button, left});
        return button;
    };
    QAbstractButton *exit = addButton(QStringLiteral("退出按钮"), QStringLiteral("退  出"), 19);
    m_previousButton = addButton(QStringLiteral("上页按钮"), QString(), 132);
    m_previousButton->setIcon(widgets::pageTurnIcon(false));
    m_previousButton->setToolTip(QStringLiteral("上一页"));
    m_nextButton = addButton(QStringLiteral("下页按钮"), QString(), 222);
    m_nextButton->setIcon(widgets::pageTurnIcon(true));
    m_nextButton->setToolTip(QStringLiteral("下一页"));
    m_pageLabel = new widgets::TransparentLabel(QStringLiteral("第 1 页共 1 页"), this);
    m_pageLabel->setObjectName(QStringLiteral("页码标签"));
    m_pageLabel->setGeometry(pageLabelLeft, 0, pageLabelWidth, buttonHeight);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_bottom.append({m_pageLabel, pageLabelLeft});
    QAbstractButton *directory =
        addButton(QStringLiteral("目录按钮"), QStringLiteral("目  录"), 444);
    QAbstractButton *resources =
        addButton(QStringLiteral("附加资源按钮"), QStringLiteral("附加资源"), 536);

    connect(exit, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_previousButton, &QAbstractButton::clicked, this, [this] { previousPage(); });
    connect(m_nextButton, &QAbstractButton::clicked, this, [this] { nextPage(); });
    connect(directory, &QAbstractButton::clicked, this, [this] { showPageDirectory(); });
    connect(resources, &QAbstractButton::clicked, this, [this] {
        if (m_openResources)
            m_openResources(*this);
    });

    m_directory = new QMenu(this);
    m_directory->setObjectName(QStringLiteral("目录"));
    connect(m_directory, &QMenu::triggered, this,
            [this](QAction *action) { routeMenuCommand(action->data().toInt()); });

    // The keys a reader expects of a full-screen show.
    const auto shortcut = [this](QKeySequence key, auto slot) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Right), [this] { nextPage(); });
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { nextPage(); });
    shortcut(QKeySequence(Qt::Key_Left), [this] { previousPage(); });
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { previousPage(); });
    shortcut(QKeySequence(Qt::Key_Home), [this] { jumpToPage(1); });
    shortcut(QKeySequence(Qt::Key_End), [this] { jumpToPage(m_pageCount); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
}

void PlayerWindow::layOut()
{
    QSize screen = m_seams.screen ? m_seams.screen->size() : QSize();
    if (screen.isEmpty() && QGuiApplication::primaryScreen())
        screen = QGuiApplication::primaryScreen()->size();
    if (!screen.isEmpty())
        setGeometry(0, 0, screen.width(), screen.height());
    placeControls();
}

// Black around a page made for another screen size (the board covers the rest). Painted here
// rather than through the palette, which the window's controls would inherit.
void PlayerWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void PlayerWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

// The board: the whole window, or for a page made for another screen size, the largest
// rectangle of the page's proportions that fits, centred, the window's black around it.
QRect PlayerWindow::boardRect() const
{
    const QSize page = m_setup.designSize;
    if (page.isEmpty() || page == size())
        return rect();
    const QSize fitted = page.scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

qreal PlayerWindow::pageScale() const
{
    const QSize page = m_setup.designSize;
    if (page.isEmpty())
        return 1;
    // The smaller of the two factors: the side that meets the window's edges.
    return qMin(qreal(m_board->width()) / page.width(), qreal(m_board->height()) / page.height());
}

// The bottom controls stand 40 pixels above the board's bottom edge, at their lefts from its
// left edge. A page already shown follows a new board size and scale (the display mode changed
// late, or the window got the screen's size only when shown): its background is stretched over
// the whole board again.
void PlayerWindow::placeControls()
{
    const QRect board = boardRect();
    const bool resized = board.size() != m_board->size();
    m_board->setGeometry(board);
    for (const auto &[control, left] : std::as_const(m_bottom)) {
        control->move(board.x() + left, board.y() + board.height() - bottomOffset);
        control->raise();
    }
    const qreal scale = pageScale();
    if (scale != m_renderer->scale() || resized) {
        m_renderer->setScale(scale);
        if (m_pageShown) {
            m_renderer->rescale(m_lesson, m_page, m_components);
            m_video.refit();
        }
    }
    updatePageLabelContrast();
}

void PlayerWindow::tell(const QString &text)
{
    if (m_seams.prompter)
        m_seams.prompter->inform(text, QString(), ui::Prompter::Icon::Information);
}

QString PlayerWindow::resourcePath(const QString &category, const QString &text) const
{
    if (m_setup.preview || text.isEmpty())
        return text;
    // A packaged project names its resources by bare file names; whatever else a hand-made one
    // says, only the name is looked up, so no resource is read from outside the folder.
    const QString name = text::fileNameOfPath(text);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    if (m_setup.ensureResource)
        m_setup.ensureResource(category + QLatin1Char('/') + name);
    return m_setup.resourceFolder + category + QLatin1Char('/') + name;
}

void PlayerWindow::start()
{
    document::LessonIO::load(m_setup.projectPath, m_lesson);
    // Page numbers of the directory and the music records follow the page count.
    if (!m_lesson.isEmpty())
        m_pageCount = m_lesson.childCount();
    fillPageDirectory();
    m_routing = true;
    showPage(m_setup.startPage);
}

bool PlayerWindow::acceptPageTurn()
{
    const qint64 now = m_seams.clock->nowMs();
    if (m_turnAccepted && now - m_lastTurnMs < pageTurnGuardMs)
        return false;
    m_turnAccepted = true;
    m_lastTurnMs = now;
    return true;
}

void PlayerWindow::nextPage()
{
    if (m_page >= m_pageCount || !acceptPageTurn())
        return;
    turnTo(m_page + 1, true);
}

void PlayerWindow::previousPage()
{
    if (m_page <= 1 || !acceptPageTurn())
        return;
    turnTo(m_page - 1, false);
}

void PlayerWindow::jumpToPage(int page)
{
    if (page == m_page || page < 1 || page > m_pageCount || !acceptPageTurn())
        return;
    turnTo(page, page > m_page);
}

void PlayerWindow::turnTo(int page, bool forward)
{
    m_music.leavePage(m_page, forward);
    m_video.stopAll();
    clearPage();
    showPage(page);
}

bool PlayerWindow::routeMenuCommand(int id)
{
    if (!m_routing || id >= directoryRoutingLimit)
        return false;
    jumpToPage(id);
    return true;
}

void PlayerWindow::fillPageDirectory()
{
    m_directory->clear();
    if (m_lesson.isEmpty())
        return;
    // Only the pages a reader can jump to: a command of 100 or more is never a page. Listing
    // every page of a large project also cost time that grows with the square of the items.
    const int listed = qMin(m_lesson.childCount(), directoryRoutingLimit - 1);
    for (int k = 1; k <= listed; ++k) {
        if (k > 1)
            m_directory->addSeparator();
        std::optional<QString> title;
        if (const document::LessonPage *page = m_lesson.page(k)) {
            if (const document::LessonComponent *box = page->component(QStringLiteral("文本框1")))
                title = box->text();
        }
        m_directory->addAction(pageDirectoryText(k, title))->setData(k);
    }
}

void PlayerWindow::showPageDirectory()
{
    if (!m_directory->isEmpty())
        m_directory->popup(QCursor::pos());
}

void PlayerWindow::clearPage()
{
    m_components.destroyAll();
}

void PlayerWindow::showPage(int n)
{
    m_page = n;
    m_pageShown = true;
    const widgets::PageRenderer::Outcome outcome = m_renderer->render(m_lesson, n, m_components);
    m_board->update();
    updatePageLabelContrast();
    if (outcome.pageCount) {
        m_pageCount = *outcome.pageCount;
        m_pageLabel->setText(QStringLiteral("第 %1 页共 %2 页").arg(n).arg(m_pageCount));
        m_previousButton->setEnabled(n != 1);
        m_nextButton->setEnabled(n != m_pageCount);
    }
    startAnimations();
    startVideoBoxes(n);
    if (!startMusicBoxes(n))
        return;

    using Status = widgets::PageRenderer::Outcome::Status;
    if (outcome.status == Status::ReadFailed)
        tell(widgets::projectReadFailedMessage());
    else if (outcome.status == Status::NoComponents)
        tell(widgets::emptyPageMessage());
}

// The music boxes of the page just built: each with a file gets its record, the automatic ones
// start. False when an attribute could not be read (the message has been shown).
bool PlayerWindow::startMusicBoxes(int page)
{
    for (widgets::PictureButton *button : std::as_const(m_components.musicButtons)) {
        const int k = widgets::tagOf(button) - widgets::musicButtonTagOffset;
        const document::LessonComponent *box = musicBox(page, k);
        if (!box) {
            tell(widgets::projectReadFailedMessage());
            return false;
        }
        const QString file = box->text();
        if (file == noFile)
            continue;
        const auto mode = box->value(document::ComponentProperty::PlayMode);
        const auto repeat = box->value(document::ComponentProperty::PlayCount);
        const auto global = box->value(document::ComponentProperty::GlobalPlay);
        if (!mode || !repeat || !global) {
            tell(widgets::projectReadFailedMessage());
            return false;
        }
        m_music.boxShown(page, {k, file, *mode, *repeat, *global});
        m_musicTimer.start(musicTimerMs);
    }
    return true;
}

// The video boxes of the page just built: each with a file is known to the video player, the
// automatic ones start. The two attributes were not read by earlier players: a box without
// them waits for a click and plays once.
void PlayerWindow::startVideoBoxes(int page)
{
    for (widgets::VideoBoard *board : std::as_const(m_components.videoBoards)) {
        const int k = widgets::tagOf(board) - widgets::videoBoardTagOffset;
        const document::LessonPage *shown = m_lesson.page(page);
        const document::LessonComponent *box =
            shown ? shown->component(document::componentName(document::ComponentKind::VideoBox, k))
                  : nullptr;
        if (!box)
            continue;
        const QString file = box->text();
        if (file == noFile || file.isEmpty())
            continue;
        const auto mode = box->value(document::ComponentProperty::PlayMode);
        const auto repeat = box->value(document::ComponentProperty::PlayCount);
        m_video.boxShown({k, file, mode.value_or(QString()), repeat.value_or(QString())}, board);
        m_musicTimer.start(musicTimerMs);
    }
}

void PlayerWindow::startAnimations()
{
    const QList<widgets::FlashFrame *> frames = m_components.animationFrames;
    for (widgets::FlashFrame *frame : frames) {
        frame->setSoundEnabled(m_seams.animationSound);
        const int k = widgets::tagOf(frame) - widgets::animationFrameTagOffset;
        const document::LessonPage *page = m_lesson.page(m_page);
        const document::LessonComponent *box =
            page
                ? page->component(document::componentName(document::ComponentKind::AnimationBox, k))
                : nullptr;
        const QString text = box ? box->text() : QString();
        if (text == noFile || text.isEmpty())
            continue;
        const std::optional<QByteArray> bytes = platform::readRegularFile(
            resourcePath(QStringLiteral("动画"), text), platform::FileKind::Animation);
        if (!bytes)
            continue; // a missing file leaves the box empty
        const widgets::FlashFrame::Conversion converted = widgets::FlashFrame::convert(*bytes);
        if (converted.data)
            frame->loadMovie(converted.data);
    }
}

void PlayerWindow::musicClicked(QWidget *button)
{
    const int k = widgets::tagOf(button) - widgets::musicButtonTagOffset;
    const document::LessonComponent *box = musicBox(m_page, k);
    if (!box) {
        tell(widgets::projectReadFailedMessage());
        return;
    }
    m_music.clicked(m_page, k, box->text(), button);
    if (!m_musicTimer.isActive())
        m_musicTimer.start(musicTimerMs);
}

const document::LessonComponent *PlayerWindow::musicBox(int page, int k) const
{
    const document::LessonPage *shown = m_lesson.page(page);
    return shown ? shown->component(document::componentName(document::ComponentKind::MusicBox, k))
                 : nullptr;
}

void PlayerWindow::musicTick()
{
    m_music.tick(m_page);
    m_video.tick();
}

void PlayerWindow::showMusicIcon(int k, PlayerMusic::Icon icon)
{
    for (widgets::PictureButton *button : std::as_const(m_components.musicButtons)) {
        if (widgets::tagOf(button) != k + widgets::musicButtonTagOffset)
            continue;
        button->setPictures(musicIcon(icon));
        button->setProperty("musicIcon", icon == PlayerMusic::Icon::Playing
                                             ? QStringLiteral("playing")
                                             : QStringLiteral("stopped"));
        button->update();
    }
}

// The page label is transparent: its text takes black or white, whichever stands out against
// the background beneath it.
void PlayerWindow::updatePageLabelContrast()
{
    const std::optional<QColor> text =
        m_board->textColorOver(m_pageLabel->geometry().translated(-m_board->pos()));
    if (!text)
        return;
    QPalette palette = m_pageLabel->palette();
    palette.setColor(QPalette::WindowText, *text);
    m_pageLabel->setPalette(palette);
}

} // namespace velunar::player
