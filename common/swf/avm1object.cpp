// Object, Function and the global functions.
#include "avm1builtins.h"

#include "scriptmemory.h"
#include "swfplayer.h"

#include <QRegularExpression>

#include <cmath>

namespace velunar::swf::builtins {

namespace {

// Four cases are tried in turn. An object argument comes back unchanged. Any other argument that
// is neither null nor undefined is boxed through vm.toObject. new Object() with no usable argument
// keeps the object being constructed. Only a plain call with nothing usable reaches the bare
// object below.
Avm1Value objectConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value a = arg(args, 0);
    if (a.isObject())
        return a;
    if (!a.isNullish())
        return Avm1Value::fromObject(vm.toObject(a));
    if (vm.isConstructing() && self.isObject())
        return self;
    // Called without new and without a value, it makes an object without a prototype: it
    // prints as a bare "[type Object]".
    return Avm1Value::fromObject(vm.newBareObject());
}

// An own property is either an index inside an array's element vector or a key in the property
// map. Inherited members never count, since the prototype chain is not walked.
Avm1Value hasOwnProperty(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return Avm1Value::fromBool(false);
    const QString name = vm.toString(arg(args, 0));
    // Array elements live outside the property map, so a numeric name is checked against the
    // element count first. On a three-element array "2" is true, while "3", "-1" and "1.5" fall
    // through to the map lookup.
    if (self.object->isArray) {
        bool ok = false;
        const qsizetype i = name.toLongLong(&ok);
        if (ok && i >= 0 && i < qsizetype(self.object->elements.size()))
            return Avm1Value::fromBool(true);
    }
    return Avm1Value::fromBool(self.object->properties.contains(name));
}

// Only the object's own map is searched, so both a missing name and one flagged DontEnum give
// false.
Avm1Value isPropertyEnumerable(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return Avm1Value::fromBool(false);
    const PropertyMap::Entry *e = self.object->properties.find(vm.toString(arg(args, 0)));
    return Avm1Value::fromBool(e && !(e->flags & DontEnum));
}

// The walk starts at the argument's __proto__, so an object is never a prototype of itself. Each
// step reads the own __proto__ from the property map and stops at the first non-object or after
// limits::maxPrototypeDepth links, which also ends a cycle.
Avm1Value isPrototypeOf(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    Avm1Value o = arg(args, 0);
    for (int i = 0; i < limits::maxPrototypeDepth && o.isObject(); ++i) {
        o = o.object->properties.value(QStringLiteral("__proto__"));
        if (o.isObject() && self.isObject() && o.object == self.object)
            return Avm1Value::fromBool(true);
    }
    Q_UNUSED(vm);
    return Avm1Value::fromBool(false);
}

// Functions are tested before display objects, so a function never reports a target path. A value
// tied to a display object prints its current target path, and everything else prints the fixed
// object text.
Avm1Value objectToString(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    if (self.isObject() && self.object->isFunction)
        return Avm1Value::fromString(QStringLiteral("[type Function]"));
    if (DisplayObject *d = vm.displayOf(self))
        return vm.madeString(vm.targetPath(*d));
    return Avm1Value::fromString(QStringLiteral("[object Object]"));
}

Avm1Value objectValueOf(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return self;
}

// The call is accepted only with a non-empty name and a function getter, and returns false
// otherwise. A setter that is not a function is stored as undefined.
Avm1Value addProperty(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const QString name = vm.toString(arg(args, 0));
    const Avm1Value getter = arg(args, 1), setter = arg(args, 2);
    if (!self.isObject() || name.isEmpty() || !getter.isObject() || !getter.object->isFunction)
        return Avm1Value::fromBool(false);
    // Counts one slot of script memory through vm.made before any entry can be created.
    vm.made(ScriptMemory::slotBytes);
    // The property keeps the value it held; a watch on it is told of the change to a getter.
    Avm1Value value;
    // notifyWatch fills value only when a watch exists. Without one, the entry keeps whatever
    // value it held, or undefined when it is new.
    const bool watched = vm.notifyWatch(self, name, &value);
    PropertyMap::Entry *e = self.object->properties.find(name);
    if (!e)
        e = &self.object->properties.insert(name, Avm1Value());
    if (watched)
        e->value = value;
    e->getter = getter;
    e->setter = setter.isObject() && setter.object->isFunction ? setter : Avm1Value();
    return Avm1Value::fromBool(true);
}

// A missing name argument or a non-function callback gives false and changes nothing. A second
// watch on the same name reuses the map slot, replacing its callback and user data.
Avm1Value watch(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value callback = arg(args, 1);
    if (!self.isObject() || args.empty() || !callback.isObject() || !callback.object->isFunction)
        return Avm1Value::fromBool(false);
    vm.made(ScriptMemory::slotBytes);
    // Watches are keyed through PropertyMap::keyOf, the same key form unwatch removes by.
    PropertyWatch &w = self.object->watches[PropertyMap::keyOf(vm.toString(arg(args, 0)))];
    w.callback = callback;
    w.userData = arg(args, 2);
    return Avm1Value::fromBool(true);
}

Avm1Value unwatch(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject() || args.empty())
        return Avm1Value::fromBool(false);
    const QString name = vm.toString(arg(args, 0));
    // A watch on a property with a getter stays.
    if (const PropertyMap::Entry *e = self.object->properties.find(name);
        e && (e->getter.isObject() || e->setter.isObject()))
        return Avm1Value::fromBool(false);
    // True only when a watch was actually removed, so unwatching a name that was never watched
    // gives false.
    return Avm1Value::fromBool(self.object->watches.remove(PropertyMap::keyOf(name)) > 0);
}

