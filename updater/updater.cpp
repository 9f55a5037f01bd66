#include "updater.h"

#include "confirmationwindow.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "progresswindow.h"
#include "settings/inifile.h"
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

const QString untouched = QStringLiteral("\n原程序未作改动。");

// Release notes are GBK text; a file saved as UTF-8 with its byte-order mark is read as such.
QString notesText(const QByteArray &body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.mid(3));
    return text::fromGbk(body);
}

// The program name must name a file in the program folder, nothing else.
bool isBareFileName(const QString &name)
{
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
    if (m_download)
        m_download->stop();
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
    return m_env.programFolder + QLatin1Char('/') + m_programName + platform::executableSuffix();
}

QString Updater::partialFile() const
{
    return programFile() + QStringLiteral(".download");
}

QByteArray Updater::fetch(const QUrl &url, bool *ok) const
{
    const platform::HttpResponse response = platform::httpGet(url, m_env.fetchTimeoutMs);
    *ok = response.ok;
    return response.ok ? response.body : QByteArray();
}

void Updater::start()
{
    m_confirmation = new ConfirmationWindow;
    connect(m_confirmation, &ConfirmationWindow::confirmed, this, &Updater::confirm);
    connect(m_confirmation, &ConfirmationWindow::cancelled, this, &Updater::cancel);

    const QString pz = updaterInfoFile();
    m_productId = settings::readIniValue(pz, info::productSection, info::productKey, QString());
    m_confirmation->setProductId(m_productId);
    m_programName = settings::readIniValue(pz, info::nameSection, m_productId, QString());
    m_confirmation->setProgramName(m_programName);

    bool ok = false;
    const QByteArray versionBody =
        fetch(settings::versionFileUrl(m_env.updateBase, m_productId), &ok);
    // An error page or an empty answer is no version: the field stays empty.
    m_latestVersion = settings::versionTextOf(versionBody).trimmed();
    m_confirmation->setLatestVersion(m_latestVersion);
    m_confirmation->setInstalledVersion(
        settings::readIniValue(pz, info::versionSection, m_productId, QString()));
    if (!m_latestVersion.isEmpty()) {
        const QByteArray notes =
            fetch(settings::releaseNotesUrl(m_env.updateBase, m_productId, m_latestVersion), &ok);
        m_confirmation->setReleaseNotes(notesText(notes));
    }
    m_confirmation->show();
}

void Updater::cancel()
{
    end();
}

void Updater::confirm()
{
    if (m_ended)
        return;
    if (!isBareFileName(m_programName)) {
        failAndEnd(QStringLiteral("更新信息文件中没有可用的程序名，无法更新。") + untouched);
        return;
    }
    if (m_latestVersion.isEmpty()) {
        failAndEnd(QStringLiteral("无法取得最新版本信息，更新未进行。") + untouched);
        return;
    }
    bool ok = false;
    const QByteArray digestText =
        fetch(settings::digestUrl(m_env.updateBase, m_productId, m_latestVersion), &ok);
    const std::optional<QByteArray> digest = ok ? parseSha256Digest(digestText) : std::nullopt;
    if (!digest) {
        failAndEnd(QStringLiteral("无法取得新版本的校验值，更新未进行。") + untouched);
        return;
    }
    m_digest = *digest;

    m_progress = new ProgressWindow;
    connect(m_progress, &ProgressWindow::closeRequested, this, &Updater::cancel);
    m_progress->show();
    m_confirmation->dismiss();

    // A file left by an interrupted run: go on with it, or start the download over.
    bool resume = false;
    if (QFileInfo::exists(partialFile())) {
        const ui::Prompter::Answer answer = m_env.prompter->message(
            {QStringLiteral("文件已存在,继续下载吗?"), QString(), ui::Prompter::Icon::None,
             ui::Prompter::Buttons::YesNo, nullptr});
        resume = answer == ui::Prompter::Answer::Yes;
        if (!resume)
            QFile::remove(partialFile());
    }

    m_download = new platform::HttpDownload(this);
    m_download->setInactivityTimeout(m_env.downloadTimeoutMs);
    connect(m_download, &platform::HttpDownload::totalSizeKnown, m_progress,
            &ProgressWindow::showTotalSize);
    connect(m_download, &platform::HttpDownload::finished, this, &Updater::onDownloadFinished);
    connect(m_download, &platform::HttpDownload::failed, this, &Updater::onDownloadFailed);
    m_progress->watch(m_download, m_env.refreshIntervalMs);
    if (!m_download->start(settings::programUrl(m_env.downloadBase, m_productId), partialFile(),
                           resume))
        onDownloadFailed(QStringLiteral("无法写入文件 %1").arg(partialFile()));
}

void Updater::onDownloadFailed(const QString &reason)
{
    if (m_ended)
        return;
    m_progress->refreshTimer()->stop();
    failAndEnd(QStringLiteral("下载失败：%1").arg(reason) + untouched);
}

void Updater::onDownloadFinished()
{
    if (m_ended)
        return;
    m_progress->refreshTimer()->stop();
    const QString partial = partialFile();
    const std::optional<QByteArray> actual = sha256OfFile(partial);
    if (!actual || *actual != m_digest) {
        // A wrong file is of no use for resuming either.
        QFile::remove(partial);
        failAndEnd(QStringLiteral("下载的文件未通过校验，已删除。") + untouched);
        return;
    }
    QFile::setPermissions(partial, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::ExeOther);
    // rename() replaces the old program in one step: there is always a runnable program file.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(programFile()).constData()) != 0) {
        failAndEnd(
            QStringLiteral("无法替换原程序：%1").arg(QString::fromLocal8Bit(std::strerror(errno))) +
            untouched);
        return;
    }
    // The next editor start writes the updater and the icon out again.
    settings::writeIniValue(updaterInfoFile(), info::writtenOutSection, m_productId, info::no);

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
    m_env.prompter->message({text, QStringLiteral("updrion"), ui::Prompter::Icon::Error,
                             ui::Prompter::Buttons::Ok, nullptr});
    end();
}

void Updater::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_download)
        m_download->stop();
    if (m_progress)
        m_progress->dismiss();
    if (m_confirmation)
        m_confirmation->dismiss();
    emit ended(0);
    if (m_env.exit)
        m_env.exit(0);
}

} // namespace velunar::updater
