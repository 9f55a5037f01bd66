/*
 * Builds a SCORM 1.2 imsmanifest.xml in memory with QXmlStreamWriter. The manifest root declares
 * the IMS, ADL and XSI namespaces and holds a fixed metadata block. It has one organization ORG-1,
 * whose single item ITEM-1 points to resource RES-1, and that resource is an SCO launched from
 * index.html with one file element per caller path. write calls href once for each path, in the
 * list's order.
 */
#include "webexport/scormmanifest.h"

#include <QUrl>
#include <QXmlStreamWriter>

namespace velunar::webexport {

// Percent-encodes every byte outside the URI unreserved set except "/", so folder separators
// survive: "media/my clip.mp4" becomes "media/my%20clip.mp4". Non-ASCII text is encoded as its
// UTF-8 bytes in %XX form, so the Latin-1 conversion loses nothing.
QString ScormManifest::href(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

QByteArray ScormManifest::write(const QString &identifier, const QString &title,
                                const QStringList &files)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("manifest"));
    xml.writeAttribute(QStringLiteral("identifier"), identifier);
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // The namespaces are declared while the manifest start tag is still open, so the adlcp and xsi
    // prefixes used in later attribute names are bound on this element.
    xml.writeDefaultNamespace(QStringLiteral("http://www.imsproject.org/xsd/imscp_rootv1p1p2"));
    xml.writeNamespace(QStringLiteral("http://www.adlnet.org/xsd/adlcp_rootv1p2"),
                       QStringLiteral("adlcp"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("xsi"));
    xml.writeAttribute(
        QStringLiteral("xsi:schemaLocation"),
        QStringLiteral("http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd "
                       "http://www.imsglobal.org/xsd/imsmd_rootv1p2p1 imsmd_rootv1p2p1.xsd "
                       "http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd"));

    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("schema"), QStringLiteral("ADL SCORM"));
    xml.writeTextElement(QStringLiteral("schemaversion"), QStringLiteral("1.2"));
    xml.writeEndElement();

    // An empty title falls back to a fixed default, and the same text names both the organization
    // and its item.
    const QString shownTitle = title.isEmpty() ? QStringLiteral("课件") : title;
    xml.writeStartElement(QStringLiteral("organizations"));
    xml.writeAttribute(QStringLiteral("default"), QStringLiteral("ORG-1"));
    xml.writeStartElement(QStringLiteral("organization"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("ORG-1"));
    xml.writeTextElement(QStringLiteral("title"), shownTitle);
    xml.writeStartElement(QStringLiteral("item"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("ITEM-1"));
    xml.writeAttribute(QStringLiteral("identifierref"), QStringLiteral("RES-1"));
    xml.writeAttribute(QStringLiteral("isvisible"), QStringLiteral("true"));
    xml.writeTextElement(QStringLiteral("title"), shownTitle);
    xml.writeEndElement(); // item
    xml.writeEndElement(); // organization
    xml.writeEndElement(); // organizations

    xml.writeStartElement(QStringLiteral("resources"));
    xml.writeStartElement(QStringLiteral("resource"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RES-1"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("webcontent"));
    xml.writeAttribute(QStringLiteral("adlcp:scormtype"), QStringLiteral("sco"));
    xml.writeAttribute(QStringLiteral("href"), QStringLiteral("index.html"));
    // Paths are written in the caller's order with no deduplication; an empty list gives a
    // resource with no file elements.
    for (const QString &file : files) {
        xml.writeEmptyElement(QStringLiteral("file"));
        xml.writeAttribute(QStringLiteral("href"), href(file));
    }
    xml.writeEndElement(); // resource
    xml.writeEndElement(); // resources
    xml.writeEndElement(); // manifest
    xml.writeEndDocument();
    return out;
}

} // namespace velunar::webexport
