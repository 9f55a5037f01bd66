// velunar-cli commands over project files: check, roundtrip, get, children.

#include "command.h"

#include "document/projectdocument.h"

#include <algorithm>

namespace velunar::cli {

namespace {

using document::ProjectDocument;

// Loads file into doc, or prints the file name and the document's error string to standard error
// and returns false, so each command only has to return exit code 1.
bool loadOrReport(ProjectDocument &doc, const QString &file)
{
    if (doc.load(file))
        return true;
    printError(QStringLiteral("cannot load %1: %2").arg(file, doc.errorString()));
    return false;
}

int check(const QStringList &args)
{
    ProjectDocument doc;
    if (!loadOrReport(doc, args.at(0)))
        return 1;
    // Counts the children of the path "@1" whose names begin with the 页面 prefix; for example, two
    // such children beside three with other names print "pages: 2".
    const QStringList names = doc.childNames(QStringLiteral("@1"));
    const auto pages = std::count_if(names.begin(), names.end(), [](const QString &name) {
        return name.startsWith(QStringLiteral("页面"));
    });
    printLine(QStringLiteral("pages: %1").arg(pages));
    return 0;
}

int roundtrip(const QStringList &args)
{
    ProjectDocument doc;
    if (!loadOrReport(doc, args.at(0)))
        return 1;
    // The output is whatever the document writes when saving what it loaded, not a byte copy of
    // the input; a save failure exits 1 with the document's error string.
    if (!doc.save(args.at(1))) {
        printError(QStringLiteral("cannot save %1: %2").arg(args.at(1), doc.errorString()));
        return 1;
    }
    return 0;
}

int get(const QStringList &args)
{
    ProjectDocument doc;
    if (!loadOrReport(doc, args.at(0)))
        return 1;
    const QString &path = args.at(1);
    // With exactly FILE and PATH the element's text is printed; a third argument asks for that
    // attribute instead.
    if (args.size() == 2) {
        const std::optional<QString> text = doc.text(path);
        if (!text) {
            printError(QStringLiteral("no element at %1").arg(path));
            return 1;
        }
        printLine(*text);
        return 0;
    }
    const std::optional<QString> value = doc.attribute(path, args.at(2));
    if (!value) {
        // The child count at path decides the message: when the path has children, the missing
        // value is reported as an absent attribute, otherwise as an absent element.
        printError(doc.childCount(path)
                       ? QStringLiteral("no attribute %1 at %2").arg(args.at(2), path)
                       : QStringLiteral("no element at %1").arg(path));
        return 1;
    }
    printLine(*value);
    return 0;
}

int children(const QStringList &args)
{
    ProjectDocument doc;
    if (!loadOrReport(doc, args.at(0)))
        return 1;
    // A path with zero children is reported as no element with exit 1, rather than printing
    // nothing.
    if (!doc.childCount(args.at(1))) {
        printError(QStringLiteral("no element at %1").arg(args.at(1)));
        return 1;
    }
    for (const QString &name : doc.childNames(args.at(1)))
        printLine(name);
    return 0;
}

// main checks each command's minimum and maximum argument counts before calling it, so args.at(0)
// and args.at(1) are within range in these functions.
const CommandRegistration checkCommand({QStringLiteral("check"), QStringLiteral("FILE"), 1, 1,
                                        check});
const CommandRegistration roundtripCommand({QStringLiteral("roundtrip"), QStringLiteral("IN OUT"),
                                            2, 2, roundtrip});
const CommandRegistration getCommand({QStringLiteral("get"),
                                      QStringLiteral("FILE PATH [ATTRIBUTE]"), 2, 3, get});
const CommandRegistration childrenCommand({QStringLiteral("children"), QStringLiteral("FILE PATH"),
                                           2, 2, children});

} // namespace

} // namespace velunar::cli
