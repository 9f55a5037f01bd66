// Number, Boolean and Math.
#include "avm1builtins.h"

#include <QRandomGenerator>

#include <cmath>

namespace velunar::swf::builtins {

namespace {

// Gives the value of the wanted type when self already has that type, or the primitive a wrapper
// object holds, so the toString and valueOf methods below work both on bare values and on objects
// built with new. Any other value, including a wrapper of the other type, yields undefined.
Avm1Value primitiveOf(const Avm1Value &self, Avm1Value::Type type)
{
    if (self.type == type)
        return self;
    if (self.isObject() && self.object->primitive.type == type)
        return self.object->primitive;
    return {};
}

Avm1Value numberConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Number() with no argument gives 0.
    const Avm1Value v = Avm1Value::fromNumber(args.empty() ? 0 : vm.toNumber(args[0]));
    // As a constructor, the value is stored on the new object and the object is returned. As a
    // plain call, the bare number is returned with no object.
    if (vm.isConstructing() && self.isObject()) {
        self.object->className = QStringLiteral("Number");
        self.object->primitive = v;
        return self;
    }
    return v;
}

Avm1Value numberToStringFn(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value p = primitiveOf(self, Avm1Value::Number);
    // No number is found here, so a generic object text comes back instead.
    if (p.isUndefined())
        return Avm1Value::fromString(QStringLiteral("[object Object]"));
    const double n = p.number;
    const int radix = args.empty() || args[0].isUndefined() ? 10 : toInt32(vm.toNumber(args[0]));
    // Radix 10, radixes outside 2..36 and NaN or infinities all use the ordinary decimal form. For
    // example, (5).toString(37) prints "5".
    if (radix == 10 || radix < 2 || radix > 36 || !std::isfinite(n))
        return vm.madeString(numberToString(n));
    // Other radixes print the integer part, as a 32-bit number.
    qint64 v = toInt32(n);
    // The sign is split off and the digits are built from the magnitude. The value is held in 64
    // bits, so negating the smallest 32-bit number cannot overflow.
    const bool negative = v < 0;
    quint64 u = quint64(negative ? -v : v);
    QString out;
    // The loop is a do-while so that zero still yields the single digit "0".
    do {
        // Digits are taken least significant first and prepended. For example, -255 in radix 16
        // gives digits 15 and 15, so "ff", then "-ff".
        const int d = int(u % quint64(radix));
        // Digit values of 10 and up become lowercase letters, from 'a' for 10 to 'z' for 35.
        out.prepend(QLatin1Char(char(d < 10 ? '0' + d : 'a' + d - 10)));
        u /= quint64(radix);
    } while (u);
    if (negative)
        out.prepend(QLatin1Char('-'));
    return vm.madeString(out);
}

Avm1Value numberValueOf(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return primitiveOf(self, Avm1Value::Number);
}

Avm1Value booleanConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Boolean with no argument is false when constructed.
    const Avm1Value v = Avm1Value::fromBool(!args.empty() && vm.toBool(args[0]));
    if (vm.isConstructing() && self.isObject()) {
        self.object->className = QStringLiteral("Boolean");
        self.object->primitive = v;
        return self;
    }
    // Boolean() of nothing is nothing.
    return args.empty() ? Avm1Value() : v;
}

Avm1Value booleanToString(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    const Avm1Value p = primitiveOf(self, Avm1Value::Boolean);
    // Otherwise the stored true or false is turned into its text.
    return p.isUndefined() ? Avm1Value::fromString(QStringLiteral("[object Object]"))
                           : Avm1Value::fromString(p.toString());
}

Avm1Value booleanValueOf(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    return primitiveOf(self, Avm1Value::Boolean);
}

// A missing argument reads as NaN, so each Math function given too few arguments computes on NaN.
double num(Avm1 &vm, const std::vector<Avm1Value> &args, size_t i)
{
    return i < args.size() ? vm.toNumber(args[i]) : std::nan("");
}

#define MATH1(NAME, EXPR)                                                                          \
    Avm1Value NAME(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)                \
    {                                                                                              \
        const double a = num(vm, args, 0);                                                         \
        return Avm1Value::fromNumber(EXPR);                                                        \
    }

MATH1(mathAbs, std::fabs(a))
MATH1(mathAcos, std::acos(a))
MATH1(mathAsin, std::asin(a))
MATH1(mathAtan, std::atan(a))
MATH1(mathCeil, std::ceil(a))
MATH1(mathCos, std::cos(a))
MATH1(mathExp, std::exp(a))
MATH1(mathFloor, std::floor(a))
MATH1(mathLog, std::log(a))
MATH1(mathRound, std::floor(a + 0.5))
MATH1(mathSin, std::sin(a))
MATH1(mathSqrt, std::sqrt(a))
MATH1(mathTan, std::tan(a))

