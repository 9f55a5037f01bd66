/*
 * Builds the About dialog with fixed geometry: two gradient stripes crossing near the top-left
 * corner, the program icon in that corner, the program name, the about text under a separator, and
 * a default button that accepts the dialog.
 */
#include "shell/aboutwindow.h"

#include "shell/makerinfo.h"
#include "shell/skin.h"
#include "widgets/dialogfit.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace velunar::editor {

// Plain text: fixed lines, then the results of makerName() and makerWebSite() joined by two
// spaces, then a closing line. It is shown in a plain-text label, so it is never read as markup.
QString aboutText()
{
    return QStringLiteral("关于我们\n\n版本信息：\n程序版本：v1.0\n出品日期：2013年4月1日\n\n") +
           makerName() + QStringLiteral("  ") + makerWebSite() +
           QStringLiteral("\n\n感谢每一位使用本软件并提出宝贵意见的老师！");
}

AboutWindow::AboutWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("关于窗口"));
    setWindowTitle(QStringLiteral("关于..."));
    // Removes the title-bar help button that Windows dialogs show by default.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(488, 362);
    // The 488 by 362 size is set first, and fitClientHeight is then called with 330.
    widgets::fitClientHeight(*this, 330);
    // Gradients for the dialog background and the button states; each rule is selected by widget
    // type.
    setStyleSheet(QStringLiteral(
        "QDialog { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfdff,"
        " stop:1 #e3ecf7); }"
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
        " stop:1 #dbe6f4); border: 1px solid #7d9cc8; border-radius: 3px; color: #1d3357; }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f9ff,"
        " stop:1 #c7dcf7); border-color: #4f7fc0; }"
        "QPushButton:pressed { background: #b7cfee; }"
        "QPushButton:focus { border-color: #2a5caa; }"));

    // The two stripes cross behind the icon like a page corner.
    auto *horizontal = new QLabel(this);
    horizontal->setObjectName(QStringLiteral("标签13"));
    // 508 pixels wide, more than the dialog, so the stripe runs to the right edge.
    horizontal->setGeometry(0, 73, 508, 6);
    horizontal->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2a5caa, stop:1 #9fc0ea);"));
    auto *vertical = new QLabel(this);
    vertical->setObjectName(QStringLiteral("标签15"));
    // Crosses the horizontal stripe at x 75 and y 73, just right of and below the 42-pixel icon at
    // 15, 13.
    vertical->setGeometry(75, 0, 6, 342);
    vertical->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2a62c, stop:1 #fbe0b0);"));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("图片框4"));
    icon->setGeometry(15, 13, 42, 42);
    // The pixmap is requested at the label's own 42-pixel size.
    icon->setPixmap(skin::programIcon(42));

    auto *name = new QLabel(QStringLiteral("Velunar"), this);
    name->setObjectName(QStringLiteral("标签11"));
    name->setGeometry(177, 19, 210, 36);
    name->setAlignment(Qt::AlignCenter);
    QFont nameFont = name->font();
    nameFont.setPixelSize(26);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: #1f4f97;"));

    auto *text = new QLabel(aboutText(), this);
    text->setObjectName(QStringLiteral("标签14"));
    text->setGeometry(99, 104, 374, 152);
    // Plain text format, so the message's characters are shown as they are and line breaks come
    // from its newlines.
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text can be selected and copied with the mouse but not edited.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont textFont = text->font();
    textFont.setPixelSize(11);
    text->setFont(textFont);
    text->setStyleSheet(QStringLiteral("color: #1d3357;"));

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("外形框6"));
    line->setGeometry(95, 268, 382, 2);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *ok = new QPushButton(QStringLiteral("确 定(&Y)"), this);
    ok->setObjectName(QStringLiteral("确定按钮"));
    ok->setGeometry(237, 289, 85, 25);
    // As the default button, Enter accepts the dialog; the focus call below also lets Space press
    // it at once.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

} // namespace velunar::editor
