// Courseware executables: open the file as the player does, then place the project and the
// resources into a scratch folder.

#include "fuzzsupport.h"

#include "courseware/coursewareexecutable.h"
#include "courseware/coursewarereader.h"

#include <QBuffer>

using namespace velunar::courseware;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::warmUpGbk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(fuzzsupport::bytes(data, size));
    buffer.open(QIODevice::ReadOnly);
    locateConfiguration(buffer);

    const QString path =
        fuzzsupport::writeScratchFile(QStringLiteral("courseware.exe"), data, size);
    CoursewareReader reader;
    if (reader.open(path) != CoursewareReader::Status::Ok)
        return 0;
    reader.writeProject(fuzzsupport::scratchPath(QStringLiteral("project.epm")));
    reader.placeResources(fuzzsupport::emptyScratchFolder(QStringLiteral("resources")));
    return 0;
}
