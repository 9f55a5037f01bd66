#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velunar::swf {

class Avm1;
struct DisplayObject;
struct ScriptObject;

// A value of the timeline scripting language.
struct Avm1Value {
    enum Type { Undefined, Null, Boolean, Number, String, Object };
    Type type = Undefined;
    double number = 0;
    QString string;
    std::shared_ptr<ScriptObject> object;

    static Avm1Value fromNumber(double n)
    {
        Avm1Value v;
        v.type = Number;
        v.number = n;
        return v;
    }
    static Avm1Value fromBool(bool b)
    {
        Avm1Value v;
        v.type = Boolean;
        v.number = b ? 1 : 0;
        return v;
    }
    static Avm1Value fromString(const QString &s)
    {
        Avm1Value v;
        v.type = String;
        v.string = s;
        return v;
    }
    static Avm1Value fromObject(std::shared_ptr<ScriptObject> o)
    {
        Avm1Value v;
        v.type = o ? Object : Null;
        v.object = std::move(o);
        return v;
    }
    static Avm1Value null() { return fromObject(nullptr); }
    bool isUndefined() const { return type == Undefined; }
    bool isNullish() const { return type == Undefined || type == Null; }
    bool isObject() const { return type == Object && object; }
    // The conversions of primitive values; objects convert through their valueOf and
    // toString methods, which only the interpreter can call (Avm1::toNumber, Avm1::toString).
    double toNumber() const;
    bool toBool(int version) const;
    QString toString() const;
    int toInt() const;
    // As a trace prints it: undefined as "undefined".
    QString toDisplayString() const;
    // Movies from version 6 on read "0x1F" as hexadecimal and "017" as octal; older ones see
    // no number in the first and a decimal one in the second. Set with the movie's version.
    static thread_local bool radixPrefixes;
};

// A number as the player prints it: up to 15 significant digits, exponents beyond 1e15 and
// below 1e-5, "NaN", "Infinity", "-Infinity", and -0 as "0".
QString numberToString(double n);
// A number from text as the player reads it: blanks before it, hexadecimal "0x..", an
// exponent; NaN for anything else. Empty text is 0 before version 5 and NaN later.
double stringToNumber(const QString &text);
// ToInt32 of the language: wraps modulo 2^32.
qint32 toInt32(double d);
// The name=value pairs of URL-encoded variables ("a=1&b=x+y%21"), decoded, in order; pairs
// without a name are left out.
std::vector<std::pair<QString, QString>> decodeUrlVariables(const QString &text);

// Sets the conversions that depend on the version of the movie whose scripts run on this thread.
void setScriptVersion(int version);

// Property attributes set by ASSetPropFlags; the higher bits hide a property from movies of
// some versions (0x80 from version 5, 0x100 from version 6, 0x400 and 0x1000 from those before
// 8, 0x2000 before 9, 0x4000 before 10).
enum PropertyFlag {
    DontEnum = 1,
    DontDelete = 2,
    ReadOnly = 4,
    VersionFlags = 0x80 | 0x100 | 0x400 | 0x1000 | 0x2000 | 0x4000
};

// The properties of an object in the order they were made: scripts enumerate them (newest
// first) and print what they find, so the order is part of what a movie shows.
class PropertyMap {
public:
    // Movies before version 7 match names without regard to case; the interpreter sets this
    // for the movie whose scripts run on this thread.
    static thread_local bool caseInsensitive;
    // The version of that movie: ASSetPropFlags can hide a property from some versions.
    static thread_local int version;
    struct Entry {
        QString key;
        Avm1Value value;
        // addProperty's getter and setter (functions); the value is unused then.
        Avm1Value getter, setter;
        int flags = 0;
        bool removed = false;
        // Calls of the getter or setter in progress: one that reaches the property again
        // past a limit reads and sets it plainly.
        int accessorCalls = 0;
    };
    // The form of a name two names share when they match in the current movie.
    static QString keyOf(const QString &name);
    bool contains(const QString &key) const { return find(key) != nullptr; }
    Avm1Value value(const QString &key) const
    {
        const Entry *e = find(key);
        return e ? e->value : Avm1Value();
    }
    // The entry a movie of the current version sees.
    Entry *find(const QString &key);
    const Entry *find(const QString &key) const;
    // Sets the value, making the entry at the end when it is new; the flags stay.
    Entry &insert(const QString &key, const Avm1Value &value);
    bool remove(const QString &key);
    void clear();
    qsizetype size() const { return m_index.size(); }
    // Every live entry in the order made.
    template <typename F> void forEach(F &&f) const
    {
        for (const Entry &e : m_entries)
            if (!e.removed)
                f(e);
    }
    template <typename F> void forEachMutable(F &&f)
    {
        for (Entry &e : m_entries)
            if (!e.removed)
                f(e);
    }
    // For the memory count: each entry's key and values.
    template <typename F> void forEachValue(F &&f) const
    {
        forEach([&](const Entry &e) {
            f(e.value);
            f(e.getter);
            f(e.setter);
        });
    }

private:
    void compact();
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
    qsizetype m_removed = 0;
};

