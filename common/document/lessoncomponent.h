#pragma once

#include "componentkind.h"
#include "componentproperty.h"

#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velunar::document {

class Element;

// One component of a lesson page: its kind and number (from its element name), its geometry and
// the attributes of its kind by name, and its element text (the text of a text box, the file of
// the other kinds). It keeps its element as read: attribute order, stored escapes and anything
// unknown (other attributes, child elements) go back to the project unchanged.
class LessonComponent {
public:
    // A new component named kind word + number with that text and no attributes yet.
    LessonComponent(ComponentKind kind, int number, const QString &text = QString());
    // A component from an element whose name is a component name; nullopt for any other.
    static std::optional<LessonComponent> fromElement(const Element &element);
    // The same, taking the element over; an element that names no component stays with the
    // caller.
    static std::optional<LessonComponent> adopt(std::unique_ptr<Element> &element);

    LessonComponent(const LessonComponent &other);
    LessonComponent &operator=(const LessonComponent &other);
    LessonComponent(LessonComponent &&) noexcept;
    LessonComponent &operator=(LessonComponent &&) noexcept;
    ~LessonComponent();

    ComponentKind kind() const { return m_kind; }
    int number() const { return m_number; }
    // The element name (kind word + number as stored).
    QString name() const;

    // The element text: a text box's text with line ends as the line-break token; for the other
    // kinds the file path or "无".
    QString text() const;
    void setText(const QString &text);

    std::optional<QString> attribute(const QString &name) const;
    // Replaces the value of every attribute of that name; appends one when there is none.
    void setAttribute(const QString &name, const QString &value);
    // Every attribute, decoded, in stored order.
    QList<std::pair<QString, QString>> attributes() const;

    // A property's value: its attribute, or the element text for File.
    std::optional<QString> value(ComponentProperty property) const;
    void setValue(ComponentProperty property, const QString &value);

    // 左边, 顶边, 宽度, 高度 as numbers (sizes below 0 read as 0); nullopt when one is missing.
    std::optional<QRect> geometry() const;
    void setGeometry(const QRect &rect);

    // The element as it goes into the project.
    const Element &element() const { return *m_element; }
    // True when both store the same bytes.
    bool storesSameAs(const LessonComponent &other) const;

    // A number as stored: whole numbers; anything else reads as the number it starts with
    // ("12.6" → 13, "abc" → 0), never as a failure.
    static int numberOf(const QString &text);
    // A colour value as stored (24-bit, red in the lowest byte).
    static qint64 colourOf(const QString &text);

private:
    LessonComponent(std::unique_ptr<Element> element, ComponentName name);

    std::unique_ptr<Element> m_element;
    ComponentKind m_kind;
    int m_number;
};

} // namespace velunar::document
