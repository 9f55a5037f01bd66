/*
 * Builds a frameless, screen-sized dialog that presents one resource by its kind: a video through
 * a media player, a picture in a picture box, or an animation in a flash frame, with a status bar
 * showing the path and an end button that closes the dialog. The constructor lays the children out
 * at design size, then stretches the window to the screen and sets it up for the kind. A video is
 * opened only after the first show, from a queued startVideo, while a loading board with a turning
 * wheel is visible. open runs the dialog modally, through a given runner or exec.
 */
#include "widgets/resourceviewer.h"

#include "media/mediaplayer.h"
#include "platform/regularfile.h"
#include "ui/modalrunner.h"
#include "ui/prompter.h"
#include "widgets/captionbutton.h"
#include "widgets/flashframe.h"
#include "widgets/picturebox.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

namespace velunar::widgets {

namespace {

const QColor ViewerGrey(236, 236, 236); // 15527148

// The turning wheel of the loading board: twelve spokes, the brightest one moving on.
class LoadingWheel : public QWidget {
public:
    explicit LoadingWheel(QWidget *parent) : QWidget(parent)
    {
        // 80 ms per step: the brightest spoke goes round the twelve positions in 960 ms.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    // The timer runs only while the wheel is visible.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        // Minus 3 keeps the 3.5-wide round caps inside the widget; the 48×48 wheel gets radius 21.
        const double radius = qMin(width(), height()) / 2.0 - 3;
        for (int k = 0; k < 12; ++k) {
            // Age 0 is the spoke at m_step, alpha 1; the spoke 11 steps behind gets 1 − 11/13 ≈
            // 0.15.
            const int age = (m_step - k + 12) % 12;
            QColor colour(70, 130, 210);
            colour.setAlphaF(1.0 - age / 13.0);
            painter.setPen(QPen(colour, 3.5, Qt::SolidLine, Qt::RoundCap));
            painter.save();
            // Spoke k points k×30° clockwise from the top.
            painter.rotate(k * 30.0);
            painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius));
            painter.restore();
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

void setBackground(QWidget &widget, const QColor &colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    // Without auto-fill the palette's Window colour is not painted behind the widget.
    widget.setAutoFillBackground(true);
}

} // namespace

ResourceViewer::ResourceViewer(const Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_context(context)
{
    setObjectName(QStringLiteral("资源演示窗口"));
    setWindowTitle(QStringLiteral("资源演示"));
    // A player from the context is shared and not owned; otherwise the viewer makes its own, freed
    // with it.
    if (m_context.videoPlayer) {
        m_player = m_context.videoPlayer;
    } else {
        m_ownPlayer = std::make_unique<media::MediaPlayer>();
        m_player = m_ownPlayer.get();
    }
    // Children below are placed for the design size; the screen geometry is applied after them.
    resize(DesignWidth, DesignHeight);

    m_board = new QWidget(this);
    m_board->setObjectName(QStringLiteral("画板1"));
    m_board->setGeometry(320, 128, 240, 56);
    setBackground(*m_board, QColor(250, 250, 250));
    auto *notice = new QLabel(QStringLiteral("正在载入视频文件,请稍候..."), m_board);
    notice->setObjectName(QStringLiteral("标签1"));
    notice->setGeometry(71, 15, 152, 24);
    auto *wheel = new LoadingWheel(m_board);
    wheel->setObjectName(QStringLiteral("图片框2"));
    wheel->setGeometry(8, 4, 48, 48);

    m_animation = new FlashFrame(this);
    m_animation->setObjectName(QStringLiteral("超文本浏览框1"));
    m_animation->setGeometry(216, 24, 112, 88);
    m_animation->hide();

    m_picture = new PictureBox(this);
    m_picture->setObjectName(QStringLiteral("图片框1"));
    m_picture->setGeometry(16, 8, 160, 112);
    m_picture->setBorderStyle(0);
    m_picture->setBackgroundColor(ViewerGrey);
    m_picture->setDisplayMode(PictureBox::Centred);
    m_picture->hide();

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("状态条1"));
    m_status->setGeometry(0, 230, DesignWidth, 20);
    m_status->setSizeGripEnabled(false);
    setBackground(*m_status, palette().color(QPalette::Button));
    // The end button lies over the left end of the status bar; the path starts after it.
    auto *underButton = new QWidget(m_status);
    underButton->setFixedWidth(176);
    m_status->addWidget(underButton);
    m_statusPath = new QLabel(m_status);
    m_statusPath->setObjectName(QStringLiteral("状态条1第一栏"));
    m_statusPath->setTextFormat(Qt::PlainText);
    m_status->addWidget(m_statusPath);

    m_endButton = new CaptionButton(QStringLiteral("单击此处结束演示"), this);
    m_endButton->setObjectName(QStringLiteral("超级按钮1"));
    m_endButton->setGeometry(1, 208, 170, 16);
    m_endButton->setTextColor(QColor(30, 60, 140));
    connect(m_endButton, &QAbstractButton::clicked, this, &QDialog::close);

    // Created: cover the screen, then set the window up for the kind.
    const QSize screen = m_context.screen.isValid() ? m_context.screen : size();
    setGeometry(0, 0, screen.width(), screen.height());
    m_status->setGeometry(0, height() - 20, width(), 20);
    m_endButton->move(2, height() - 16);
    m_endButton->raise();
    m_statusPath->setFixedWidth(qMax(0, screen.width() - 438));
    m_statusPath->setText(m_context.path);

    // The kind text picks the set-up; any other kind leaves an empty window with only the status
    // bar and end button.
    if (m_context.kind == QStringLiteral("视频")) {
        setBackground(*this, Qt::black);
        m_board->move((width() - m_board->width()) / 2, (height() - m_board->height()) / 2);
        m_board->show();
    } else if (m_context.kind == QStringLiteral("图片")) {
        setBackground(*this, ViewerGrey);
        m_board->hide();
        showPicture();
    } else if (m_context.kind == QStringLiteral("动画")) {
        setBackground(*this, ViewerGrey);
        m_board->hide();
        showAnimation();
    } else {
        m_board->hide();
    }
}

ResourceViewer::~ResourceViewer()
{
    // Only a video that was actually started is stopped and closed, even when the player belongs
    // to the context.
    if (m_context.kind == QStringLiteral("视频") && m_videoStarted) {
        m_player->Stop();
        m_player->Close();
    }
    if (m_animation)
        m_animation->loadEmpty();
}

int ResourceViewer::open(const Context &context, ui::ModalRunner *runner, QWidget *parent)
{
    // The viewer lives on the stack, so it is destroyed, stopping its video, as soon as the modal
    // run returns.
    ResourceViewer viewer(context, parent);
    if (runner)
        return runner->run(viewer);
    return viewer.exec();
}

void ResourceViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_videoQueued keeps a second show from queuing another start.
    if (m_context.kind == QStringLiteral("视频") && !m_videoStarted && !m_videoQueued) {
        // Open after the window has been drawn, so the loading board shows while the file loads.
        m_videoQueued = true;
        QTimer::singleShot(0, this, &ResourceViewer::startVideo);
    }
}

void ResourceViewer::startVideo()
{
    if (m_videoStarted || m_context.kind != QStringLiteral("视频"))
        return;
    // Set before opening, so a repeated call returns at the top.
    m_videoStarted = true;
    m_board->raise();
    // repaint paints at once, unlike update, so the board is on screen before the player starts
    // opening the file.
    m_board->repaint();
    // A video that cannot be opened leaves the black window; no message.
    m_player->Open(m_context.path, this);
    m_player->Play();
    // The video fills the window above the status bar.
    m_player->FitWindow(width(), height() - 21);
    m_board->hide();
    // Raised again so the end button stays above the other children.
    m_endButton->raise();
}

void ResourceViewer::showPicture()
{
    // The box covers the window except the status bar; its mode is centred, so smaller pictures
    // sit in the middle.
    m_picture->setGeometry(0, 0, width(), height() - 20);
    m_picture->show();
    const std::optional<QByteArray> read =
        platform::readRegularFile(m_context.path, platform::FileKind::Picture);
    if (!read)
        return; // an unreadable file shows an empty picture box
    const QByteArray &bytes = *read;
    // A picture larger than the screen is shown whole, scaled down with its proportions kept.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    const QSize box = m_picture->size();
    // Example: a 3000×2000 picture in a 1280×780 box is scaled by 0.39 to 1170×780 and handed over
    // as PNG bytes, so it shows as a single still frame.
    if (natural.isValid() && (natural.width() > box.width() || natural.height() > box.height())) {
        const QImage image = QImage::fromData(bytes);
        if (!image.isNull()) {
            QByteArray scaled;
            QBuffer out(&scaled);
            out.open(QIODevice::WriteOnly);
            image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&out, "PNG");
            m_picture->setPictureData(scaled);
            return;
        }
    }
    // Pictures that fit keep their own bytes, so an animated one plays.
    m_picture->setAnimated(true);
    m_picture->setPictureData(bytes);
}

void ResourceViewer::showAnimation()
{
    m_animation->setGeometry(0, 0, width(), height() - 21);
    m_animation->show();
    const FlashFrame::Conversion conversion =
        FlashFrame::convert(platform::readRegularFile(m_context.path, platform::FileKind::Animation)
                                .value_or(QByteArray()));
    if (!conversion.error.isEmpty() || !conversion.data) {
        // A failure that gives no error text is recorded as "empty".
        m_animationError = conversion.error.isEmpty() ? QStringLiteral("empty") : conversion.error;
        m_animation->loadEmpty();
        // The message box appears only when the context gives a prompter; either way the frame is
        // left empty.
        if (m_context.prompter)
            m_context.prompter->message({QStringLiteral("不支持的动画格式！"),
                                         QStringLiteral("错误"), ui::Prompter::Icon::None,
                                         ui::Prompter::Buttons::Ok, this});
        return;
    }
    m_animation->loadMovie(conversion.data);
}

} // namespace velunar::widgets
