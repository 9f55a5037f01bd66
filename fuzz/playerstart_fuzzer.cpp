// The player's start from a courseware executable: find the configuration, unpack it, place the
// project and the resources in a run folder under the private temporary folder, load the project
// and look up the resources it names. Afterwards nothing may be left in the temporary folder or
// beside the executable.

#include "fuzzsupport.h"

#include "courseware/coursewarereader.h"
#include "courseware/coursewarerun.h"
#include "document/projectdocument.h"
#include "platform/paths.h"
#include "text/textvalues.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace velunar;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// Reads every element text below a page, and looks each named file up as the player does: by
// its bare name inside the resource folder.
void visitPage(const document::ProjectDocument &project, const QString &pagePath,
               const QString &resourceFolder)
{
    project.text(pagePath);
    for (const QString &child : project.childNames(pagePath)) {
        const QString childPath = pagePath + QLatin1Char('/') + child;
        if (const std::optional<QString> text = project.text(childPath))
            QFileInfo::exists(resourceFolder + text::fileNameOfPath(*text));
        for (const QString &list : project.childNames(childPath))
            project.text(childPath + QLatin1Char('/') + list);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::warmUpGbk();
    // The run folders go into a temporary folder of the harness's own, checked after each input.
    const QString temp = fuzzsupport::emptyScratchFolder(QStringLiteral("tmp"));
    qputenv("TMPDIR", QFile::encodeName(temp));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = fuzzsupport::emptyScratchFolder(QStringLiteral("course"));
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("course/lesson"), data, size);
    {
        courseware::CoursewareReader reader;
        if (reader.open(path) != courseware::CoursewareReader::Status::Ok)
            return 0;
        courseware::CoursewareRun run;
        if (run.prepare(reader)) {
            document::ProjectDocument project;
            if (project.load(run.projectPath())) {
                for (const QString &page : project.childNames(QStringLiteral("@1")))
                    visitPage(project, QStringLiteral("@1/") + page, run.resourceFolder());
            }
        }
        run.cleanUp();
    }
    // Mode "1" works beside the executable and removes its project file again; the others work
    // in a run folder that goes with everything in it.
    const QStringList left = entriesOf(platform::privateTempFolder()) + entriesOf(folder);
    if (left != QStringList{QStringLiteral("lesson")}) {
        std::fprintf(stderr, "left behind: %s\n", qPrintable(left.join(QLatin1Char(' '))));
        std::abort();
    }
    return 0;
}
