/*
 * Holds one project's element tree behind a single owning pointer and turns slash-separated paths
 * into elements through find(), which every read and edit goes through. Loading reads the file's
 * bytes and hands them to ProjectReader. Saving serializes the tree with ProjectWriter and writes
 * it through an atomic file. Text passed in is escaped before it is stored and text passed out is
 * unescaped, so the stored forms read from a file stay as they were. m_error records why the last
 * load or save failed; it is mutable so that the const save() can set it.
 */
#include "projectdocument.h"

#include "element.h"
#include "platform/atomicfile.h"
#include "platform/regularfile.h"
#include "projectreader.h"
#include "projectwriter.h"
#include "storedtext.h"

#include <QFile>
#include <QStringTokenizer>

#include <limits>

namespace velunar::document {

namespace {

// "@n" with n decimal digits: the n-th child (n >= 1). Returns 0 for "@0" and numbers too large
// to select anything, -1 when the segment is not of that form.
qsizetype indexSegment(QStringView segment)
{
    // A lone "@" is shorter than two characters, so it counts as a name segment and not as an
    // index.
    if (segment.size() < 2 || segment.front() != u'@')
        return -1;
    qsizetype n = 0;
    for (const QChar c : segment.sliced(1)) {
        if (c < u'0' || c > u'9')
            return -1;
        // Once another digit could pass INT_MAX, n is clamped to INT_MAX and stays there for every
        // later digit. For example, "@99999999999" gives INT_MAX, which is larger than any child
        // count, so find() fails instead of wrapping around.
        if (n > (std::numeric_limits<int>::max() - 9) / 10)
            n = std::numeric_limits<int>::max(); // selects nothing, but is still an index
        else
            n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

} // namespace

ProjectDocument::ProjectDocument() = default;
ProjectDocument::~ProjectDocument() = default;

// Copies the whole tree through Element's copy constructor; a document with no tree copies as one
// with no tree.
ProjectDocument::ProjectDocument(const ProjectDocument &other)
    : m_root(other.m_root ? std::make_unique<Element>(*other.m_root) : nullptr)
{
}

ProjectDocument &ProjectDocument::operator=(const ProjectDocument &other)
{
    if (this != &other)
        m_root = other.m_root ? std::make_unique<Element>(*other.m_root) : nullptr;
    return *this;
}

ProjectDocument::ProjectDocument(ProjectDocument &&) noexcept = default;
ProjectDocument &ProjectDocument::operator=(ProjectDocument &&) noexcept = default;

bool ProjectDocument::newDocument(const QString &rootName)
{
    // The name is stored in escaped form, the same form a loaded file keeps.
    m_root = std::make_unique<Element>(escapeStored(rootName));
    return true;
}

bool ProjectDocument::load(const QString &filePath)
{
    // The tree is dropped first, so a failed read or parse leaves no tree. readRegularFile()
    // writes its failure reason straight into m_error.
    m_root.reset();
    const std::optional<QByteArray> bytes =
        platform::readRegularFile(filePath, platform::FileKind::Project, &m_error);
    if (!bytes)
        return false;
    return loadFromBytes(*bytes);
}

bool ProjectDocument::loadFromBytes(const QByteArray &bytes)
{
    ProjectReader reader;
    m_root = reader.read(bytes);
    // The reader clears its error at the start of read(), so a successful load also clears
    // m_error.
    m_error = reader.errorString();
    return m_root != nullptr;
}

bool ProjectDocument::save(const QString &filePath) const
{
    if (!m_root) {
        m_error = QStringLiteral("no document is loaded");
        return false;
    }
    const QByteArray bytes = ProjectWriter::write(*m_root);
    // The old file is replaced only once the new one is completely written and synced; a
    // project file that is a link is saved into the file it points at.
    platform::AtomicFile file(filePath);
    file.setWriteThroughLink(true);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    // Clears any earlier failure so that errorString() describes only this save.
    m_error.clear();
    return true;
}

QByteArray ProjectDocument::toBytes() const
{
    return m_root ? ProjectWriter::write(*m_root) : QByteArray();
}

void ProjectDocument::close()
{
    m_root.reset();
}

bool ProjectDocument::isLoaded() const
{
    return m_root != nullptr;
}

Element *ProjectDocument::find(const QString &path) const
{
    if (!m_root)
        return nullptr;
    // A null current means the root has not been matched yet. The first segment must select the
    // root itself, not one of its children.
    Element *current = nullptr;
    for (const QStringView segment : QStringTokenizer(path, u'/')) {
        const qsizetype index = indexSegment(segment);
        if (!current) {
            // For example, the first segment "@2" or a name other than the root's fails here. A
            // name is compared against the root's stored (escaped) name.
            const bool isRoot =
                index >= 0 ? index == 1 : storedEquals(m_root->storedName(), segment);
            if (!isRoot)
                return nullptr;
            current = m_root.get();
        } else if (index >= 0) {
            // "@0" arrives as index 0 and is rejected here, as is any index past the last child.
            // The 1-based index becomes 0-based for child().
            if (index < 1 || index > current->childCount())
                return nullptr;
            current = current->child(index - 1);
        } else {
            current = current->findChild(segment);
            if (!current)
                return nullptr;
        }
    }
    // Returns nullptr when no segment ever matched the root.
    return current;
}

std::optional<int> ProjectDocument::childCount(const QString &path) const
{
    const Element *e = find(path);
    if (!e)
        return std::nullopt;
    return int(e->childCount());
}

QStringList ProjectDocument::childNames(const QString &path, bool *ok) const
{
    QStringList names;
    if (const Element *e = find(path)) {
        names.reserve(e->childCount());
        for (qsizetype i = 0; i < e->childCount(); ++i)
            names.append(unescapeStored(e->child(i)->storedName()));
    }
    if (ok)
        *ok = !names.isEmpty();
    return names;
}

std::optional<QString> ProjectDocument::text(const QString &path) const
{
    const Element *e = find(path);
    if (!e)
        return std::nullopt;
    return unescapeStored(e->storedText());
}

bool ProjectDocument::setText(const QString &path, const QString &text)
{
    Element *e = find(path);
    if (!e)
        return false;
    e->setStoredText(escapeStored(text));
    return true;
}

std::optional<QString> ProjectDocument::attribute(const QString &path, const QString &name) const
{
    const Element *e = find(path);
    if (!e)
        return std::nullopt;
    const std::optional<QStringView> value = e->body().value(name);
    if (!value)
        return std::nullopt;
    return unescapeStored(*value);
}

bool ProjectDocument::addAttribute(const QString &path, const QString &name, const QString &value)
{
    Element *e = find(path);
    // The check runs before anything changes, so a duplicate name leaves the element untouched.
    if (!e || e->body().hasAttribute(name))
        return false;
    e->body().appendAttribute(escapeStored(name), escapeStored(value));
    return true;
}

bool ProjectDocument::setAttribute(const QString &path, const QString &name, const QString &value)
{
    Element *e = find(path);
    return e && e->body().setValues(name, value, false);
}

bool ProjectDocument::insertChild(const QString &parentPath, const QString &name,
                                  const QString &text)
{
    Element *parent = find(parentPath);
    if (!parent)
        return false;
    parent->appendChild(std::make_unique<Element>(escapeStored(name), escapeStored(text)));
    return true;
}

bool ProjectDocument::deleteElement(const QString &path)
{
    Element *e = find(path);
    if (!e)
        return false;
    // Deleting the root leaves the document without a tree, so isLoaded() returns false
    // afterwards.
    if (e == m_root.get()) {
        m_root.reset();
        return true;
    }
    Element *parent = e->parent();
    // Fails when the element has no parent, or when removeChild() reports that it did not remove
    // it.
    return parent && parent->removeChild(e);
}

bool ProjectDocument::renameElement(const QString &path, const QString &newName)
{
    Element *e = find(path);
    if (!e)
        return false;
    e->setStoredName(escapeStored(newName));
    return true;
}

QString ProjectDocument::rootName() const
{
    return m_root ? unescapeStored(m_root->storedName()) : QString();
}

void ProjectDocument::setRootElement(std::unique_ptr<Element> root)
{
    m_root = std::move(root);
}

std::unique_ptr<Element> ProjectDocument::takeRootElement()
{
    return std::move(m_root);
}

QString ProjectDocument::errorString() const
{
    return m_error;
}

} // namespace velunar::document
