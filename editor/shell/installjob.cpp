#include "installjob.h"

#include "editorstate.h"
#include "platform/paths.h"
#include "settings/inifile.h"
#include "settings/updatechannel.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#if __has_include("platform/desktoplauncher.h")
#include "platform/desktoplauncher.h"
#define VELUNAR_HAS_DESKTOP_LAUNCHER 1
#endif

namespace velunar::editor {

namespace info = settings::updaterinfo;

namespace {

// Through a temporary file and a rename, so a running updater is never overwritten in place and
// a failed write leaves the old file whole.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    if (!file.setPermissions(permissions))
        return false;
    return file.commit();
}

const QFile::Permissions programPermissions = QFile::ReadOwner | QFile::WriteOwner |
                                              QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions dataPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

InstallJob::Inputs InstallJob::Inputs::forThisEditor(const EditorState &state)
{
    Inputs inputs;
    inputs.programFolder = platform::programFolder();
    inputs.sharedInstallInfoFile = platform::sharedInstallInfoFile();
    inputs.productId = state.productId;
    inputs.version = state.version;
#ifdef VELUNAR_HAS_DESKTOP_LAUNCHER
    inputs.createShortcut = [](const QString &linkName, const QString &target,
                               const QString &icon) {
        return platform::createDesktopShortcut(linkName, target, QString(), icon, true, 1,
                                               QString(), QString());
    };
#endif
    return inputs;
}

InstallJob::InstallJob(Inputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs))
{
}

InstallJob::~InstallJob()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void InstallJob::start()
{
    if (m_thread)
        return;
    const Inputs inputs = m_inputs;
    m_thread = QThread::create([inputs] { run(inputs); });
    connect(m_thread, &QThread::finished, this, &InstallJob::finished);
    m_thread->start();
}

bool InstallJob::wait(int timeoutMs)
{
    return !m_thread || m_thread->wait(QDeadlineTimer(timeoutMs));
}

void InstallJob::run(const Inputs &in)
{
    const QString &id = in.productId;
    settings::writeIniValue(in.sharedInstallInfoFile, QStringLiteral("cx"), QStringLiteral("name"),
                            id);
    settings::writeIniValue(in.sharedInstallInfoFile, QStringLiteral("lj"), id, in.programFolder);

    const QString pz = in.programFolder + QLatin1Char('/') + info::fileName;
    if (settings::readIniValue(pz, info::writtenOutSection, id, QString()) != info::yes) {
        const QString suffix = platform::executableSuffix();
        const bool updaterWritten = writeWholeFile(
            in.programFolder + QStringLiteral("/updrion") + suffix,
            in.updaterProgram ? in.updaterProgram() : QByteArray(), programPermissions);
        const bool iconWritten =
            writeWholeFile(in.programFolder + QStringLiteral("/logo.ico"),
                           in.icon ? in.icon() : QByteArray(), dataPermissions);
        // "yes" promises both files are there; after a failed write the next start tries again.
        if (updaterWritten && iconWritten)
            settings::writeIniValue(pz, info::writtenOutSection, id, info::yes);
    }
    settings::writeIniValue(pz, info::productSection, info::productKey, id);
    settings::writeIniValue(pz, info::nameSection, id, in.productName);
    settings::writeIniValue(pz, info::versionSection, id, in.version);

    // Hidden files here are those whose name starts with a dot; renaming pz.ini or the updater
    // would hide them from the updater and the editor as well, so both keep their names.

    if (in.createShortcut)
        in.createShortcut(in.productName,
                          in.programFolder + QLatin1Char('/') + in.productName +
                              platform::executableSuffix(),
                          in.programFolder + QStringLiteral("/logo.ico"));
}

} // namespace velunar::editor
