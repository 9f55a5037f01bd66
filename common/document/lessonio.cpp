/*
 * Converts between Lesson and ProjectDocument, which does the loading and saving of bytes and
 * files. read copies the document's tree, while load and loadFromBytes take the root over so that
 * it is not held twice.
 */
#include "lessonio.h"

#include "element.h"
#include "projectdocument.h"

namespace velunar::document {

Lesson LessonIO::read(const ProjectDocument &document)
{
    const Element *root = document.rootElement();
    return root ? Lesson(*root) : Lesson();
}

ProjectDocument LessonIO::write(const Lesson &lesson)
{
    ProjectDocument document;
    // An empty lesson gives nullptr, so the document has no tree.
    document.setRootElement(lesson.toElement());
    return document;
}

bool LessonIO::load(const QString &filePath, Lesson &lesson, QString *error)
{
    ProjectDocument document;
    const bool loaded = document.load(filePath);
    // error is cleared on success; lesson is replaced only when loading succeeded and is left as
    // it was otherwise.
    if (error)
        *error = loaded ? QString() : document.errorString();
    if (loaded)
        lesson = Lesson(document.takeRootElement());
    return loaded;
}

bool LessonIO::loadFromBytes(const QByteArray &bytes, Lesson &lesson, QString *error)
{
    ProjectDocument document;
    const bool loaded = document.loadFromBytes(bytes);
    if (error)
        *error = loaded ? QString() : document.errorString();
    if (loaded)
        lesson = Lesson(document.takeRootElement());
    return loaded;
}

bool LessonIO::save(const Lesson &lesson, const QString &filePath, QString *error)
{
    const ProjectDocument document = write(lesson);
    const bool saved = document.save(filePath);
    if (error)
        *error = saved ? QString() : document.errorString();
    return saved;
}

QByteArray LessonIO::toBytes(const Lesson &lesson)
{
    return write(lesson).toBytes();
}

} // namespace velunar::document