// The class table is the prototype object registered under "__registeredClasses", which
// installObject takes out of the global scope. Any value, even undefined, is stored under a
// non-empty name.
Avm1Value registerClass(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const QString name = vm.toString(arg(args, 0));
    if (name.isEmpty())
        return Avm1Value::fromBool(false);
    vm.prototypeOf(QStringLiteral("__registeredClasses"))->properties.insert(name, arg(args, 1));
    return Avm1Value::fromBool(true);
}

Avm1Value functionConstructor(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // Function(f) is f again, whatever f is; Function() a bare object.
    if (!args.empty())
        return args[0];
    return Avm1Value::fromObject(vm.newBareObject());
}

// The first argument becomes this and the rest are the call's arguments. With zero or one argument
// the range is empty, so f.call(o) passes no arguments.
Avm1Value functionCall(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    std::vector<Avm1Value> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    Avm1Value thisValue = arg(args, 0);
    return vm.call(self, thisValue, rest);
}

// The second argument supplies the argument list. An array hands over its elements whole, another
// object is read as an array-like through its length and numeric members, and anything else gives
// an empty list.
Avm1Value functionApply(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    std::vector<Avm1Value> list;
    const Avm1Value a = arg(args, 1);
    if (a.isObject()) {
        if (a.object->isArray)
            list = a.object->elements;
        else {
            // The length is clamped to 0..256, so {length: 1000} reads only members "0" to "255"
            // and a negative length reads none.
            const int n = qBound(0, toInt32(vm.toNumber(vm.get(a, QStringLiteral("length")))), 256);
            for (int i = 0; i < n; ++i)
                list.push_back(vm.get(a, QString::number(i)));
        }
    }
    return vm.call(self, arg(args, 0), list);
}

// Flags change as new = (old & ~clear) | (set & (7 | VersionFlags)): with old 2, set 1 and clear 2
// the result is 1. Only the listed bits of set are applied, while clear is used in full.
Avm1Value assetPropFlags(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const Avm1Value o = arg(args, 0);
    if (!o.isObject())
        return {};
    const Avm1Value names = arg(args, 1);
    const int set = toInt32(vm.toNumber(arg(args, 2)));
    const int clear = args.size() > 3 ? toInt32(vm.toNumber(arg(args, 3))) : 0;
    auto apply = [&](PropertyMap::Entry &e) {
        e.flags = (e.flags & ~clear) | (set & (7 | VersionFlags));
    };
    // A null name list means every property of the object. Undefined and other values take the
    // string path below.
    if (names.type == Avm1Value::Null) {
        o.object->properties.forEachMutable(apply);
        return {};
    }
    QStringList list;
    if (names.isObject() && names.object->isArray) {
        for (const Avm1Value &v : names.object->elements)
            list.append(vm.toString(v));
    } else {
        // A string list is split on commas with no trimming, so "a, b" names "a" and " b".
        list = vm.toString(names).split(QLatin1Char(','));
    }
    // A property already hidden from this version can still be shown again.
    const int version = PropertyMap::version;
    // This raises the shared PropertyMap::version so find returns entries hidden from the movie's
    // own version, then restores it afterwards. An early return between the two would leave the
    // raised version in place.
    PropertyMap::version = 10;
    for (const QString &n : list)
        if (PropertyMap::Entry *e = o.object->properties.find(n))
            apply(*e);
    PropertyMap::version = version;
    return {};
}