// A built-in function: this, the arguments; `construct` is true under `new`.
using NativeFunction = Avm1Value (*)(Avm1 &vm, const Avm1Value &self,
                                     const std::vector<Avm1Value> &args);

struct ScriptObject;

// A script's watch on a property (Object.watch): the function told of each value the property
// is given, which gives the value to keep, and what the script asked to pass along. While it
// runs the property is read and set plainly: it is not told again, and a getter or setter on it
// is left alone.
struct PropertyWatch {
    Avm1Value callback, userData;
    bool running = false;
};

// An XML node (of XML and XMLNode objects): its kind, name or text, attributes, parent and
// children. Scripts see the children through `childNodes`, an array kept in step with them.
struct XmlNode {
    enum Type { Element = 1, Text = 3 };
    int type = Element;
    Avm1Value name;  // null for text nodes and the document
    Avm1Value value; // null for elements
    std::shared_ptr<ScriptObject> attributes, parent, childArray;
    std::vector<std::shared_ptr<ScriptObject>> children;
};

// An object of the scripting language: properties (with __proto__ among them), optionally
// standing for a display object (held weakly, so a removed clip leaves a dead reference, not a
// dangling one), an array's elements, a boxed primitive, or a function.
struct ScriptObject {
    PropertyMap properties;
    std::weak_ptr<DisplayObject> display;
    QString className; // "Object", "Array", "Function", "String", "Date", ...
    // Arrays
    bool isArray = false;
    std::vector<Avm1Value> elements;
    // Boxed String, Number, Boolean, and a Date's time
    Avm1Value primitive;
    // Functions defined by a script
    QByteArray code;
    QStringList parameters;
    std::vector<int> parameterRegisters;
    int registerCount = 0;
    int flags = 0;
    bool isFunction = false;
    bool isFunction2 = false;
    std::vector<QString> constants;                   // the pool the function was defined under
    std::vector<std::shared_ptr<ScriptObject>> scope; // what its body sees, outermost first
    std::weak_ptr<DisplayObject> definedIn;           // the clip whose timeline defined it
    NativeFunction native = nullptr;
    // `super` of a method: what it calls and sees.
    std::shared_ptr<ScriptObject> superThis, superProto;
    // XML and XMLNode objects
    std::shared_ptr<XmlNode> xml;
    // Watches on properties, by PropertyMap::keyOf of their names.
    QHash<QString, PropertyWatch> watches;
    bool isDisplay() const { return !display.expired(); }

    // Every object this one refers to, for the memory count and the cycle collector.
    template <typename F> void forEachReference(F &&f) const
    {
        auto visit = [&](const Avm1Value &v) {
            if (v.object)
                f(v.object.get());
        };
        properties.forEachValue(visit);
        for (const Avm1Value &v : elements)
            visit(v);
        visit(primitive);
        for (const auto &s : scope)
            if (s)
                f(s.get());
        if (superThis)
            f(superThis.get());
        if (superProto)
            f(superProto.get());
        for (const PropertyWatch &w : watches) {
            visit(w.callback);
            visit(w.userData);
        }
        if (xml) {
            visit(xml->name);
            visit(xml->value);
            for (const auto *o : {xml->attributes.get(), xml->parent.get(), xml->childArray.get()})
                if (o)
                    f(o);
            for (const auto &c : xml->children)
                f(c.get());
        }
    }
    // Drops everything it refers to, which breaks cycles through it.
    void clearReferences()
    {
        properties.clear();
        elements.clear();
        primitive = Avm1Value();
        scope.clear();
        superThis.reset();
        superProto.reset();
        xml.reset();
        watches.clear();
    }
};

} // namespace velunar::swf
