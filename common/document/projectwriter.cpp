#include "projectwriter.h"

#include "element.h"
#include "text/gbk.h"

#include <QString>

namespace velunar::document {

namespace {

void newLine(QString &out, int level)
{
    out.append(u"\r\n");
    for (int i = 0; i < level; ++i)
        out.append(u'\t');
}

void writeElement(QString &out, const Element &e, int level)
{
    newLine(out, level);
    out.append(u'<');
    out.append(e.storedName());
    for (const Attribute &a : e.attributes()) {
        out.append(u' ');
        out.append(a.name);
        out.append(u"=\"");
        out.append(a.value);
        out.append(u'"');
    }
    if (e.storedText().isEmpty() && e.childCount() == 0) {
        out.append(u"/>");
        return;
    }
    out.append(u'>');
    out.append(e.storedText());
    if (e.childCount() > 0) {
        for (qsizetype i = 0; i < e.childCount(); ++i)
            writeElement(out, *e.child(i), level + 1);
        newLine(out, level);
    }
    out.append(u"</");
    out.append(e.storedName());
    out.append(u'>');
}

} // namespace

QByteArray ProjectWriter::write(const Element &root)
{
    QString out;
    out.append(u"<?xml version=\"1.0\" encoding=\"gb2312\"?>");
    writeElement(out, root, 0);
    return text::toGbk(out);
}

} // namespace velunar::document