// Skips surrounding space and one sign, picks the radix, then reads digits until the first one not
// valid in that radix. "12px" gives 12, and a string with no leading digit gives NaN.
Avm1Value parseIntFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    QString s = vm.toString(arg(args, 0)).trimmed();
    int radix = args.size() > 1 ? toInt32(vm.toNumber(arg(args, 1))) : 0;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s[0] == QLatin1Char('-');
        s = s.mid(1);
    }
    // With no radix, "0x" selects 16, and a leading zero selects 8 unless the very next character
    // is not an octal digit. "0789" reads as octal and stops at the 8, giving 7, while "08" stays
    // decimal and gives 8.
    if (radix == 0) {
        radix = 10;
        if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            radix = 16;
            s = s.mid(2);
        } else if (s.size() > 1 && s.startsWith(QLatin1Char('0')) &&
                   s.indexOf(QRegularExpression(QStringLiteral("[^0-7]"))) != 1) {
            radix = 8;
        }
    } else if (radix == 16 && s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        s = s.mid(2);
    }
    // The radix is checked after the prefix handling, so a radix of 1 or 37 gives NaN whatever the
    // text.
    if (radix < 2 || radix > 36)
        return Avm1Value::fromNumber(std::nan(""));
    double v = 0;
    int digits = 0;
    for (const QChar c : s) {
        int d = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d = c.unicode() - '0';
        else if (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('z'))
            d = c.toLower().unicode() - 'a' + 10;
        if (d < 0 || d >= radix)
            break;
        // Digits accumulate in a double, so very long digit strings lose precision rather than
        // overflow.
        v = v * radix + d;
        ++digits;
    }
    if (digits == 0)
        return Avm1Value::fromNumber(std::nan(""));
    return Avm1Value::fromNumber(negative ? -v : v);
}

// The pattern takes the longest leading number. "3.5px" gives 3.5 and ".5" gives 0.5. "1e" gives 1
// because the exponent needs a digit, and text without a leading number gives NaN.
Avm1Value parseFloatFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const QString s = vm.toString(arg(args, 0)).trimmed();
    static const QRegularExpression number(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const auto m = number.match(s);
    if (!m.hasMatch())
        return Avm1Value::fromNumber(std::nan(""));
    return Avm1Value::fromNumber(m.captured(0).toDouble());
}

// A missing argument is no number, whatever undefined converts to in the movie's version.
Avm1Value isNaNFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromBool(args.empty() || std::isnan(vm.toNumber(args[0])));
}

// A missing argument is not finite.
Avm1Value isFiniteFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromBool(!args.empty() && std::isfinite(vm.toNumber(args[0])));
}

// Works on the UTF-8 bytes, so every byte that is not an ASCII letter or digit becomes %XX in
// upper-case hex: a space gives "%20" and "é" gives "%C3%A9".
Avm1Value escapeFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const QByteArray utf8 = vm.toString(arg(args, 0)).toUtf8();
    QString out;
    for (const char ch : utf8) {
        const uchar c = uchar(ch);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return vm.madeString(out);
}

// Percent escapes are gathered as raw bytes and the whole result is decoded as UTF-8 at the end,
// so "%C3%A9" becomes one character. A % without two following characters, or followed by text
// that does not parse as hex, is copied literally.
Avm1Value unescapeFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const QString s = vm.toString(arg(args, 0));
    QByteArray bytes;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('%') && i + 2 < s.size() + 0 && i + 2 <= s.size() - 1) {
            bool ok = false;
            const int v = s.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(v));
                i += 2;
                continue;
            }
        }
        bytes.append(QString(s[i]).toUtf8());
    }
    return vm.madeString(QString::fromUtf8(bytes));
}

Avm1Value getTimerFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return Avm1Value::fromNumber(double(vm.nowMs()));
}

