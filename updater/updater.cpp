/*
 * Runs one update as a chain of steps driven by signals: start reads the installed product from
 * the info file, fetches the latest version and notes and shows the confirmation window; confirm
 * checks the name, version and release key, fetches digest and signature, then downloads into a
 * partial file; onDownloadFinished checks hash and signature, replaces the program and ends. Every
 * failure goes through failAndEnd, and end does its work once, guarded by m_ended, stopping the
 * download, dismissing both windows and reporting code 0. The windows are created without a parent
 * and deleted by the Updater.
 */
#include "updater.h"

#include "confirmationwindow.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "progresstexts.h"
#include "progresswindow.h"
#include "settings/inifile.h"
#include "settings/releasesignature.h"
#include "settings/updatechannel.h"
#include "sha256digest.h"
#include "text/gbk.h"
#include "ui/prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velunar::updater {

namespace info = settings::updaterinfo;

namespace {

// Appended to every message passed to failAndEnd in this file.
const QString untouched = QStringLiteral("\n原程序未作改动。");

// Release notes are GBK text; a file saved as UTF-8 with its byte-order mark is read as such.
QString notesText(const QByteArray &body)
{
    // These three bytes are the UTF-8 byte-order mark; they are cut off before decoding.
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.mid(3));
    return text::fromGbk(body);
}

// A limit in milliseconds as the user reads it: whole minutes, or seconds.
QString durationText(int ms)
{
    // Examples: 120000 gives "2 分钟"; 90000 is not whole minutes and gives "90 秒"; 1500 gives "1.5
    // 秒".
    if (ms >= 60000 && ms % 60000 == 0)
        return QStringLiteral("%1 分钟").arg(ms / 60000);
    return QStringLiteral("%1 秒").arg(realText(roundedTo2Decimals(ms / 1000.0)));
}

QString sizeText(qint64 bytes)
{
    // Examples: 1572864 bytes gives "1.5 MB"; 2048 bytes gives "2 KB".
    if (bytes >= 1024 * 1024)
        return realText(roundedTo2Decimals(double(bytes) / (1024.0 * 1024.0))) +
               QStringLiteral(" MB");
    return realText(roundedTo2Decimals(double(bytes) / 1024.0)) + QStringLiteral(" KB");
}

// Why a fetch from the update host gave nothing usable, for the user.
QString fetchFailureText(const platform::HttpResponse &response, int inactivityMs, int totalMs)
{
    using platform::HttpFailure;
    switch (response.failure) {
    // The case for a response that recorded no failure but whose body could not be used.
    case HttpFailure::None:
        return QStringLiteral("服务器的回答无法识别");
    case HttpFailure::Address:
        return QStringLiteral("更新地址无效");
    case HttpFailure::Status:
        return QStringLiteral("服务器返回错误（HTTP %1）").arg(response.status);
    case HttpFailure::TooLarge:
        return QStringLiteral("服务器的回答过大");
    case HttpFailure::Stalled:
        return QStringLiteral("服务器 %1没有回应").arg(durationText(inactivityMs));
    case HttpFailure::TimedOut:
        return QStringLiteral("服务器 %1内没有给出完整回答").arg(durationText(totalMs));
    case HttpFailure::Cancelled:
    // These leave the switch and get the general connection message below.
    case HttpFailure::Network:
    case HttpFailure::Write:
        break;
    }
    return QStringLiteral("无法连接更新服务器");
}

