/*
 * Runs the background-music command as a toggle over one media player: toggle asks for a file and
 * starts it, or stops what plays, and a 500 ms timer polls the player's status so the showPlaying
 * hook can report when playback has ended.
 */
#include "shell/musiccommand.h"
#include "ui/filefilter.h"

#include "media/mediaplayer.h"
#include "ui/prompter.h"

#include <QWidget>

namespace velunar::editor {

MusicCommand::MusicCommand(Hooks hooks, media::MediaPlayer *player, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks))
{
    // Without a player from the caller, the command owns one through m_ownPlayer.
    if (player) {
        m_player = player;
    } else {
        m_ownPlayer = std::make_unique<media::MediaPlayer>();
        m_player = m_ownPlayer.get();
    }
    m_timer.setObjectName(QStringLiteral("音乐状态时钟"));
    connect(&m_timer, &QTimer::timeout, this, &MusicCommand::timerTick);
}

MusicCommand::~MusicCommand()
{
    // The editor ends: the background music ends with it.
    m_timer.stop();
    // Only a player this command has opened is stopped and closed.
    if (m_used) {
        m_player->Stop();
        m_player->Close();
    }
}

void MusicCommand::toggle()
{
    if (m_player->GetStatus() != QLatin1String("playing")) {
        // Without a prompter, or when the dialog returns no file, nothing changes.
        if (!m_hooks.prompter)
            return;
        ui::Prompter::FileDialog dialog;
        dialog.title = QStringLiteral("请选择音频文件:");
        dialog.filter = ui::audioFileFilter();
        dialog.owner = m_hooks.owner;
        const QString file = m_hooks.prompter->openFile(dialog);
        if (file.isEmpty())
            return;
        setTimer(0);
        // A sound that has ended still holds its device: close it before opening the next.
        m_player->Stop();
        m_player->Close();
        // Marks the player for the destructor's stop and close.
        m_used = true;
        m_player->Open(file, m_hooks.owner);
        m_player->Play();
        if (m_hooks.showPlaying)
            m_hooks.showPlaying(true);
        setTimer(500);
        return;
    }
    setTimer(0);
    m_player->Stop();
    m_player->Close();
    if (m_hooks.showPlaying)
        m_hooks.showPlaying(false);
}

void MusicCommand::timerTick()
{
    if (m_player->GetStatus() == QLatin1String("playing"))
        return;
    // The device stays open until the next use of the command.
    setTimer(0);
    if (m_hooks.showPlaying)
        m_hooks.showPlaying(false);
}

void MusicCommand::setTimer(int ms)
{
    // Any zero or negative interval stops the timer, so timerInterval then reports 0.
    if (ms <= 0)
        m_timer.stop();
    else
        m_timer.start(ms);
}

} // namespace velunar::editor
