// Project files: load the bytes, save what was loaded, and load the saved form again: whatever a
// load accepts must save to a file that loads. (A second round may still differ: blanks around a
// text, kept from a CDATA section, are trimmed when the saved form is read.)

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
    if (!doc.save(fuzzsupport::scratchPath(QStringLiteral("saved.epm"))))
        std::abort();
    return 0;
}