Avm1Value mathAtan2(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromNumber(std::atan2(num(vm, args, 0), num(vm, args, 1)));
}

Avm1Value mathPow(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromNumber(std::pow(num(vm, args, 0), num(vm, args, 1)));
}

Avm1Value mathMin(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // With no arguments, min gives Infinity and max gives -Infinity.
    if (args.empty())
        return Avm1Value::fromNumber(INFINITY);
    // A missing second value is undefined, converted as any other.
    const double a = num(vm, args, 0), b = num(vm, args, 1);
    // Only the first two arguments are read. Any NaN makes the result NaN, which std::min alone
    // would not guarantee. For example, Math.min(3) compares 3 with NaN and gives NaN.
    return Avm1Value::fromNumber(std::isnan(a) || std::isnan(b) ? std::nan("") : std::min(a, b));
}

Avm1Value mathMax(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    if (args.empty())
        return Avm1Value::fromNumber(-INFINITY);
    const double a = num(vm, args, 0), b = num(vm, args, 1);
    return Avm1Value::fromNumber(std::isnan(a) || std::isnan(b) ? std::nan("") : std::max(a, b));
}

Avm1Value mathRandom(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return Avm1Value::fromNumber(QRandomGenerator::global()->generateDouble());
}

Avm1Value intFn(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    return Avm1Value::fromNumber(toInt32(num(vm, args, 0)));
}

} // namespace

void installNumbers(Avm1 &vm)
{
    auto objectProto = vm.prototypeOf(QStringLiteral("Object"));
    // The class object is kept so that the Number constants can be hung on it directly, not on its
    // prototype.
    auto number = vm.defineClass(QStringLiteral("Number"), numberConstructor, objectProto);
    auto numberProto = vm.prototypeOf(QStringLiteral("Number"));
    vm.defineMethod(numberProto, QStringLiteral("toString"), numberToStringFn);
    vm.defineMethod(numberProto, QStringLiteral("valueOf"), numberValueOf);
    vm.defineHidden(number, QStringLiteral("MAX_VALUE"),
                    Avm1Value::fromNumber(1.79769313486231e+308));
    vm.defineHidden(number, QStringLiteral("MIN_VALUE"),
                    Avm1Value::fromNumber(4.9406564584124654e-324));
    vm.defineHidden(number, QStringLiteral("NaN"), Avm1Value::fromNumber(std::nan("")));
    vm.defineHidden(number, QStringLiteral("POSITIVE_INFINITY"), Avm1Value::fromNumber(INFINITY));
    vm.defineHidden(number, QStringLiteral("NEGATIVE_INFINITY"), Avm1Value::fromNumber(-INFINITY));

    vm.defineClass(QStringLiteral("Boolean"), booleanConstructor, objectProto);
    auto booleanProto = vm.prototypeOf(QStringLiteral("Boolean"));
    vm.defineMethod(booleanProto, QStringLiteral("toString"), booleanToString);
    vm.defineMethod(booleanProto, QStringLiteral("valueOf"), booleanValueOf);

    auto math = vm.newObject();
    // Math is a plain object stored on the global, not a class, so it has no constructor.
    vm.defineHidden(vm.global(), QStringLiteral("Math"), Avm1Value::fromObject(math));
    const struct {
        const char *name;
        NativeFunction f;
    } functions[] = {{"abs", mathAbs},   {"acos", mathAcos},     {"asin", mathAsin},
                     {"atan", mathAtan}, {"atan2", mathAtan2},   {"ceil", mathCeil},
                     {"cos", mathCos},   {"exp", mathExp},       {"floor", mathFloor},
                     {"log", mathLog},   {"max", mathMax},       {"min", mathMin},
                     {"pow", mathPow},   {"random", mathRandom}, {"round", mathRound},
                     {"sin", mathSin},   {"sqrt", mathSqrt},     {"tan", mathTan}};
    for (const auto &f : functions)
        vm.defineMethod(math, QLatin1String(f.name), f.f);
    const struct {
        const char *name;
        double value;
    } constants[] = {
        {"E", M_E},         {"LN10", M_LN10}, {"LN2", M_LN2},         {"LOG10E", M_LOG10E},
        {"LOG2E", M_LOG2E}, {"PI", M_PI},     {"SQRT1_2", M_SQRT1_2}, {"SQRT2", M_SQRT2}};
    // insert hands back the new entry, whose flags are set in place. This keeps each constant
    // hidden from enumeration and protected from deletion and reassignment.
    for (const auto &c : constants)
        math->properties.insert(QLatin1String(c.name), Avm1Value::fromNumber(c.value)).flags =
            DontEnum | DontDelete | ReadOnly;
    // int is a global function that gives the 32-bit integer conversion of its argument as a
    // number.
    vm.defineMethod(vm.global(), QStringLiteral("int"), intFn);
}

} // namespace velunar::swf::builtins
