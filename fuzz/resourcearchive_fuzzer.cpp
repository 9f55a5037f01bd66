// Resource archives: unpack into an empty scratch folder; nothing may land outside it.

#include "fuzzsupport.h"

#include "courseware/resourcearchive.h"

#include <QDirIterator>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Entry names are GBK text: the tables are built before the first input is timed.
    fuzzsupport::warmUpGbk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archive = fuzzsupport::writeScratchFile(QStringLiteral("item.dat"), data, size);
    const QString target = fuzzsupport::emptyScratchFolder(QStringLiteral("unpacked/target"));
    velunar::courseware::unpackResourceArchive(archive, target);
    // The target's parent holds only the target: an entry that escaped would show up here.
    const QDir parent(fuzzsupport::scratchPath(QStringLiteral("unpacked")));
    if (parent.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) !=
        QStringList{QStringLiteral("target")}) {
        std::fprintf(stderr, "an entry was written outside the target folder\n");
        std::abort();
    }
    return 0;
}
