/*
 * Checks for a newer editor version in steps. start runs a worker thread that only performs the
 * HTTP fetch. The fetched signal carries the body across to this object's thread through a queued
 * connection. onFetched then compares versions and either finishes at once or waits before telling
 * the user or starting the updater. Each hook that is set replaces the default prompt, save
 * question, program start, exit or wait, so the flow can run without a real interface.
 */
#include "versioncheck.h"

#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "session/editorstate.h"
#include "settings/updatechannel.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>

namespace velunar::editor {

// The updater path is the program folder plus "/updrion" plus the platform's executable suffix.
// selfUpdate follows whether this copy is writable.
VersionCheck::Inputs VersionCheck::Inputs::forThisEditor(const EditorState &state)
{
    Inputs inputs;
    inputs.versionFileUrl =
        settings::versionFileUrl(settings::updateBaseAddress(), state.productId);
    inputs.runningVersion = state.version;
    inputs.updaterProgram =
        platform::programFolder() + QStringLiteral("/updrion") + platform::executableSuffix();
    inputs.selfUpdate = platform::isWritableCopy();
    return inputs;
}

VersionCheck::VersionCheck(QLabel *latestVersionLabel, Inputs inputs, Hooks hooks, QObject *parent)
    : QObject(parent), m_label(latestVersionLabel), m_inputs(std::move(inputs)),
      m_hooks(std::move(hooks))
{
    // Registering Outcome lets finished be delivered through queued connections as well.
    qRegisterMetaType<velunar::editor::VersionCheck::Outcome>();
    // Queued: the worker never touches the interface.
    connect(this, &VersionCheck::fetched, this, &VersionCheck::onFetched, Qt::QueuedConnection);
}

// Setting m_stopping makes the fetch's cancel callback return true and stops the worker from
// emitting. Waiting before the delete is required, because destroying a QThread that is still
// running aborts the program.
VersionCheck::~VersionCheck()
{
    if (m_thread) {
        m_stopping = true;
        m_thread->wait();
        delete m_thread;
    }
}

void VersionCheck::start()
{
    // m_thread is never reset, so a second start call does nothing and each object fetches at most
    // once.
    if (m_thread)
        return;
    const QUrl url = m_inputs.versionFileUrl;
    const int timeoutMs = m_inputs.fetchTimeoutMs;
    const int totalMs = m_inputs.fetchTotalMs;
    m_thread = QThread::create([this, url, timeoutMs, totalMs] {
        const platform::HttpResponse response = platform::httpGet(
            url, timeoutMs, [this] { return m_stopping.load(); }, platform::limits::fetchMaxBytes,
            totalMs);
        if (!m_stopping)
            emit fetched(response.body, response.ok);
    });
    m_thread->start();
}

void VersionCheck::onFetched(const QByteArray &body, bool ok)
{
    // Ignores deliveries that arrive after an outcome has already been reported.
    if (m_done)
        return;
    const QString latest = ok ? settings::versionTextOf(body) : QString();
    if (latest.isEmpty()) {
        finish(Outcome::NoVersion);
        return;
    }
    // The label shows the parsed version even when it matches the running one.
    if (m_label)
        m_label->setText(latest);
    // Byte for byte: a version followed by a line end is a different version.
    const qsizetype zero = body.indexOf('\0');
    if ((zero < 0 ? body : body.left(zero)) == m_inputs.runningVersion.toLatin1()) {
        finish(Outcome::UpToDate);
        return;
    }
    auto then = [this, latest] {
        if (m_inputs.selfUpdate)
            tellAndUpdate();
        else
            announce(latest);
    };
    // Both paths call the same continuation after waitBeforeTellingMs (2000 by default), so the
    // user is told only after that delay.
    if (m_hooks.wait)
        m_hooks.wait(m_inputs.waitBeforeTellingMs, then);
    else
        QTimer::singleShot(m_inputs.waitBeforeTellingMs, this, then);
}

void VersionCheck::tellAndUpdate()
{
    if (m_hooks.prompter)
        m_hooks.prompter->message({QStringLiteral("有新版本，请更新！"), QStringLiteral("更新提示"),
                                   ui::Prompter::Icon::None, ui::Prompter::Buttons::Ok, nullptr});
    // When the save hook returns false the editor must not end, so the updater is not started.
    if (m_hooks.saveChangesBeforeEnd && !m_hooks.saveChangesBeforeEnd()) {
        finish(Outcome::UpdateDeclined);
        return;
    }
    if (m_hooks.startProgram)
        m_hooks.startProgram(m_inputs.updaterProgram, {});
    else
        platform::startDetached(m_inputs.updaterProgram, {});
    // The editor ends even when the updater could not be started.
    finish(Outcome::UpdateStarted);
    if (m_hooks.endProcess)
        m_hooks.endProcess(0);
    else
        QCoreApplication::exit(0);
}

QString VersionCheck::packageUpdateText(const QString &latest)
{
    return QStringLiteral("有新版本%1，请用系统的软件包管理器更新 Velunar。").arg(latest);
}

void VersionCheck::announce(const QString &latest)
{
    if (m_hooks.prompter)
        m_hooks.prompter->message({packageUpdateText(latest), QStringLiteral("更新提示"),
                                   ui::Prompter::Icon::Information, ui::Prompter::Buttons::Ok,
                                   nullptr});
    finish(Outcome::UpdateAnnounced);
}

void VersionCheck::finish(Outcome outcome)
{
    m_done = true;
    emit finished(outcome);
}

} // namespace velunar::editor
