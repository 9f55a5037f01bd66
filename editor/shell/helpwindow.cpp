/*
 * Builds the user-guide dialog at fixed pixel positions. It holds a read-only text view filled
 * with the guide, an OK button that accepts, and a site button that passes the maker's site
 * address to the callback given at construction. The stylesheet sets the gradient look for the
 * dialog, the text view and both buttons.
 */
#include "shell/helpwindow.h"

#include "shell/makerinfo.h"
#include "shell/userguide.h"
#include "widgets/dialogfit.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace velunar::editor {

HelpWindow::HelpWindow(std::function<void(const QString &)> openWebSite, QWidget *parent)
    : QDialog(parent), m_openWebSite(std::move(openWebSite))
{
    setObjectName(QStringLiteral("帮助窗口"));
    setWindowTitle(QStringLiteral("使用帮助"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The size and the child geometries below are absolute pixels. Moving one widget may mean
    // moving the others.
    resize(636, 472);
    widgets::fitClientHeight(*this, 440);
    setStyleSheet(QStringLiteral(
        "QDialog { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f8fd,"
        " stop:1 #dfe8f4); }"
        "QPlainTextEdit { background: white; border: 1px solid #9fb6d6; color: #1d3357;"
        " selection-background-color: #bcd5f5; selection-color: #0f2a55; }"
        "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
        " stop:1 #dbe6f4); border: 1px solid #7d9cc8; border-radius: 3px; color: #1d3357; }"
        "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f9ff,"
        " stop:1 #c7dcf7); border-color: #4f7fc0; }"
        "QPushButton:pressed { background: #b7cfee; }"
        "QPushButton:focus { border-color: #2a5caa; }"));

    auto *guide = new QPlainTextEdit(this);
    guide->setObjectName(QStringLiteral("编辑框1"));
    guide->setGeometry(13, 15, 609, 370);
    // Read-only, but selection still works, so text can be copied from the guide.
    guide->setReadOnly(true);
    guide->setPlainText(userGuideText());
    QFont font = guide->font();
    font.setPixelSize(13);
    guide->setFont(font);

    auto *ok = new QPushButton(QStringLiteral("确 定(&Y)"), this);
    ok->setObjectName(QStringLiteral("确定按钮"));
    ok->setGeometry(275, 402, 85, 25);
    // As the default button, OK is what Enter triggers, so Enter closes the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *site = new QPushButton(QStringLiteral("官网"), this);
    site->setObjectName(QStringLiteral("官网"));
    site->setGeometry(528, 400, 85, 25);
    connect(site, &QPushButton::clicked, this, [this] {
        // With no callback given, the site button does nothing.
        if (m_openWebSite)
            m_openWebSite(makerWebSite());
    });
    // Focus is set last, after every child exists, so it lands on OK rather than on the text view.
    ok->setFocus();
}

} // namespace velunar::editor
