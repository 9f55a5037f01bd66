// Writes the seed files the fixtures do not hold as they are: packed blocks, courseware
// executables of the three modes (also the seeds of the player's start), and resource archives.
//   fuzz_makeseeds CORPUS_FOLDER PROJECT_FILE

#include "courseware/configurationblock.h"
#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/packedblock.h"
#include "courseware/resourcearchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace velunar::courseware;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_makeseeds CORPUS_FOLDER PROJECT_FILE\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const QByteArray project = readFile(QString::fromLocal8Bit(argv[2]));
    if (project.isEmpty())
        return 1;

    bool ok = true;
    ok &= writeFile(corpus.filePath("packedblock/empty"), packBlock({}));
    ok &= writeFile(corpus.filePath("packedblock/text"), packBlock("hello, packed world"));
    ok &= writeFile(corpus.filePath("packedblock/project"), packBlock(project));

    // A resource folder with a nested file, packed as an archive.
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("res");
    ok &= writeFile(folder + "/a.txt", "first resource");
    ok &= writeFile(folder + "/sub/b.bin", QByteArray(40, '\x01'));
    const QString archivePath = scratch.filePath("item.dat");
    ok &= writeResourceArchive(folder, archivePath);
    const QByteArray archive = readFile(archivePath);
    ok &= !archive.isEmpty();
    ok &= writeFile(corpus.filePath("resourcearchive/two-files.zip"), archive);

    const QByteArray marker = trailerMarker().toByteArray();
    const QByteArray player = QByteArray("\x7f"
                                         "ELF image ") +
                              marker + QByteArray("end") + 'Z' + marker + "trailer";
    for (const char *mode : {modeResourceFolder, modeResourceFile, modeSingleFile}) {
        Configuration c;
        c.resolution = QStringLiteral("800*600");
        c.mode = QString::fromLatin1(mode);
        c.project = project;
        const bool single = c.mode == QLatin1String(modeSingleFile);
        const QByteArray block = configurationBlock(c, single ? archive : QByteArray());
        const auto exe = coursewareExecutable(player, packBlock(block));
        ok &= exe.has_value();
        if (exe)
            ok &= writeFile(corpus.filePath("coursewareexecutable/mode" + c.mode), *exe);
        // The player's start takes the same files; mode "2" would need "item.dat" beside it.
        if (exe && c.mode != QLatin1String(modeResourceFile))
            ok &= writeFile(corpus.filePath("playerstart/mode" + c.mode), *exe);
    }
    return ok ? 0 : 1;
}
