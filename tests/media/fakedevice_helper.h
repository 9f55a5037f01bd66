#pragma once

#include "media/mcisender.h"

#include <QHash>
#include <QStringList>

// A media command sender that plays nothing: it keeps the state of each opened alias as the
// interpreter would ("playing" after play, "stopped" after stop or when the test ends the
// media), records every command, and answers "where" with a set natural size.
class FakeDevice : public velunar::media::MciSender {
public:
    int send(const QString &command, QString *reply) override;

    // Ends the media of every open alias as if it had played to its end.
    void finishAll();
    // The alias of the most recent successful open.
    QString lastAlias() const { return m_lastAlias; }
    QStringList commandsStartingWith(const QString &verb) const;
    int openDevices() const { return int(m_modes.size()); }

    QStringList commands;
    bool acceptOpen = true;
    QString naturalSize = QStringLiteral("0 0 0 0"); // "where … destination" reply

private:
    QHash<QString, QString> m_modes; // alias → mode
    QString m_lastAlias;
};
