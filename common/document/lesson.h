#pragma once

#include "lessonpage.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velunar::document {

class Element;

// A lesson: the typed model of a project. The root element is named after the project and holds
// the default background; its children are the pages 页面1 … 页面M, in any document order (an
// inserted page is appended and the others renamed). Children of the root that are not pages
// (another name, or a second element of a page's name) are kept as they are.
//
// A default-constructed lesson is empty: no project is loaded.
class Lesson {
public:
    Lesson();
    // A new lesson: a root of that name with an empty default background and no pages.
    explicit Lesson(const QString &rootName);
    // The lesson of an element tree (its root element).
    explicit Lesson(const Element &root);
    // The same, taking the tree over, so a large project is not held twice while it is read.
    explicit Lesson(std::unique_ptr<Element> root);
    Lesson(const Lesson &other);
    Lesson &operator=(const Lesson &other);
    Lesson(Lesson &&) noexcept;
    Lesson &operator=(Lesson &&) noexcept;
    ~Lesson();

    bool isEmpty() const { return m_header == nullptr; }

    QString name() const;
    // The root's text: the default background of new pages; may be empty.
    QString defaultBackground() const;
    void setDefaultBackground(const QString &value);

    // The number of the root's child elements: the page count as the editor counts it.
    int childCount() const { return int(m_children.size()); }
    // Page n, found by its name 页面n; nullptr when there is none.
    const LessonPage *page(int number) const;
    LessonPage *page(int number);
    // The pages in document order.
    QList<const LessonPage *> pages() const;
    QList<LessonPage *> pages();

    // Appends a page as the root's last child.
    LessonPage &appendPage(LessonPage page);
    // Puts a page back at a child position that takePage() gave.
    LessonPage &insertPage(qsizetype position, LessonPage page);
    // Removes page n; its child position and the page.
    std::optional<std::pair<qsizetype, LessonPage>> takePage(int number);
    // Renames page `from` to 页面<to> and keeps its "顺序" in step (appended when missing).
    bool renumberPage(int from, int to);
    // Gives page n back a header it had (name, 顺序 and the rest as stored).
    bool restorePageHeader(int number, const Element &header);

    // The root element without its children.
    const Element &header() const { return *m_header; }
    // Gives the root back a header it had (its text and attributes as stored).
    void setHeader(const Element &header);
    // The whole element tree as it goes into the project file; nullptr for an empty lesson.
    std::unique_ptr<Element> toElement() const;

private:
    using Child = std::variant<std::unique_ptr<LessonPage>, std::shared_ptr<const Element>>;

    void indexPages();
    qsizetype position(const LessonPage *page) const;

    std::unique_ptr<Element> m_header;
    std::vector<Child> m_children;
    // Page number → page, for the pages named 页面n (the first of a name).
    QHash<int, LessonPage *> m_pages;
};

} // namespace velunar::document
