/*
 * Keeps one record per video box of the page on screen, keyed by box number, each owning a media
 * player from the factory and watching its board through a QPointer. boxShown fills the record and
 * starts automatic boxes, clicked toggles a box, and tick, driven by the window's media timer,
 * replays stopped videos until their count is reached. start and stop pair Open and Play with Stop
 * and Close and swap the board's placeholder.
 */
#include "playervideo.h"

#include "media/mediaplayer.h"
#include "playermusic.h"
#include "widgets/videoboard.h"

namespace velunar::player {

namespace {

const QString automaticPlay = QStringLiteral("自动播放");
const QString statusPlaying = QStringLiteral("playing");
const QString statusStopped = QStringLiteral("stopped");

} // namespace

PlayerVideo::PlayerVideo(PlayerFactory factory, std::function<QString(const QString &)> filePath)
    : m_factory(std::move(factory)), m_filePath(std::move(filePath))
{
    // Without a factory, real media players are made.
    if (!m_factory)
        m_factory = [] { return std::make_unique<media::MediaPlayer>(); };
}

PlayerVideo::~PlayerVideo()
{
    stopAll();
}

void PlayerVideo::boxShown(const Box &box, widgets::VideoBoard *board)
{
    // operator[] creates the record for a new number; a box shown again keeps its player.
    Record &r = m_boxes[box.number];
    if (!r.player)
        r.player = m_factory();
    r.file = box.file;
    r.playMode = box.playMode;
    // Counted as a music box's: the whole number modulo 256, 0 and 1 both play once.
    r.repeat = PlayerMusic::repeatCount(box.repeatText);
    r.playsDone = 0;
    r.board = board;
    if (r.playMode == automaticPlay)
        start(r);
}

void PlayerVideo::start(Record &r)
{
    // A board destroyed with its page turns the QPointer null, so nothing is opened.
    if (!r.board)
        return;
    // A non-empty status is taken as an open device, closed before reopening.
    if (!r.player->GetStatus().isEmpty())
        stop(r);
    const QString path = m_filePath ? m_filePath(r.file) : r.file;
    if (!r.player->Open(path, r.board))
        return;
    r.board->setPlaceholderShown(false);
    r.player->Play();
    // The picture keeps its proportions inside the board; bars show the board's colour.
    r.player->FitWindow(r.board->width(), r.board->height());
    // With repeat 3, tick restarts after the first and second stops; the third stop, with
    // playsDone 3, closes the device.
    ++r.playsDone;
}

void PlayerVideo::stop(Record &r)
{
    r.player->Stop();
    r.player->Close();
    if (r.board)
        r.board->setPlaceholderShown(true);
}

void PlayerVideo::clicked(int k)
{
    const auto it = m_boxes.find(k);
    if (it == m_boxes.end())
        return;
    Record &r = it->second;
    if (r.player->GetStatus() == statusPlaying) {
        stop(r);
        return;
    }
    // A click on a box not playing starts its count afresh.
    r.playsDone = 0;
    start(r);
}

void PlayerVideo::tick()
{
    for (auto &[k, r] : m_boxes) {
        // Only a stopped video is replayed or closed; any other status is left alone.
        if (r.player->GetStatus() != statusStopped)
            continue;
        if (r.playsDone < r.repeat) {
            start(r);
        } else {
            // Played out: the device goes, the board shows its placeholder again.
            stop(r);
        }
    }
}

void PlayerVideo::refit()
{
    for (auto &[k, r] : m_boxes) {
        if (r.board && r.player && !r.player->GetStatus().isEmpty())
            r.player->FitWindow(r.board->width(), r.board->height());
    }
}

void PlayerVideo::stopAll()
{
    for (auto &[k, r] : m_boxes) {
        if (r.player && !r.player->GetStatus().isEmpty())
            stop(r);
    }
    m_boxes.clear();
}

media::MediaPlayer *PlayerVideo::mediaPlayer(int k) const
{
    const auto it = m_boxes.find(k);
    return it == m_boxes.end() ? nullptr : it->second.player.get();
}

int PlayerVideo::playsDone(int k) const
{
    const auto it = m_boxes.find(k);
    return it == m_boxes.end() ? 0 : it->second.playsDone;
}

} // namespace velunar::player
