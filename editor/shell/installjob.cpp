/*
 * Records the editor's installation and writes its updater files on a worker thread. forThisEditor
 * collects paths and product identity on the calling thread. start copies those inputs into a new
 * QThread, so the running job never reads the object's members. run writes the shared install-info
 * entries, writes the carried updater and icon only until a written-out flag says both succeeded,
 * refreshes product, name and version in the updater info file, and then makes a desktop launcher.
 * The destructor joins the thread.
 */
#include "installjob.h"

#include "platform/desktoplauncher.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "session/editorstate.h"
#include "settings/inifile.h"
#include "settings/updatechannel.h"

#include <QThread>

namespace velunar::editor {

namespace info = settings::updaterinfo;

namespace {

// An empty image (the carried file missing from this build) is not a program: nothing is written.
bool writeCarriedFile(const QString &path, const QByteArray &bytes, bool executable)
{
    return !bytes.isEmpty() && platform::writeFileReplacing(path, bytes, executable);
}

} // namespace

InstallJob::Inputs InstallJob::Inputs::forThisEditor(const EditorState &state)
{
    Inputs inputs;
    inputs.programFolder = platform::programFolder();
    // A writable copy leaves editorFolder empty, so run uses the program folder for the launcher
    // target.
    if (!platform::isWritableCopy())
        inputs.editorFolder = platform::executableFolder();
    inputs.sharedInstallInfoFile = platform::sharedInstallInfoFile();
    inputs.productId = state.productId;
    inputs.version = state.version;
    inputs.createShortcut = [](const QString &linkName, const QString &target,
                               const QString &icon) {
        // The platform routine gets the link name, target and icon from the job. The remaining
        // arguments are fixed here.
        return platform::createDesktopShortcut(linkName, target, QString(), icon, true, 1,
                                               QString(), QString());
    };
    return inputs;
}

InstallJob::InstallJob(Inputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

InstallJob::~InstallJob()
{
    // Blocks with no time limit until a running job ends, then frees the thread.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void InstallJob::start()
{
    // A second call is ignored. The job runs at most once per object.
    if (m_thread)
        return;
    // The lambda captures a copy, so the worker never touches m_inputs while this object lives on
    // another thread.
    const Inputs inputs = m_inputs;
    m_thread = QThread::create([inputs] { run(inputs); });
    // Connected with this object as context, so finished() is emitted on this object's thread.
    connect(m_thread, &QThread::finished, this, &InstallJob::finished);
    m_thread->start();
}

bool InstallJob::wait(int timeoutMs)
{
    // True when no job was started or it ended within timeoutMs. False on timeout.
    return !m_thread || m_thread->wait(QDeadlineTimer(timeoutMs));
}

void InstallJob::run(const Inputs &in)
{
    const QString &id = in.productId;
    // Every start rewrites the product name under "cx" and the program folder under "lj" keyed by
    // the product id, so the last folder to run wins.
    settings::writeIniValue(in.sharedInstallInfoFile, QStringLiteral("cx"), QStringLiteral("name"),
                            id);
    settings::writeIniValue(in.sharedInstallInfoFile, QStringLiteral("lj"), id, in.programFolder);

    const QString pz = in.programFolder + QLatin1Char('/') + info::fileName;
    // The flag is keyed by product id. While it is not yes, both carried files are written again
    // on each start.
    if (settings::readIniValue(pz, info::writtenOutSection, id, QString()) != info::yes) {
        const QString suffix = platform::executableSuffix();
        const bool updaterWritten =
            writeCarriedFile(in.programFolder + QStringLiteral("/updrion") + suffix,
                             in.updaterProgram ? in.updaterProgram() : QByteArray(), true);
        const bool iconWritten = writeCarriedFile(in.programFolder + QStringLiteral("/logo.ico"),
                                                  in.icon ? in.icon() : QByteArray(), false);
        // "yes" promises both files are there; after a failed write the next start tries again.
        if (updaterWritten && iconWritten)
            settings::writeIniValue(pz, info::writtenOutSection, id, info::yes);
    }
    // Product, name and version are refreshed on every start, so a newer version replaces the
    // recorded one.
    settings::writeIniValue(pz, info::productSection, info::productKey, id);
    settings::writeIniValue(pz, info::nameSection, id, in.productName);
    settings::writeIniValue(pz, info::versionSection, id, in.version);

    // Hidden files here are those whose name starts with a dot; renaming pz.ini or the updater
    // would hide them from the updater and the editor as well, so both keep their names.

    const QString editorFolder = in.editorFolder.isEmpty() ? in.programFolder : in.editorFolder;
    // The launcher targets the editor's program file, named after the product, with the platform's
    // executable suffix.
    if (in.createShortcut)
        in.createShortcut(in.productName,
                          editorFolder + QLatin1Char('/') + in.productName +
                              platform::executableSuffix(),
                          in.programFolder + QStringLiteral("/logo.ico"));
}

} // namespace velunar::editor
