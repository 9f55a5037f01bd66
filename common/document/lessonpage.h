#pragma once

#include "attachedresources.h"
#include "componentkind.h"
#include "lessoncomponent.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace velunar::document {

class Element;

// One page of a lesson, its element "页面" + number: the number, "顺序", the background value (the
// element text), the components in stored order and the attached resources. The element is kept
// as read: its attributes in order, stored escapes, and child elements the editor does not know
// stay in their place.
class LessonPage {
public:
    // A new page 页面<number> with that background and "顺序" = number.
    LessonPage(int number, const QString &background);
    // A page from its element (components, the first "附加资源", the rest kept as they are).
    explicit LessonPage(const Element &element);
    // The same, taking the element over.
    explicit LessonPage(std::unique_ptr<Element> element);
    LessonPage(const LessonPage &other);
    LessonPage &operator=(const LessonPage &other);
    LessonPage(LessonPage &&) noexcept;
    LessonPage &operator=(LessonPage &&) noexcept;
    ~LessonPage();

    // "页面" + n → n; 0 for any other name.
    static int numberOfName(const QString &name);
    static QString nameOf(int number);

    QString name() const;
    int number() const;
    // "顺序" as stored; nullopt when the page has none.
    std::optional<QString> order() const;
    QString background() const;
    void setBackground(const QString &value);

    // The number of child elements (components, attached resources and unknown ones).
    qsizetype childCount() const { return qsizetype(m_children.size()); }
    QStringList childNames() const;

    // The components in stored order.
    QList<const LessonComponent *> components() const;
    // The first component of that name; nullptr when there is none.
    const LessonComponent *component(const QString &name) const;
    LessonComponent *component(const QString &name);
    // The smallest positive number no component of the kind has on this page.
    int nextNumber(ComponentKind kind) const;

    // Appends a component as the page's last child.
    void appendComponent(LessonComponent component);
    // Puts a component back at a child position that takeComponent() gave.
    void insertComponent(qsizetype position, LessonComponent component);
    // Removes the first component of that name; its child position and the component.
    std::optional<std::pair<qsizetype, LessonComponent>> takeComponent(const QString &name);

    // The attached resources; nullptr when the page has none.
    const AttachedResources *resources() const;
    AttachedResources *resources();
    // The attached resources, appended as the last child with the count "0" when missing.
    AttachedResources &ensureResources();
    // Removes the attached-resources element (one that ensureResources() made).
    void removeResources();

    // The page element without its children: name, attributes and text as stored.
    const Element &header() const { return *m_header; }
    void setHeader(const Element &header);

    std::unique_ptr<Element> toElement() const;

private:
    friend class Lesson;
    // Renames the page to 页面<number> and sets "顺序" (appended when missing).
    void renumber(int number);

    using Child = std::variant<LessonComponent, AttachedResources, std::shared_ptr<const Element>>;

    qsizetype componentPosition(const QString &name) const;

    std::unique_ptr<Element> m_header;
    std::vector<Child> m_children;
};

} // namespace velunar::document
