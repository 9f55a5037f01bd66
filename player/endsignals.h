#pragma once

#include <QObject>

class QSocketNotifier;

namespace velunar::player {

// Ends the event loop normally when the session asks the player to end (SIGTERM, SIGHUP,
// SIGINT), so the window stops its music and the run's files are removed as after the exit
// button.
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace velunar::player
