// INI files: read keys from the file as given, then write a key into it and read it back.

#include "fuzzsupport.h"

#include "settings/inifile.h"

#include <cstdio>

using namespace velunar::settings;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::warmUpGbk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("fuzz.ini"), data, size);
    const QString def = QStringLiteral("<none>");
    readIniValue(path, QStringLiteral("a"), QStringLiteral("b"), def);
    readIniValue(path, QStringLiteral("Setting"), QStringLiteral("Path"), def);
    // The first section name in the file, so reads also hit sections the input made.
    const QByteArray bytes = fuzzsupport::bytes(data, size);
    const qsizetype open = bytes.indexOf('['), close = bytes.indexOf(']', open + 1);
    QString section = QStringLiteral("s");
    if (open >= 0 && close > open)
        section = QString::fromLatin1(bytes.mid(open + 1, close - open - 1)).trimmed();
    readIniValue(path, section, QStringLiteral("k"), def);

    const QString value = QStringLiteral("v=1;x");
    if (writeIniValue(path, section, QStringLiteral("key"), value) &&
        readIniValue(path, section, QStringLiteral("key"), def) != value) {
        std::fprintf(stderr, "a written value does not read back\n");
        std::abort();
    }
    return 0;
}
