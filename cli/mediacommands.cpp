/*
 * Implements media-info: one media file is opened with the media player, its device type and width
 * by height are printed, and with --play it starts playback and waits in a nested event loop until
 * the player leaves the playing state. The registration marks the command as needing the GUI side
 * of Qt, so main sets the offscreen platform before creating the application.
 */
#include "command.h"

#include "media/mediaplayer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace velunar::cli {

namespace {

// Polls the device the way the players do, until it stops; true when it did.
bool waitUntilStopped(media::MediaPlayer &player)
{
    QEventLoop loop;
    QTimer poll;
    bool stopped = false;
    // Every 100 ms tick reads the status; anything but "playing" ends the loop, and only "stopped"
    // counts as success, so any other end state returns false.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (player.GetStatus() != QLatin1String("playing")) {
            stopped = player.GetStatus() == QLatin1String("stopped");
            loop.quit();
        }
    });
    poll.start(100);
    loop.exec();
    return stopped;
}

int mediaInfo(const QStringList &args)
{
    QStringList files;
    bool play = false;
    // --play may come before or after the file; every other argument counts as a file, so zero or
    // two files give the usage line and exit 2.
    for (const QString &arg : args) {
        if (arg == QLatin1String("--play"))
            play = true;
        else
            files.append(arg);
    }
    if (files.size() != 1) {
        printError(QStringLiteral("usage: velunar-cli media-info FILE [--play]"));
        return 2;
    }

    media::MediaPlayer player;
    if (!player.Open(files.first(), nullptr)) {
        // Errors here go to standard output, alongside the status lines, not to standard error.
        printLine(QStringLiteral("error: cannot open"));
        return 1;
    }
    printLine(QStringLiteral("device: ") + player.openedType());
    printLine(QStringLiteral("size: %1x%2").arg(player.GetWidth()).arg(player.GetHeight()));
    int rc = 0;
    if (play) {
        if (!player.Play() || player.GetStatus() != QLatin1String("playing")) {
            printLine(QStringLiteral("error: cannot play"));
            rc = 1;
        } else {
            printLine(QStringLiteral("status: playing"));
            if (waitUntilStopped(player)) {
                printLine(QStringLiteral("status: stopped"));
            } else {
                printLine(QStringLiteral("error: playback failed"));
                rc = 1;
            }
        }
    }
    // Stop and Close run on every path after a successful open, including a failed play.
    player.Stop();
    player.Close();
    return rc;
}

const CommandRegistration registration({
    QStringLiteral("media-info"), QStringLiteral("FILE [--play]"), 1, 2, mediaInfo,
    true, // needs the GUI side of Qt for video decoding (offscreen platform)
});

} // namespace

} // namespace velunar::cli
