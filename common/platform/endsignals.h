#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace velunar::platform {

// Ends the event loop normally when the session asks the program to end (SIGTERM, SIGHUP,
// SIGINT), so the program's ordinary exit path runs: the player stops its music and removes
// its run's files as after the exit button, the editor removes its run folder. Live it around
// the event loop; when it goes, the handling that was there before (EndCleanup's) is back.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[3] = {};
    bool m_installed[3] = {};
};

} // namespace velunar::platform
