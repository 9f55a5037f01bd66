#pragma once

// Shared by the player tests: a media command sender that plays nothing but keeps each device's
// mode, and a small project builder.

#include "document/projectdocument.h"
#include "media/mcisender.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace playertest {

// Answers the media commands like a device that never ends by itself: open makes a "stopped"
// device, play makes it "playing", stop "stopped", close removes it. finish() ends the play of
// every device of a file, as the end of the media would.
class FakeMci : public velunar::media::MciSender {
public:
    int send(const QString &command, QString *reply) override;
    // Starts of play per file name (the bare name of the opened path).
    int plays(const QString &fileName) const { return m_plays.value(fileName); }
    // The modes of the open devices of a file ("playing" / "stopped"); empty when none is open.
    QStringList modes(const QString &fileName) const;
    void finish(const QString &fileName);
    int openDevices() const { return int(m_devices.size()); }

    // Video: the natural size every device reports ("where … destination"), and the window
    // placements asked for ("put … window at x y w h" as "x y w h"), in order.
    QString naturalSize = QStringLiteral("0 0 0 0");
    QStringList placements;
    // The parent handle each open named ("parent N"), in order.
    QStringList parents;

private:
    struct Device {
        QString file;
        QString mode;
    };
    QHash<QString, Device> m_devices; // by alias
    QHash<QString, int> m_plays;
};

// A project built in memory: pages with a title text box, and components added to them.
class ProjectBuilder {
public:
    explicit ProjectBuilder(int pages, const QString &background = QStringLiteral("#背景1"));
    void addMusicBox(int page, int number, const QString &file, const QString &mode,
                     const QString &repeat, bool global);
    void addComponent(int page, const QString &name, const QString &text,
                      const QMap<QString, QString> &attributes = {});
    velunar::document::ProjectDocument &document() { return m_document; }
    bool save(const QString &path) const { return m_document.save(path); }

private:
    velunar::document::ProjectDocument m_document;
};

} // namespace playertest
