// Project files: load the bytes, save what was loaded, and load the saved form again. What a
// load accepts must survive a save unchanged, so a second round must give the same bytes.

#include "fuzzsupport.h"

#include "document/projectdocument.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::warmUpGbk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    velunar::document::ProjectDocument doc;
    if (!doc.loadFromBytes(fuzzsupport::bytes(data, size)))
        return 0;
    doc.childNames(QStringLiteral("@1"));
    const QByteArray saved = doc.toBytes();
    velunar::document::ProjectDocument again;
    if (!again.loadFromBytes(saved)) {
        std::fprintf(stderr, "saved form does not load: %s\n", qPrintable(again.errorString()));
        std::abort();
    }
    if (again.toBytes() != saved) {
        std::fprintf(stderr, "saved form changes on a second round\n");
        std::abort();
    }
    if (!doc.save(fuzzsupport::scratchPath(QStringLiteral("saved.epm"))))
        std::abort();
    return 0;
}
