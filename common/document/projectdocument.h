#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velunar::document {

class Element;

// The project document: the element tree of one project (".epm") with element addressing.
//
// A path is segments separated by "/": the first names the root ("@1" or the root's own name),
// each later one selects a child: "@n" the n-th child element (n >= 1), any other text the
// first child of that name. A path that selects nothing makes the operation fail.
//
// All text in and out is plain (unescaped); the tree keeps the stored (escaped) form as read,
// so loading and saving again keeps a file's escapes.
//
// The class is a value: copying it copies the whole tree (packaging rewrites a working copy).
class ProjectDocument {
public:
    ProjectDocument();
    ~ProjectDocument();
    ProjectDocument(const ProjectDocument &other);
    ProjectDocument &operator=(const ProjectDocument &other);
    ProjectDocument(ProjectDocument &&) noexcept;
    ProjectDocument &operator=(ProjectDocument &&) noexcept;

    // Discards any tree; the tree becomes one root element of that name with empty text.
    bool newDocument(const QString &rootName);
    // Reads and parses the file; replaces the tree. On failure no tree is loaded.
    bool load(const QString &filePath);
    // Parses bytes in the on-disk form (what load() does after reading the file).
    bool loadFromBytes(const QByteArray &bytes);
    // Writes the on-disk form. An existing file is replaced through a temporary file in the
    // same folder, so a failed save leaves it unchanged. False without a tree.
    bool save(const QString &filePath) const;
    // The on-disk form of the tree (empty without a tree).
    QByteArray toBytes() const;
    void close();
    bool isLoaded() const;

    std::optional<int> childCount(const QString &path) const;
    // Child element names in document order; ok is true only when the element exists and has
    // at least one child.
    QStringList childNames(const QString &path, bool *ok = nullptr) const;
    std::optional<QString> text(const QString &path) const;
    bool setText(const QString &path, const QString &text);
    std::optional<QString> attribute(const QString &path, const QString &name) const;
    // Appends an attribute; fails and changes nothing when one of that name exists.
    bool addAttribute(const QString &path, const QString &name, const QString &value);
    // Replaces the value of every attribute of that name; fails when there is none.
    bool setAttribute(const QString &path, const QString &name, const QString &value);
    // Appends a new element (no attributes) as the parent's last child.
    bool insertChild(const QString &parentPath, const QString &name, const QString &text);
    bool deleteElement(const QString &path);
    bool renameElement(const QString &path, const QString &newName);

    // The root element's name, empty without a tree.
    QString rootName() const;

    // The element tree itself, for the lesson model that reads and writes it; nullptr without a
    // tree.
    const Element *rootElement() const { return m_root.get(); }
    // Replaces the tree (nullptr: no tree).
    void setRootElement(std::unique_ptr<Element> root);
    // Hands the tree over; the document is left without one.
    std::unique_ptr<Element> takeRootElement();

    // Why the last load() or save() failed (for logs and the command-line tool).
    QString errorString() const;

private:
    Element *find(const QString &path) const;

    std::unique_ptr<Element> m_root;
    mutable QString m_error;
};

} // namespace velunar::document
