/*
 * Reads the primary screen's size in device pixels and changes the display mode with xrandr, only
 * on the xcb platform.
 */
#include "ui/qtscreen.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

namespace velunar::ui {

QSize QtScreen::size() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Device pixels: the resolution check compares with the display mode, not logical units.
    return screen->size() * screen->devicePixelRatio();
}

bool QtScreen::changeMode(const QSize &size)
{
    // Asking for the current size succeeds at once, without running xrandr.
    if (size == this->size())
        return true;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    const QString xrandr = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
    if (xrandr.isEmpty())
        return false;
    QProcess process;
    process.start(xrandr, {QStringLiteral("-s"),
                           QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    // After ten seconds without finishing, or on a crash or non-zero exit, the change counts as
    // failed.
    if (!process.waitForFinished(10000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace velunar::ui
