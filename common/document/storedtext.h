#pragma once

#include <QString>
#include <QStringView>

namespace velunar::document {

// The stored form of names, attribute values and element text in a project file.
//
// Storing replaces the five characters " & ' < > by "&quote;", "&amp;", "&apos;", "&lt;" and
// "&gt;". Note "&quote;" (seven characters): the project file format has always used it, so a
// standard XML parser cannot read these files where a text holds a double quote.
//
// Reading back decodes exactly those five; any other "&...;" (the standard "&quot;" included)
// and a lone "&" stay as written.
QString escapeStored(const QString &plain);
QString unescapeStored(const QString &stored);
QString unescapeStored(QStringView stored);

// True when the stored form decodes to plain (cheap when stored holds no "&").
bool storedEquals(QStringView stored, QStringView plain);

} // namespace velunar::document
