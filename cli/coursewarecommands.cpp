// Courseware commands: packed blocks on whole files, courseware executables and the carried
// player program.

#include "carried/carriedfiles.h"
#include "command.h"
#include "courseware/coursewareformat.h"
#include "courseware/coursewarereader.h"
#include "courseware/packedblock.h"
#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace velunar::cli {

namespace {

using namespace velunar::courseware;

// Prints the message with the program's prefix and returns exit code 1, so callers can write
// return failWith(...).
int failWith(const QString &text)
{
    printError(QStringLiteral("velunar-cli: %1").arg(text));
    return 1;
}

// Runs `write` into an AtomicFile, so a failure (a full disk included) never leaves a partial
// output file behind and an existing file stays as it was.
template <typename Write>
int writeOutput(const QString &path, Write write, std::optional<mode_t> mode = std::nullopt)
{
    platform::AtomicFile out(path);
    // The permissions are set before the file is opened, so a committed file appears with them
    // already in place.
    if (mode)
        out.setPermissions(*mode);
    if (!out.open())
        return failWith(out.errorString());
    QString error;
    // A writer that returns false must fill in error. Cancelling discards what was written so far.
    if (!write(out, &error)) {
        out.cancel();
        return failWith(error);
    }
    // The commit can fail on its own, and it reports through errorString like open does.
    if (!out.commit())
        return failWith(out.errorString());
    return 0;
}

int packBlockCommand(const QStringList &args)
{
    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(args.at(0), in.errorString()));
    // The lambda holds in by reference. That is valid because writeOutput calls it before
    // returning. The whole input length, in.size(), is passed.
    return writeOutput(args.at(1), [&](QIODevice &out, QString *error) {
        return packBlock(in, in.size(), out, error);
    });
}

int unpackBlockCommand(const QStringList &args)
{
    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(args.at(0), in.errorString()));
    return writeOutput(args.at(1), [&](QIODevice &out, QString *error) {
        return unpackBlock(in, in.size(), out, error);
    });
}

// Returns the exit code to use when the courseware does not open, and nullopt when it opens.
// Callers return that code through an if-initialiser.
std::optional<int> openCourseware(CoursewareReader &reader, const QString &path)
{
    if (reader.open(path) != CoursewareReader::Status::Ok)
        return failWith(QStringLiteral("%1: %2").arg(path, reader.errorString()));
    return std::nullopt;
}

int infoCommand(const QStringList &args)
{
    CoursewareReader reader;
    if (const std::optional<int> failed = openCourseware(reader, args.at(0)))
        return *failed;
    const Configuration &c = reader.configuration();
    printLine(QStringLiteral("resolution: %1").arg(c.resolution));
    printLine(QStringLiteral("mode: %1").arg(c.mode));
    // project-bytes is the size of the project data held in the configuration.
    printLine(QStringLiteral("project-bytes: %1").arg(c.project.size()));
    printLine(QStringLiteral("archive-bytes: %1").arg(c.archiveSize));
    return 0;
}

int extractCommand(const QStringList &args)
{
    CoursewareReader reader;
    if (const std::optional<int> failed = openCourseware(reader, args.at(0)))
        return *failed;
    const QDir target(args.at(1));
    // mkpath also succeeds when the folder already exists, so extracting into an existing folder
    // is allowed.
    if (!QDir().mkpath(target.path()))
        return failWith(QStringLiteral("cannot create %1").arg(target.path()));
    QString error;
    // Because || short-circuits, resources are placed only after the project file was written.
    // Both steps report into the same error string.
    if (!reader.writeProject(target.filePath(QLatin1String(runProjectFileName)), &error) ||
        !reader.placeResources(target.filePath(QLatin1String(resourceFolderName)), &error))
        return failWith(error);
    return 0;
}

int playerProgramCommand(const QStringList &args)
{
    // Mode 0755 makes the written player program executable.
    return writeOutput(
        args.at(0),
        [](QIODevice &out, QString *error) {
            const QByteArray program = velunar::editor::carriedPlayerProgram();
            if (program.isEmpty()) {
                *error = QStringLiteral("the player program (lessonview.program) is missing beside "
                                        "velunar-cli or in ../lib/velunar");
                return false;
            }
            // A short write counts as a failure, so writeOutput cancels and the target stays as it
            // was.
            if (out.write(program) == program.size())
                return true;
            *error = QStringLiteral("cannot write the player program: %1").arg(out.errorString());
            return false;
        },
        0755);
}

// Each element registers its command while static objects are initialised, in the order listed.
// None sets needsGui, so all five run under a QCoreApplication.
const CommandRegistration registrations[] = {
    CommandRegistration(
        {QStringLiteral("pack-block"), QStringLiteral("IN OUT"), 2, 2, packBlockCommand}),
    CommandRegistration(
        {QStringLiteral("unpack-block"), QStringLiteral("IN OUT"), 2, 2, unpackBlockCommand}),
    CommandRegistration({QStringLiteral("info"), QStringLiteral("COURSEWARE"), 1, 1, infoCommand}),
    CommandRegistration(
        {QStringLiteral("extract"), QStringLiteral("COURSEWARE DIR"), 2, 2, extractCommand}),
    CommandRegistration(
        {QStringLiteral("player-program"), QStringLiteral("OUT"), 1, 1, playerProgramCommand}),
};

} // namespace

} // namespace velunar::cli