// Undefined always prints as the word "undefined", whatever toString would give. Nothing happens
// when the player has no trace handler.
Avm1Value traceFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const Avm1Value v = arg(args, 0);
    if (vm.player().onTrace)
        vm.player().onTrace(v.isUndefined() ? QStringLiteral("undefined") : vm.toString(v));
    return {};
}

} // namespace

// Order matters here. Function.prototype exists only after Function is defined, so the
// constructors and methods created earlier get their __proto__ set afterwards.
void installObject(Avm1 &vm)
{
    auto global = vm.global();
    // Defining and then removing this class keeps its prototype reachable through prototypeOf,
    // which registerClass uses as its table, while scripts cannot see it as a global.
    vm.defineClass(QStringLiteral("__registeredClasses"), nullptr, nullptr);
    vm.global()->properties.remove(QStringLiteral("__registeredClasses"));
    auto objectCtor = vm.defineClass(QStringLiteral("Object"), objectConstructor, nullptr);
    auto objectProto = vm.prototypeOf(QStringLiteral("Object"));
    vm.defineMethod(objectProto, QStringLiteral("hasOwnProperty"), hasOwnProperty);
    vm.defineMethod(objectProto, QStringLiteral("isPropertyEnumerable"), isPropertyEnumerable);
    vm.defineMethod(objectProto, QStringLiteral("isPrototypeOf"), isPrototypeOf);
    vm.defineMethod(objectProto, QStringLiteral("toString"), objectToString);
    vm.defineMethod(objectProto, QStringLiteral("toLocaleString"), objectToString);
    vm.defineMethod(objectProto, QStringLiteral("valueOf"), objectValueOf);
    vm.defineMethod(objectProto, QStringLiteral("addProperty"), addProperty);
    vm.defineMethod(objectProto, QStringLiteral("watch"), watch);
    vm.defineMethod(objectProto, QStringLiteral("unwatch"), unwatch);
    vm.defineMethod(objectCtor, QStringLiteral("registerClass"), registerClass);

    auto functionCtor =
        vm.defineClass(QStringLiteral("Function"), functionConstructor, objectProto);
    auto functionProto = vm.prototypeOf(QStringLiteral("Function"));
    vm.defineMethod(functionProto, QStringLiteral("call"), functionCall);
    vm.defineMethod(functionProto, QStringLiteral("apply"), functionApply);
    // The functions made before Function.prototype existed.
    for (const auto &f : {objectCtor, functionCtor})
        vm.defineHidden(f, QStringLiteral("__proto__"), Avm1Value::fromObject(functionProto));
    // Every function stored directly on Object.prototype gets the same link, covering the methods
    // defined above.
    objectProto->properties.forEachMutable([&](PropertyMap::Entry &e) {
        if (e.value.isObject() && e.value.object->isFunction)
            vm.defineHidden(e.value.object, QStringLiteral("__proto__"),
                            Avm1Value::fromObject(functionProto));
    });
    // Re-adds registerClass with its own value through defineHidden.
    vm.defineHidden(objectCtor, QStringLiteral("registerClass"),
                    objectCtor->properties.value(QStringLiteral("registerClass")));

    vm.defineMethod(global, QStringLiteral("ASSetPropFlags"), assetPropFlags);
    vm.defineMethod(global, QStringLiteral("parseInt"), parseIntFn);
    vm.defineMethod(global, QStringLiteral("parseFloat"), parseFloatFn);
    vm.defineMethod(global, QStringLiteral("isNaN"), isNaNFn);
    vm.defineMethod(global, QStringLiteral("isFinite"), isFiniteFn);
    vm.defineMethod(global, QStringLiteral("escape"), escapeFn);
    vm.defineMethod(global, QStringLiteral("unescape"), unescapeFn);
    vm.defineMethod(global, QStringLiteral("getTimer"), getTimerFn);
    vm.defineMethod(global, QStringLiteral("trace"), traceFn);
    // NaN and Infinity become hidden globals.
    vm.defineHidden(global, QStringLiteral("NaN"), Avm1Value::fromNumber(std::nan("")));
    vm.defineHidden(global, QStringLiteral("Infinity"), Avm1Value::fromNumber(INFINITY));
}

} // namespace velunar::swf::builtins
