#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velunar::document {

class Element;

// The attached resources of a lesson page, its element "附加资源": the element text is the number
// of resources; the list elements "视频", "音乐", "动画", "图片" and "文档" hold that category's
// file paths joined by ";" in the order they were added. The element is kept as read (escapes,
// empty entries, anything unknown) apart from what add() and remove() change.
class AttachedResources {
public:
    // A new element "附加资源" with the count "0" and no lists.
    AttachedResources();
    explicit AttachedResources(const Element &element);
    explicit AttachedResources(std::unique_ptr<Element> element);
    AttachedResources(const AttachedResources &other);
    AttachedResources &operator=(const AttachedResources &other);
    AttachedResources(AttachedResources &&) noexcept;
    AttachedResources &operator=(AttachedResources &&) noexcept;
    ~AttachedResources();

    static QString elementName(); // "附加资源"
    // The five categories in list order: "视频", "音乐", "动画", "图片", "文档".
    static const QStringList &categories();

    // The stored count (text that is not a number counts as 0).
    int count() const;
    void setCount(int count);

    // The names of the list elements in stored order (other names than the five included).
    QStringList listNames() const;
    // The list text of a category; nullopt when the page has no list element for it.
    std::optional<QString> listText(const QString &category) const;
    // The category's paths in order; empty entries are skipped.
    QStringList entries(const QString &category) const;
    // Sets a list's text; a missing list element is appended.
    void setListText(const QString &category, const QString &text);

    // Appends path to its category's list (a list emptied by deletes starts again without an
    // empty first entry) and adds one to the count.
    void add(const QString &category, const QString &path);
    // Removes the first entry equal to path from the list (the others keep their order; the list
    // element stays, even when empty) and takes one from the count unless it is 0.
    void remove(const QString &category, const QString &path);

    const Element &element() const { return *m_element; }

private:
    Element *list(const QString &category) const;

    std::unique_ptr<Element> m_element;
};

} // namespace velunar::document
