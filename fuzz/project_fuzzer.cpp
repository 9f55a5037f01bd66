// Project files: load the bytes, save what was loaded, and load the saved form again: whatever a
// load accepts must save to a file that loads. (A second round may still differ: blanks around a
// text, kept from a CDATA section, are trimmed when the saved form is read.) Any bytes at all
// decode and encode back to themselves, and a child found by name is the first of that name
// found by number.

#include "fuzzsupport.h"

#include "document/projectdocument.h"

#include <QHash>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::warmUpGbk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    if (velunar::text::toGbk(velunar::text::fromGbk(input)) != input) {
        std::fprintf(stderr, "bytes changed by decoding and encoding\n");
        std::abort();
    }
    velunar::document::ProjectDocument doc;
    if (!doc.loadFromBytes(input))
        return 0;
    const QStringList names = doc.childNames(QStringLiteral("@1"));
    QHash<QString, qsizetype> first; // each name's first position
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        first.insert(names.at(i), i);
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (it.key().startsWith(u'@'))
            continue; // "@n" selects by number
        const QString byName = QStringLiteral("@1/") + it.key();
        const QString byNumber = QStringLiteral("@1/@%1").arg(it.value() + 1);
        if (doc.text(byName) != doc.text(byNumber) ||
            doc.childCount(byName) != doc.childCount(byNumber)) {
            std::fprintf(stderr, "child %s by name is not its first by number\n",
                         qPrintable(it.key()));
            std::abort();
        }
    }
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
