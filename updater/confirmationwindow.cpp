/*
 * Builds a fixed-size form of labels, a read-only notes box and two buttons, and turns button
 * clicks and window closing into the confirmed and cancelled signals. The setters fill the labels
 * from outside, and the three getters read the same labels back. dismiss and closeEvent share
 * m_dismissed, so cancelled is sent at most once and never after a close made through dismiss.
 */
#include "confirmationwindow.h"

#include "widgets/placecontrol.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velunar::updater {

using widgets::placeControl;

// Every control is a child of this window, so they are deleted with it; placeControl hands back
// the control it was given, which lets the fields keep typed pointers.
ConfirmationWindow::ConfirmationWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("updrion"));
    setFixedSize(380, 300);

    placeControl(new QGroupBox(QStringLiteral("更新程序"), this), u"分组框1", 7, 0, 360, 232);
    placeControl(new QLabel(QStringLiteral("程序英文名："), this), u"标签2", 11, 12, 69, 16);
    m_productId = placeControl(new QLabel(this), u"程序名", 83, 12, 117, 15);
    placeControl(new QLabel(QStringLiteral("程序中文名："), this), u"标签1", 11, 39, 69, 16);
    m_programName = placeControl(new QLabel(this), u"程序名称", 83, 39, 117, 15);
    placeControl(new QLabel(QStringLiteral("当前版本："), this), u"标签4", 219, 16, 56, 16);
    m_installedVersion = placeControl(new QLabel(this), u"当前版本", 284, 16, 80, 16);
    placeControl(new QLabel(QStringLiteral("官方版本："), this), u"标签3", 219, 32, 56, 16);
    m_latestVersion = placeControl(new QLabel(this), u"最新版本", 284, 32, 78, 16);
    placeControl(new QLabel(QStringLiteral("更新"), this), u"标签5", 162, 62, 49, 16);
    m_notes = placeControl(new QPlainTextEdit(this), u"编辑框1", 14, 75, 345, 149);
    // Read-only, so the release notes can be scrolled and read but not edited.
    m_notes->setReadOnly(true);
    auto *warning =
        placeControl(new QLabel(QStringLiteral("注意！\n您确定之后原来的版本将立即删除。"), this),
                     u"标签6", 92, 233, 96, 40);
    warning->setWordWrap(true);
    auto *confirm =
        placeControl(new QPushButton(QStringLiteral("确定更新"), this), u"按钮1", 8, 240, 72, 32);
    auto *cancel =
        placeControl(new QPushButton(QStringLiteral("取消更新"), this), u"按钮2", 280, 240, 72, 32);
    // Neither button closes the window itself; the receiver of each signal decides whether to call
    // dismiss.
    connect(confirm, &QPushButton::clicked, this, &ConfirmationWindow::confirmed);
    connect(cancel, &QPushButton::clicked, this, &ConfirmationWindow::cancelled);
}

void ConfirmationWindow::setProductId(const QString &text)
{
    m_productId->setText(text);
}

void ConfirmationWindow::setProgramName(const QString &text)
{
    m_programName->setText(text);
}

void ConfirmationWindow::setLatestVersion(const QString &text)
{
    m_latestVersion->setText(text);
}

void ConfirmationWindow::setInstalledVersion(const QString &text)
{
    m_installedVersion->setText(text);
}

void ConfirmationWindow::setReleaseNotes(const QString &text)
{
    m_notes->setPlainText(text);
}

// Returns whatever the last setProductId call put into the label.
QString ConfirmationWindow::productId() const
{
    return m_productId->text();
}

QString ConfirmationWindow::programName() const
{
    return m_programName->text();
}

QString ConfirmationWindow::latestVersion() const
{
    return m_latestVersion->text();
}

void ConfirmationWindow::dismiss()
{
    // The flag is set before close, so the closeEvent that close triggers sees it and sends
    // nothing.
    m_dismissed = true;
    close();
}

void ConfirmationWindow::closeEvent(QCloseEvent *event)
{
    // The close is always accepted; only the first close not made through dismiss reports
    // cancelled, so a later frame close sends nothing more.
    event->accept();
    if (!m_dismissed) {
        m_dismissed = true;
        emit cancelled();
    }
}

} // namespace velunar::updater
