/*
 * Keeps one record per page and music-box number in a map ordered by page, each with a media
 * player made on first use by the factory, or a plain MediaPlayer when none was given. A shown box
 * refills its record and may start at once, and a click toggles it. The music timer's tick replays
 * stopped boxes until their repeat count is reached and updates the icons. Leaving a page, or
 * stopAll, stops and closes the open devices. A non-empty status is taken to mean a device is
 * open.
 */
#include "playermusic.h"

#include "media/mediaplayer.h"
#include "text/textvalues.h"

#include <QRegularExpression>
#include <QWidget>

#include <cmath>

namespace velunar::player {

namespace {

const QString automaticPlay = QStringLiteral("自动播放");
const QString statusPlaying = QStringLiteral("playing");
const QString statusStopped = QStringLiteral("stopped");

} // namespace

PlayerMusic::PlayerMusic(PlayerFactory factory, Hooks hooks)
    : m_factory(std::move(factory)), m_hooks(std::move(hooks))
{
    if (!m_factory)
        m_factory = [] { return std::make_unique<media::MediaPlayer>(); };
}

PlayerMusic::~PlayerMusic() = default;

quint8 PlayerMusic::repeatCount(const QString &text)
{
    // The leading number of the text, as a lenient number reader takes it; no number is 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    // For " -3.9x" the match is " -3.9", which is trimmed and truncated to -3; fmod keeps -3, and
    // the cast makes it 253.
    const double value = std::trunc(match.captured(0).trimmed().toDouble());
    const double whole = std::fmod(value, 256.0); // keeps the sign; the cast below wraps it
    return quint8(qint64(whole));
}

PlayerMusic::Record &PlayerMusic::record(int page, int k)
{
    // operator[] adds an empty record on first sight; its player is made once and kept when
    // boxShown refills the record.
    Record &r = m_records[{page, k}];
    if (!r.player)
        r.player = m_factory();
    return r;
}

QString PlayerMusic::pathOf(const Record &record) const
{
    return m_hooks.filePath ? m_hooks.filePath(record.file) : record.file;
}

void PlayerMusic::show(int page, int currentPage, int k, Icon icon) const
{
    if (page == currentPage && m_hooks.showIcon)
        m_hooks.showIcon(k, icon);
}

void PlayerMusic::start(Record &r, QWidget *parent)
{
    // A device still open from an earlier visit of the page is released first, so the same
    // music never plays twice over itself and no device is left behind.
    if (!r.player->GetStatus().isEmpty()) {
        r.player->Stop();
        r.player->Close();
    }
    r.player->Open(pathOf(r), parent);
    r.player->Play();
}

void PlayerMusic::boxShown(int page, const Box &box)
{
    Record &r = record(page, box.number);
    r.file = box.file;
    r.playMode = box.playMode;
    r.repeat = repeatCount(box.repeatText);
    r.global = box.globalText == text::boolText(true);
    r.playsDone = 0;
    if (r.playMode != automaticPlay)
        return;
    start(r, m_hooks.window ? m_hooks.window() : nullptr);
    if (m_hooks.showIcon)
        m_hooks.showIcon(box.number, Icon::Playing);
    // The first play counts, so with a repeat of 3, tick replays twice: playsDone goes 1→2→3, then
    // the icon shows Stopped.
    r.playsDone = 1;
}

void PlayerMusic::clicked(int page, int k, const QString &file, QWidget *button)
{
    Record &r = record(page, k);
    // Only a playing box is stopped here; a box in any other state is restarted, and start closes
    // an open device first.
    if (r.player->GetStatus() == statusPlaying) {
        r.player->Stop();
        r.player->Close();
        if (m_hooks.showIcon)
            m_hooks.showIcon(k, Icon::Stopped);
        return;
    }
    r.file = file;
    start(r, button);
    if (m_hooks.showIcon)
        m_hooks.showIcon(k, Icon::Playing);
    r.playsDone = 1;
}

void PlayerMusic::leavePage(int page, bool forward)
{
    for (auto &[key, r] : m_records) {
        // Going forward skips global boxes, so their music carries on to the next page.
        if (key.first != page || (forward && r.global))
            continue;
        if (!r.player->GetStatus().isEmpty()) {
            r.player->Stop();
            r.player->Close();
        }
    }
}

void PlayerMusic::tick(int currentPage)
{
    for (auto &[key, r] : m_records) {
        const auto [page, k] = key;
        // Global boxes of earlier pages are still visited, because the map sorts by page first.
        if (page > currentPage)
            break; // records are ordered by page
        // A global box on an earlier page is replayed, but show draws its icon only when its page
        // is on screen.
        if (!r.global && page != currentPage)
            continue;
        const QString status = r.player->GetStatus();
        if (status == statusPlaying) {
            show(page, currentPage, k, Icon::Playing);
        } else if (status == statusStopped) {
            r.player->Close();
            // A repeat of 0 or 1 gives a single play.
            if (r.playsDone < r.repeat) {
                r.player->Open(pathOf(r), m_hooks.window ? m_hooks.window() : nullptr);
                r.player->Play();
                show(page, currentPage, k, Icon::Playing);
                ++r.playsDone;
            } else {
                show(page, currentPage, k, Icon::Stopped);
            }
        }
    }
}

void PlayerMusic::stopAll()
{
    for (auto &[key, r] : m_records) {
        if (!r.player->GetStatus().isEmpty()) {
            r.player->Stop();
            r.player->Close();
        }
    }
}

media::MediaPlayer *PlayerMusic::mediaPlayer(int page, int k) const
{
    // Unlike record, these lookups never add a record or make a player.
    const auto it = m_records.find({page, k});
    return it == m_records.end() ? nullptr : it->second.player.get();
}

int PlayerMusic::playsDone(int page, int k) const
{
    const auto it = m_records.find({page, k});
    return it == m_records.end() ? 0 : it->second.playsDone;
}

} // namespace velunar::player
