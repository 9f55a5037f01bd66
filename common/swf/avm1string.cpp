// String.
#include "avm1builtins.h"

#include <cmath>

namespace velunar::swf::builtins {

namespace {

// A primitive string or a boxed String's primitive is used as it is; anything else goes through
// vm.toString, which can call the object's own methods.
QString thisString(Avm1 &vm, const Avm1Value &self)
{
    if (self.type == Avm1Value::String)
        return self.string;
    if (self.isObject() && self.object->primitive.type == Avm1Value::String)
        return self.object->primitive.string;
    return vm.toString(self);
}

// An index argument: NaN and undefined as 0, wrapped as a 32-bit integer (4294967296 is 0),
// negatives counted from the end where allowed.
qsizetype index(Avm1 &vm, const Avm1Value &v, qsizetype size, bool fromEnd)
{
    // The value is widened to 64 bits, so adding size cannot overflow. With size 5, -2 counted
    // from the end becomes 3; without fromEnd it clamps to 0, and 7 clamps to 5.
    qint64 i = toInt32(vm.toNumber(v));
    if (i < 0 && fromEnd)
        i += size;
    return qsizetype(std::clamp<qint64>(i, 0, size));
}

Avm1Value stringConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // With no argument the value is the empty string, not "undefined".
    const Avm1Value v =
        args.empty() ? Avm1Value::fromString(QString()) : vm.madeString(vm.toString(args[0]));
    // Under new, the object being built becomes a boxed String holding the value and is returned
    // itself; a plain call returns the primitive string.
    if (vm.isConstructing() && self.isObject()) {
        self.object->className = QStringLiteral("String");
        self.object->primitive = v;
        return self;
    }
    return v;
}

// Shared by toString and valueOf: a primitive string comes back unchanged, a boxed String gives
// its primitive, and any other this becomes a new string.
Avm1Value toStringFn(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    if (self.type == Avm1Value::String)
        return self;
    if (self.isObject() && self.object->primitive.type == Avm1Value::String)
        return self.object->primitive;
    return Avm1Value::fromString(thisString(vm, self));
}

Avm1Value charAt(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const QString s = thisString(vm, self);
    const double d = vm.toNumber(arg(args, 0));
    // Only a missing or undefined position gives the empty string; any other NaN becomes 0 in
    // toInt32 and picks the first character.
    if (std::isnan(d) && (args.empty() || args[0].isUndefined()))
        return Avm1Value::fromString(QString());
    // The position wraps as a 32-bit integer does: 4294967297 is 1.
    const qint32 i = toInt32(d);
    if (i < 0 || i >= s.size())
        return Avm1Value::fromString(QString());
    return vm.madeString(s.mid(i, 1));
}

Avm1Value charCodeAt(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const QString s = thisString(vm, self);
    // Fractions are cut toward zero and NaN reads as 0, so "ab".charCodeAt(1.9) is 98. The negated
    // test also sends infinities and out-of-range positions such as 2 to NaN.
    double i = std::trunc(vm.toNumber(arg(args, 0)));
    if (std::isnan(i))
        i = 0;
    if (!(i >= 0 && i < double(s.size())))
        return Avm1Value::fromNumber(std::nan(""));
    return Avm1Value::fromNumber(s[qsizetype(i)].unicode());
}

Avm1Value fromCharCode(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    QString s;
    for (const Avm1Value &v : args) {
        // Each code wraps to 32 bits and keeps its low 16, so 65601 gives 65 ('A'). A code of 0
        // ends the string and drops every later argument.
        const quint16 c = quint16(toInt32(vm.toNumber(v)));
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return vm.madeString(s);
}

Avm1Value indexOf(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // With no needle the result is undefined rather than -1, the same as slice, substring and
    // substr with no arguments.
    if (args.empty())
        return Avm1Value();
    const QString s = thisString(vm, self);
    const QString needle = vm.toString(args[0]);
    // A negative start counts as 0. A start past the end finds nothing, while a start equal to the
    // size can still match an empty needle.
    const qint32 from = args.size() > 1 ? qMax(0, toInt32(vm.toNumber(args[1]))) : 0;
    if (from > s.size())
        return Avm1Value::fromNumber(-1);
    return Avm1Value::fromNumber(double(s.indexOf(needle, from)));
}

Avm1Value lastIndexOf(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (args.empty())
        return Avm1Value();
    const QString s = thisString(vm, self);
    const QString needle = vm.toString(args[0]);
    qsizetype from = s.size();
    // The start wraps as a 32-bit integer; undefined searches from the end, null from 0.
    if (args.size() > 1 && !args[1].isUndefined()) {
        const qint32 i = toInt32(vm.toNumber(args[1]));
        if (i < 0)
            return Avm1Value::fromNumber(-1);
        // A start above the size is cut to the size, and QString::lastIndexOf finds the last match
        // beginning at or before it.
        from = qMin(qsizetype(i), s.size());
    }
    return Avm1Value::fromNumber(double(s.lastIndexOf(needle, from)));
}

Avm1Value concat(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    QString s = thisString(vm, self);
    for (const Avm1Value &v : args) {
        s += vm.toString(v);
        // Once the text passes limits::maxStringLength, the remaining arguments are neither
        // converted nor appended.
        if (s.size() > limits::maxStringLength)
            return vm.madeString(s);
    }
    return vm.madeString(s);
}

Avm1Value slice(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (args.empty())
        return Avm1Value();
    const QString s = thisString(vm, self);
    const qsizetype from = index(vm, arg(args, 0), s.size(), true);
    // "hello".slice(-3) runs from 2 to 5 and gives "llo"; an end at or before the start gives the
    // empty string.
    const qsizetype to =
        args.size() > 1 && !args[1].isUndefined() ? index(vm, args[1], s.size(), true) : s.size();
    return vm.madeString(to > from ? s.mid(from, to - from) : QString());
}

Avm1Value substring(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (args.empty())
        return Avm1Value();
    const QString s = thisString(vm, self);
    qsizetype from = index(vm, arg(args, 0), s.size(), false);
    qsizetype to =
        args.size() > 1 && !args[1].isUndefined() ? index(vm, args[1], s.size(), false) : s.size();
    // Negative positions clamp to 0 instead of counting from the end, and reversed bounds are put
    // in order: "hello".substring(4, 1) is "ell".
    if (from > to)
        std::swap(from, to);
    return vm.madeString(s.mid(from, to - from));
}

Avm1Value substr(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (args.empty())
        return Avm1Value();
    const QString s = thisString(vm, self);
    const qsizetype from = index(vm, arg(args, 0), s.size(), true);
    // Without a length, the rest of the string from the start is taken.
    qsizetype count = s.size() - from;
    if (args.size() > 1 && !args[1].isUndefined()) {
        qint64 d = toInt32(vm.toNumber(args[1]));
        // A negative length counts from the end of the whole string, so "hello".substr(1, -3)
        // takes 5 - 3 = 2 units and gives "el". The length is then cut so it never runs past the
        // end.
        if (d < 0)
            d = std::max<qint64>(0, d + s.size());
        count = qsizetype(std::min<qint64>(d, s.size() - from));
    }
    return vm.madeString(s.mid(from, count));
}

Avm1Value split(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const QString s = thisString(vm, self);
    std::vector<Avm1Value> parts;
    const Avm1Value separator = arg(args, 0);
    qsizetype limit = limits::maxArrayLength;
    if (args.size() > 1 && !args[1].isUndefined()) {
        const double d = vm.toNumber(args[1]);
        // A NaN limit keeps no parts; other limits are clamped to 0..maxArrayLength, with
        // fractions dropped.
        limit = std::isnan(d) ? 0 : qsizetype(std::clamp(d, 0.0, double(limits::maxArrayLength)));
    }
    if (separator.isUndefined()) {
        // An undefined separator gives a one-element array holding the whole string.
        parts.push_back(Avm1Value::fromString(s));
    } else {
        const QString sep = vm.toString(separator);
        // From version 6 an empty separator splits into single UTF-16 units, and SkipEmptyParts
        // drops the empty pieces QString::split puts at both ends.
        const QStringList list = sep.isEmpty() && vm.version() >= 6
                                     ? s.split(QString(), Qt::SkipEmptyParts)
                                     : s.split(sep.isEmpty() ? QString() : sep);
        vm.work(s.size());
        for (const QString &p : list) {
            // Stops once `limit` parts are kept, so a limit of 0 gives an empty array.
            if (qsizetype(parts.size()) >= limit)
                break;
            parts.push_back(Avm1Value::fromString(p));
        }
        // Before version 6 an empty separator gives one element holding the whole string,
        // replacing whatever the loop collected.
        if (sep.isEmpty() && vm.version() < 6)
            parts.assign(1, Avm1Value::fromString(s));
    }
    return Avm1Value::fromObject(vm.newArray(std::move(parts)));
}

// The player changes case one UTF-16 unit at a time by the pairs Unicode 3.2 knew, and by two
// pairs of its own: final sigma and the unassigned U+03A2 are each other's case, and the lunate
// sigma's capital is sigma.
bool knownCasePair(char16_t a, char32_t b)
{
    // Requires the Unicode version Qt reports for both the unit and its mapping to be no later
    // than 3.2, and the mapping to fit one UTF-16 unit, so storing it as char16_t loses nothing.
    return QChar::unicodeVersion(char32_t(a)) <= QChar::Unicode_3_2 &&
           QChar::unicodeVersion(b) <= QChar::Unicode_3_2 && b <= 0xffff;
}

QString changedCase(QString s, bool upper)
{
    for (QChar &c : s) {
        const char16_t u = c.unicode();
        // For ASCII only a–z and A–Z change, by 32; other ASCII characters stay as they are.
        if (u < 0x80) {
            if (upper && u >= u'a' && u <= u'z')
                c = QChar(char16_t(u - 32));
            else if (!upper && u >= u'A' && u <= u'Z')
                c = QChar(char16_t(u + 32));
            continue;
        }
        // These pairs are checked before the general lookup, which would map final sigma to U+03A3
        // instead.
        if (upper && u == 0x03c2) {
            c = QChar(char16_t(0x03a2));
        } else if (upper && u == 0x03f2) {
            c = QChar(char16_t(0x03a3));
        } else if (!upper && u == 0x03a2) {
            c = QChar(char16_t(0x03c2));
        } else if (!c.isSurrogate()) {
            const char32_t m = upper ? QChar::toUpper(char32_t(u)) : QChar::toLower(char32_t(u));
            if (m != u && knownCasePair(u, m))
                c = QChar(char16_t(m));
        }
    }
    return s;
}

Avm1Value toUpperCase(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return vm.madeString(changedCase(thisString(vm, self), true));
}

Avm1Value toLowerCase(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return vm.madeString(changedCase(thisString(vm, self), false));
}

} // namespace

void installString(Avm1 &vm)
{
    // String inherits from Object's prototype; instance methods go on String's prototype, where
    // every string finds them.
    auto ctor = vm.defineClass(QStringLiteral("String"), stringConstructor,
                               vm.prototypeOf(QStringLiteral("Object")));
    auto proto = vm.prototypeOf(QStringLiteral("String"));
    const struct {
        const char *name;
        NativeFunction f;
    } methods[] = {
        {"toString", toStringFn},    {"valueOf", toStringFn}, {"charAt", charAt},
        {"charCodeAt", charCodeAt},  {"indexOf", indexOf},    {"lastIndexOf", lastIndexOf},
        {"concat", concat},          {"slice", slice},        {"substring", substring},
        {"substr", substr},          {"split", split},        {"toUpperCase", toUpperCase},
        {"toLowerCase", toLowerCase}};
    // valueOf and toString share one function, so both return the primitive string.
    for (const auto &m : methods)
        vm.defineMethod(proto, QLatin1String(m.name), m.f);
    // fromCharCode is defined on the constructor, so scripts call it as String.fromCharCode.
    vm.defineMethod(ctor, QStringLiteral("fromCharCode"), fromCharCode);
}

} // namespace velunar::swf::builtins