// The program name must name a file in the program folder, nothing else.
bool isBareFileName(const QString &name)
{
    // Example: "tool" passes, while "../tool" or "a/b" is refused, so programFile cannot point
    // outside programFolder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

Updater::Updater(UpdaterEnvironment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
}

Updater::~Updater()
{
    // A download still running is stopped before the object and its windows go away.
    if (m_download)
        m_download->stop();
    // The windows have no parent, so the Updater deletes them here.
    delete m_confirmation;
    delete m_progress;
}

ConfirmationWindow *Updater::confirmationWindow() const
{
    return m_confirmation;
}

ProgressWindow *Updater::progressWindow() const
{
    return m_progress;
}

QString Updater::updaterInfoFile() const
{
    return m_env.programFolder + QLatin1Char('/') + info::fileName;
}

QString Updater::programFile() const
{
    // The name read from the info file plus the platform's executable suffix, inside
    // programFolder.
    return m_env.programFolder + QLatin1Char('/') + m_programName + platform::executableSuffix();
}

QString Updater::partialFile() const
{
    // The download is written to this separate file, so the program itself is not touched until
    // the final rename.
    return programFile() + QStringLiteral(".download");
}

platform::HttpResponse Updater::fetch(const QUrl &url) const
{
    // Every small fetch shares one inactivity timeout, byte limit and total time limit;
    // fetchFailureText is given the same two times to report them.
    return platform::httpGet(url, m_env.fetchTimeoutMs, {}, platform::limits::fetchMaxBytes,
                             m_env.fetchTotalMs);
}

void Updater::start()
{
    m_confirmation = new ConfirmationWindow;
    connect(m_confirmation, &ConfirmationWindow::confirmed, this, &Updater::confirm);
    connect(m_confirmation, &ConfirmationWindow::cancelled, this, &Updater::cancel);

    const QString pz = updaterInfoFile();
    // The product id read here is then the key for the program name and the installed version in
    // their own sections.
    m_productId = settings::readIniValue(pz, info::productSection, info::productKey, QString());
    m_confirmation->setProductId(m_productId);
    m_programName = settings::readIniValue(pz, info::nameSection, m_productId, QString());
    m_confirmation->setProgramName(m_programName);
    m_confirmation->setInstalledVersion(
        settings::readIniValue(pz, info::versionSection, m_productId, QString()));
    // The window is up while the update host is asked, so a slow host never leaves the user
    // with nothing on the screen.
    m_confirmation->setReleaseNotes(QStringLiteral("正在取得最新版本信息……"));
    m_confirmation->show();

    const platform::HttpResponse version =
        fetch(settings::versionFileUrl(m_env.updateBase, m_productId));
    // An error page or an empty answer is no version: the field stays empty.
    m_latestVersion = version.ok ? settings::versionTextOf(version.body).trimmed() : QString();
    m_confirmation->setLatestVersion(m_latestVersion);
    // Returning here leaves the window open without notes; m_versionProblem lets confirm repeat
    // the reason if the user confirms anyway.
    if (m_latestVersion.isEmpty()) {
        m_versionProblem = fetchFailureText(version, m_env.fetchTimeoutMs, m_env.fetchTotalMs);
        m_confirmation->setReleaseNotes(QStringLiteral("无法取得最新版本信息：") +
                                        m_versionProblem + QStringLiteral("。"));
        return;
    }
    const platform::HttpResponse notes =
        fetch(settings::releaseNotesUrl(m_env.updateBase, m_productId, m_latestVersion));
    // Notes that fail to load do not block the update; only the text in the notes box changes.
    m_confirmation->setReleaseNotes(
        notes.ok ? notesText(notes.body)
                 : QStringLiteral("无法取得更新说明：") +
                       fetchFailureText(notes, m_env.fetchTimeoutMs, m_env.fetchTotalMs) +
                       QStringLiteral("。"));
}

void Updater::cancel()
{
    // Cancel only calls end; no file is removed here.
    end();
}

void Updater::confirm()
{
    // A click arriving after the update has ended is ignored.
    if (m_ended)
        return;
    // These checks run before the progress window exists, so a failure here is reported while the
    // confirmation window is still up, and end then dismisses it.
    if (!isBareFileName(m_programName)) {
        failAndEnd(QStringLiteral("更新信息文件中没有可用的程序名，无法更新。") + untouched);
        return;
    }
    if (m_latestVersion.isEmpty()) {
        QString reason;
        if (!m_versionProblem.isEmpty())
            reason = QStringLiteral("（") + m_versionProblem + QStringLiteral("）");
        failAndEnd(QStringLiteral("无法取得最新版本信息%1，更新未进行。").arg(reason) + untouched);
        return;
    }
    // The key is parsed before anything is fetched, so a bad key stops the update without touching
    // the network.
    const std::optional<QByteArray> key = settings::parseReleaseKey(m_env.releaseKey.toLatin1());
    if (!key) {
        failAndEnd(QStringLiteral("设置中的更新公钥无效，无法验证新版本，更新未进行。") +
                   untouched);
        return;
    }
    m_releaseKey = *key;

    // The progress window is shown before the confirmation window is dismissed, so a window stays
    // on screen; closing it with the frame cancels.
    m_progress = new ProgressWindow;
    connect(m_progress, &ProgressWindow::closeRequested, this, &Updater::cancel);
    m_progress->showStatus(QStringLiteral("正在取得新版本的校验值和签名……"));
    m_progress->show();
    m_confirmation->dismiss();

    const platform::HttpResponse digestAnswer =
        fetch(settings::digestUrl(m_env.updateBase, m_productId, m_latestVersion));
    const std::optional<QByteArray> digest =
        digestAnswer.ok ? parseSha256Digest(digestAnswer.body) : std::nullopt;
    if (!digest) {
        failAndEnd(
            QStringLiteral("无法取得新版本的校验值（%1），更新未进行。")
                .arg(fetchFailureText(digestAnswer, m_env.fetchTimeoutMs, m_env.fetchTotalMs)) +
            untouched);
        return;
    }
    m_digest = *digest;
    // Without the maker's signature nothing is downloaded: an unsigned program is never used.
    const platform::HttpResponse signatureAnswer =
        fetch(settings::signatureUrl(m_env.updateBase, m_productId, m_latestVersion));
    const std::optional<QByteArray> signature =
        signatureAnswer.ok ? settings::parseReleaseSignature(signatureAnswer.body) : std::nullopt;
    if (!signature) {
        failAndEnd(
            QStringLiteral("无法取得新版本的签名（%1），更新未进行。")
                .arg(fetchFailureText(signatureAnswer, m_env.fetchTimeoutMs, m_env.fetchTotalMs)) +
            untouched);
        return;
    }
    m_signature = *signature;
    // The status line stays empty until the first timer refresh writes the speed.
    m_progress->showStatus(QString());

    // A file left by an interrupted run: go on with it, or start the download over.
    bool resume = false;
    // Yes keeps the file and asks the download to resume; No deletes it so the download starts
    // from zero.
    if (QFileInfo::exists(partialFile())) {
        const ui::Prompter::Answer answer = m_env.prompter->message(
            {QStringLiteral("文件已存在,继续下载吗?"), QString(), ui::Prompter::Icon::None,
             ui::Prompter::Buttons::YesNo, nullptr});
        resume = answer == ui::Prompter::Answer::Yes;
        if (!resume)
            QFile::remove(partialFile());
    }

    m_download = new platform::HttpDownload(this);
    // The limits are set before start so they apply to the whole transfer.
    m_download->setInactivityTimeout(m_env.downloadTimeoutMs);
    m_download->setTotalTimeout(m_env.downloadTotalMs);
    m_download->setMaxBytes(m_env.maxProgramBytes);
    connect(m_download, &platform::HttpDownload::totalSizeKnown, m_progress,
            &ProgressWindow::showTotalSize);
    connect(m_download, &platform::HttpDownload::finished, this, &Updater::onDownloadFinished);
    connect(m_download, &platform::HttpDownload::failed, this, &Updater::onDownloadFailed);
    m_progress->watch(m_download, m_env.refreshIntervalMs);
    // A start that fails at once takes the same path as a later failure, so downloadFailureText
    // reads the failure kind from m_download.
    if (!m_download->start(settings::programUrl(m_env.downloadBase, m_productId), partialFile(),
                           resume))
        onDownloadFailed(QString());
}

QString Updater::downloadFailureText() const
{
    using platform::HttpFailure;
    // Only the file name is shown here, while the Address case shows the full path.
    const QString kept = QStringLiteral("已下载的部分保留在 %1，下次更新时可以继续。")
                             .arg(QFileInfo(partialFile()).fileName());
    // Status, Stalled, TimedOut and the general cases add the note about the kept part; Address,
    // TooLarge and Write do not.
    switch (m_download->failure()) {
    case HttpFailure::Address:
        return QStringLiteral("无法开始下载（下载地址无效，或无法写入 %1）。").arg(partialFile());
    case HttpFailure::Status:
        return QStringLiteral("服务器返回错误（HTTP %1）。").arg(m_download->httpStatus()) + kept;
    case HttpFailure::TooLarge:
        return QStringLiteral("新程序超过大小上限 %1，已删除下载的部分。")
            .arg(sizeText(m_env.maxProgramBytes));
    case HttpFailure::Stalled:
        return QStringLiteral("服务器 %1没有回应。").arg(durationText(m_env.downloadTimeoutMs)) +
               kept;
    case HttpFailure::TimedOut:
        return QStringLiteral("下载未能在 %1内完成。").arg(durationText(m_env.downloadTotalMs)) +
               kept;
    case HttpFailure::Write:
        return QStringLiteral("无法写入文件（磁盘可能已满），已删除下载的部分。");
    case HttpFailure::None:
    case HttpFailure::Network:
    case HttpFailure::Cancelled:
        break;
    }
    return QStringLiteral("连接中断。") + kept;
}

void Updater::onDownloadFailed(const QString &)
{
    // A failure arriving after the update has ended is ignored, so at most one error message is
    // shown.
    if (m_ended)
        return;
    // The timer is stopped before the message so the window no longer refreshes from the failed
    // download.
    m_progress->refreshTimer()->stop();
    failAndEnd(QStringLiteral("下载失败：") + downloadFailureText() + untouched);
}

void Updater::onDownloadFinished()
{
    if (m_ended)
        return;
    m_progress->refreshTimer()->stop();
    const QString partial = partialFile();
    const std::optional<QByteArray> actual = sha256OfFile(partial);
    // A file that cannot be read counts as a mismatch, and the hash is checked before the
    // signature.
    if (!actual || *actual != m_digest) {
        // A wrong file is of no use for resuming either.
        QFile::remove(partial);
        failAndEnd(QStringLiteral("下载的文件未通过校验，已删除。") + untouched);
        return;
    }
    // The digest comes from the same host as the file; only the signature says who made it.
    const QByteArray statement = settings::releaseStatement(m_productId, m_latestVersion, *actual);
    if (!settings::verifyRelease(statement, m_signature, m_releaseKey)) {
        QFile::remove(partial);
        failAndEnd(QStringLiteral("下载的文件没有有效的发布签名，已删除。") + untouched);
        return;
    }
    // Owner read, write and execute, and read and execute for group and others, mode 0755, so the
    // renamed program can be run.
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther);
    // rename() replaces the old program in one step: there is always a runnable program file.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(programFile()).constData()) != 0) {
        // The partial file stays where it is, and errno supplies the system's reason.
        failAndEnd(
            QStringLiteral("无法替换原程序：%1").arg(QString::fromLocal8Bit(std::strerror(errno))) +
            untouched);
        return;
    }
    // The next editor start writes the updater and the icon out again.
    settings::writeIniValue(updaterInfoFile(), info::writtenOutSection, m_productId, info::no);

    // Success is reported before the program is started and the shortcut made; each of those runs
    // only when the environment supplies it.
    m_env.prompter->message({QStringLiteral("下载成功"), QString(), ui::Prompter::Icon::Information,
                             ui::Prompter::Buttons::Ok, nullptr});
    m_progress->clearAfterFinish();
    if (m_env.startProgram)
        m_env.startProgram(programFile(), {});
    if (m_env.createShortcut)
        m_env.createShortcut(m_programName, programFile(),
                             m_env.programFolder + QStringLiteral("/logo.ico"));
    end();
}

void Updater::failAndEnd(const QString &text)
{
    // Each error is shown with an error icon and a single OK button before the update ends.
    m_env.prompter->message({text, QStringLiteral("updrion"), ui::Prompter::Icon::Error,
                             ui::Prompter::Buttons::Ok, nullptr});
    end();
}

void Updater::end()
{
    // A second call returns at once, so a cancel, a failure and a finish cannot end the run twice.
    if (m_ended)
        return;
    m_ended = true;
    if (m_download)
        m_download->stop();
    // dismiss rather than close, so the windows do not send cancelled or closeRequested back into
    // cancel.
    if (m_progress)
        m_progress->dismiss();
    if (m_confirmation)
        m_confirmation->dismiss();
    // The code is always 0, for failures and cancels too; the exit callback runs only when one is
    // set.
    emit ended(0);
    if (m_env.exit)
        m_env.exit(0);
}

} // namespace velunar::updater
