#pragma once

#include "lesson.h"
#include "projectdocument.h"

#include <QByteArray>
#include <QString>

namespace velunar::document {

// The one place where a lesson meets the project document: the lesson is read from the element
// tree and written back to it, so everything the model keeps as read reaches the file unchanged.
class LessonIO {
public:
    // The lesson of a loaded document; an empty lesson when the document holds no tree.
    static Lesson read(const ProjectDocument &document);
    // The document of a lesson; a document without a tree for an empty lesson.
    static ProjectDocument write(const Lesson &lesson);

    // Loads a project file; false (and error set) when it cannot be read or parsed.
    static bool load(const QString &filePath, Lesson &lesson, QString *error = nullptr);
    // Parses the on-disk form.
    static bool loadFromBytes(const QByteArray &bytes, Lesson &lesson, QString *error = nullptr);
    // Saves in the on-disk form (an existing file is only replaced once the new one is written).
    static bool save(const Lesson &lesson, const QString &filePath, QString *error = nullptr);
    static QByteArray toBytes(const Lesson &lesson);
};

} // namespace velunar::document
