#pragma once

#include "updaterenvironment.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

namespace velunar::platform {
class HttpDownload;
struct HttpResponse;
} // namespace velunar::platform

namespace velunar::updater {

class ConfirmationWindow;
class ProgressWindow;

// One run of the updater. The confirmation window shows what pz.ini says is installed and what
// the update host offers; on confirmation the new program is downloaded beside the old one,
// checked against the SHA-256 digest the update host publishes for that version and against
// the release signature made with the maker's key (or the key the settings name), and only then
// renamed over the old program. Every way out ends through the environment's exit with code 0;
// anything short of a verified download leaves the old program as it was, and every failure is
// told to the user.
class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(UpdaterEnvironment environment, QObject *parent = nullptr);
    ~Updater() override;

    // Reads pz.ini, fetches the latest version and its notes, and shows the confirmation window.
    void start();

    void confirm();
    void cancel();

    QString programFile() const;
    // The download in progress is kept here until it is verified; an interrupted run leaves it
    // for the next run to resume. A download over the size cap, a failed write and a file that
    // fails its checks are removed.
    QString partialFile() const;
    QString updaterInfoFile() const;

    ConfirmationWindow *confirmationWindow() const;
    ProgressWindow *progressWindow() const;
    platform::HttpDownload *download() const { return m_download; }
    bool hasEnded() const { return m_ended; }

signals:
    void ended(int exitCode);

private:
    void onDownloadFinished();
    void onDownloadFailed(const QString &reason);
    void failAndEnd(const QString &text);
    void end();
    platform::HttpResponse fetch(const QUrl &url) const;
    QString downloadFailureText() const;

    UpdaterEnvironment m_env;
    QPointer<ConfirmationWindow> m_confirmation;
    QPointer<ProgressWindow> m_progress;
    platform::HttpDownload *m_download = nullptr;
    QString m_productId;
    QString m_programName;
    QString m_latestVersion;
    QString m_versionProblem; // why no latest version is known, for the user
    QByteArray m_digest;
    QByteArray m_signature;
    QByteArray m_releaseKey;
    bool m_ended = false;
};

} // namespace velunar::updater
