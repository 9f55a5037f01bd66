// How scripts change the look of clips: scrollRect, cacheAsBitmap, blendMode and filters, with
// the flash.geom.Rectangle and flash.filters classes they are given in.
#include "avm1builtins.h"

#include "swfdrawing.h"
#include "swfplayer.h"

#include <cmath>

namespace velunar::swf::builtins {

namespace {

// Index i holds the name of BlendMode i + 1: getDisplayLook reads with mode - 1, and
// setDisplayLook writes back with i + 1, so the order of the 14 names must follow the enum.
const char *const blendNames[] = {"normal", "layer",      "multiply", "screen",   "lighten",
                                  "darken", "difference", "add",      "subtract", "invert",
                                  "alpha",  "erase",      "overlay",  "hardlight"};

// A clip carries at most as many filters as a place command can give it.
constexpr size_t maxFiltersPerObject = 255;

// The kind of filter an object of a filter class is, kept hidden on the object.
const QString filterTypeKey = QStringLiteral("__filterType");

// Reads a named member of a script object as a number, so callers can clamp it without meeting
// NaN. A non-object, or a result that is NaN or infinite, gives the fallback. For example, {blurX:
// "abc"} converts to NaN and yields the fallback 4.
double number(Avm1 &vm, const Avm1Value &o, const char *name, double fallback)
{
    if (!o.isObject())
        return fallback;
    const double v = vm.toNumber(vm.get(o, QLatin1String(name)));
    return std::isfinite(v) ? v : fallback;
}

// A non-object reads as false. Otherwise the member's value goes through the VM's boolean
// conversion.
bool flag(Avm1 &vm, const Avm1Value &o, const char *name)
{
    return o.isObject() && vm.toBool(vm.get(o, QLatin1String(name)));
}

QColor colour(Avm1 &vm, const Avm1Value &o, const char *rgb, const char *alpha, quint32 fallback)
{
    const quint32 n = quint32(qint64(number(vm, o, rgb, fallback)));
    const double a = std::clamp(number(vm, o, alpha, 1), 0.0, 1.0);
    return QColor((n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff, int(std::lround(a * 255)));
}

// Only an undefined argument takes the default. Null or any other value given is stored exactly as
// passed.
void put(Avm1 &vm, const Avm1Value &self, const char *name, const Avm1Value &given,
         const Avm1Value &fallback)
{
    vm.set(self, QLatin1String(name), given.type == Avm1Value::Undefined ? fallback : given);
}

Avm1Value num(double v)
{
    return Avm1Value::fromNumber(v);
}

// Rectangle(x, y, width, height)
Avm1Value rectangleConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return {};
    const char *names[] = {"x", "y", "width", "height"};
    // Each of the four members comes from its argument in order, and an undefined argument becomes
    // 0.
    for (size_t i = 0; i < 4; ++i)
        put(vm, self, names[i], arg(args, i), num(0));
    return {};
}

Avm1Value rectangleToString(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // Members are read through get and the VM's string conversion, so new Rectangle(0, 0, 100, 50)
    // prints "(x=0, y=0, w=100, h=50)".
    auto text = [&](const char *name) { return vm.toString(vm.get(self, QLatin1String(name))); };
    return vm.madeString(QStringLiteral("(x=%1, y=%2, w=%3, h=%4)")
                             .arg(text("x"), text("y"), text("width"), text("height")));
}

// The filter classes: each constructor takes the arguments in Flash's order and stores them as
// members scripts can read and change before assigning the filters to a clip.
struct FilterClass {
    // The class name as published under flash.filters.
    const char *name;
    // The Filter kind, stored hidden on each instance so that filterOf can recognise it.
    int type;
    std::vector<std::pair<const char *, double>> members; // in argument order, with defaults
};

const std::vector<FilterClass> &filterClasses()
{
    static const std::vector<FilterClass> classes = {
        {"DropShadowFilter",
         Filter::DropShadow,
         {{"distance", 4},
          {"angle", 45},
          {"color", 0},
          {"alpha", 1},
          {"blurX", 4},
          {"blurY", 4},
          {"strength", 1},
          {"quality", 1},
          {"inner", 0},
          {"knockout", 0},
          {"hideObject", 0}}},
        {"BlurFilter", Filter::Blur, {{"blurX", 4}, {"blurY", 4}, {"quality", 1}}},
        {"GlowFilter",
         Filter::Glow,
         {{"color", 0xff0000},
          {"alpha", 1},
          {"blurX", 6},
          {"blurY", 6},
          {"strength", 2},
          {"quality", 1},
          {"inner", 0},
          {"knockout", 0}}},
        {"BevelFilter",
         Filter::Bevel,
         {{"distance", 4},
          {"angle", 45},
          {"highlightColor", 0xffffff},
          {"highlightAlpha", 1},
          {"shadowColor", 0},
          {"shadowAlpha", 1},
          {"blurX", 4},
          {"blurY", 4},
          {"strength", 1},
          {"quality", 1},
          {"type", -1},
          {"knockout", 0}}},
        {"ColorMatrixFilter", Filter::ColorMatrix, {{"matrix", -1}}},
        {"ConvolutionFilter",
         Filter::Convolution,
         {{"matrixX", 0},
          {"matrixY", 0},
          {"matrix", -1},
          {"divisor", 1},
          {"bias", 0},
          {"preserveAlpha", 1},
          {"clamp", 1},
          {"color", 0},
          {"alpha", 0}}},
    };
    return classes;
}

// The members whose default is stored as a boolean rather than a number. This affects defaults
// only: arguments a script passes are stored as given.
bool isFlagMember(const char *name)
{
    const QLatin1String n(name);
    return n == QLatin1String("inner") || n == QLatin1String("knockout") ||
           n == QLatin1String("hideObject") || n == QLatin1String("preserveAlpha") ||
           n == QLatin1String("clamp");
}

// One instantiation per table index gives each class its own plain NativeFunction, which finds its
// entry without any captured state.
template <int Index>
Avm1Value filterConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return {};
    const FilterClass &fc = filterClasses()[Index];
    // filterOf treats an object as a filter only when this hidden type is present.
    vm.defineHidden(self.object, filterTypeKey, num(fc.type));
    for (size_t i = 0; i < fc.members.size(); ++i) {
        const auto &[name, fallback] = fc.members[i];
        Avm1Value dflt = isFlagMember(name) ? Avm1Value::fromBool(fallback != 0) : num(fallback);
        // Bevel's "type" defaults to the string "inner" rather than the table's -1 marker.
        if (QLatin1String(name) == QLatin1String("type"))
            dflt = Avm1Value::fromString(QStringLiteral("inner"));
        else if (QLatin1String(name) == QLatin1String("matrix")) {
            // Each construction makes a new array, so instances never share one. ColorMatrix gets
            // the 4x5 identity: k % 6 == 0 holds at 0, 6, 12 and 18, the diagonal. Convolution
            // gets an empty array.
            std::vector<Avm1Value> identity;
            if (fc.type == Filter::ColorMatrix)
                for (int k = 0; k < 20; ++k)
                    identity.push_back(num(k % 6 == 0 ? 1 : 0));
            dflt = Avm1Value::fromObject(vm.newArray(identity));
        }
        // Arguments fill members in table order. Arguments beyond the member count are ignored.
        put(vm, self, name, arg(args, i), dflt);
    }
    return {};
}

template <size_t... I>
void defineFilterClasses(Avm1 &vm, const std::shared_ptr<ScriptObject> &package,
                         std::index_sequence<I...>)
{
    // Each class is defined, removed from the global object and stored hidden in the package, so
    // scripts reach it only as flash.filters.Name.
    auto one = [&](const FilterClass &fc, NativeFunction ctor) {
        const QString name = QLatin1String(fc.name);
        auto c = vm.defineClass(name, ctor, vm.prototypeOf(QStringLiteral("Object")));
        vm.deleteProperty(Avm1Value::fromObject(vm.global()), name);
        vm.defineHidden(package, name, Avm1Value::fromObject(c));
    };
    (one(filterClasses()[I], filterConstructor<int(I)>), ...);
}

// Always returns exactly count floats. A non-array gives all zeros, a short array is padded with
// zeros, extra elements are ignored, and non-finite values become 0. For example, count 20 with 3
// elements gives those 3 followed by 17 zeros.
std::vector<float> floats(Avm1 &vm, const Avm1Value &array, size_t count)
{
    std::vector<float> out(count, 0.0f);
    if (!array.isObject() || !array.object->isArray)
        return out;
    const auto &items = array.object->elements;
    for (size_t i = 0; i < count && i < items.size(); ++i) {
        const double v = vm.toNumber(items[i]);
        out[i] = std::isfinite(v) ? float(v) : 0.0f;
    }
    return out;
}

// The filter a script's filter object describes; nothing for any other object.
std::optional<Filter> filterOf(Avm1 &vm, const Avm1Value &o)
{
    // Only an own property holding the hidden type qualifies an object, and only filter
    // constructors define that property in this code.
    if (!o.isObject() || !o.object->properties.contains(filterTypeKey))
        return std::nullopt;
    Filter f;
    f.type = int(vm.toNumber(o.object->properties.value(filterTypeKey)));
    // Each member is clamped to what the renderer accepts: blur 0..255, passes 0..15, strength
    // 0..255 and distance ±1000. A quality of 3.7 becomes 3 passes.
    constexpr double maxBlur = 255, maxDistance = 1000;
    f.blurX = std::clamp(number(vm, o, "blurX", 4), 0.0, maxBlur);
    f.blurY = std::clamp(number(vm, o, "blurY", 4), 0.0, maxBlur);
    f.passes = std::clamp(int(number(vm, o, "quality", 1)), 0, 15);
    f.strength = std::clamp(number(vm, o, "strength", 1), 0.0, 255.0);
    f.distance = std::clamp(number(vm, o, "distance", 4), -maxDistance, maxDistance);
    // Degrees are converted to radians without clamping, so 45 becomes π/4.
    f.angle = number(vm, o, "angle", 45) * M_PI / 180;
    // These two flags are read for every kind, and Bevel then sets inner again from its "type"
    // string.
    f.inner = flag(vm, o, "inner");
    f.knockout = flag(vm, o, "knockout");
    switch (f.type) {
    case Filter::DropShadow:
        f.color = colour(vm, o, "color", "alpha", 0);
        // A drop shadow with hideObject set does not draw the source object with the shadow.
        f.compositeSource = !flag(vm, o, "hideObject");
        break;
    case Filter::Glow:
        f.color = colour(vm, o, "color", "alpha", 0xff0000);
        break;
    case Filter::Bevel: {
        f.highlight = colour(vm, o, "highlightColor", "highlightAlpha", 0xffffff);
        f.color = colour(vm, o, "shadowColor", "shadowAlpha", 0);
        // "outer" gives an outer bevel. "full" gives onTop with inner cleared. Any other string,
        // including the default "inner", gives an inner bevel.
        const QString type = vm.toString(vm.get(o, QStringLiteral("type")));
        f.inner = type != QLatin1String("outer");
        f.onTop = type == QLatin1String("full");
        if (f.onTop)
            f.inner = false;
        break;
    }
    case Filter::ColorMatrix:
        // The colour matrix always holds 20 floats, whatever length the array has.
        f.colorMatrix = floats(vm, vm.get(o, QStringLiteral("matrix")), 20);
        break;
    case Filter::Convolution: {
        // Each side is clamped to 0..15, and exactly matrixX × matrixY floats are read: 3 × 3
        // reads 9, and a side of 0 reads none.
        f.matrixX = std::clamp(int(number(vm, o, "matrixX", 0)), 0, 15);
        f.matrixY = std::clamp(int(number(vm, o, "matrixY", 0)), 0, 15);
        f.matrix = floats(vm, vm.get(o, QStringLiteral("matrix")), size_t(f.matrixX * f.matrixY));
        f.divisor = number(vm, o, "divisor", 1);
        f.bias = number(vm, o, "bias", 0);
        f.preserveAlpha = flag(vm, o, "preserveAlpha");
        f.clamp = flag(vm, o, "clamp");
        f.color = colour(vm, o, "color", "alpha", 0);
        break;
    }
    default:
        break;
    }
    return f;
}

// A new script object for a filter of the display list, so a script reads what it assigned.
Avm1Value filterObject(Avm1 &vm, const Filter &f)
{
    // The table entry is found by kind, and an unknown kind returns undefined, which
    // getDisplayLook leaves out of the array.
    const auto &classes = filterClasses();
    for (size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].type != f.type)
            continue;
        // The constructor is looked up by path on each call. Constructing with no arguments fills
        // every member with its default before the filter's values overwrite them below.
        auto package = vm.get(vm.get(Avm1Value::fromObject(vm.global()), QStringLiteral("flash")),
                              QStringLiteral("filters"));
        const Avm1Value o =
            vm.construct(vm.get(package, QLatin1String(classes[i].name)), std::vector<Avm1Value>());
        if (!o.isObject())
            return {};
        // Packs the channels back into 0xRRGGBB, with alpha written separately as 0..1. For
        // example, (0x33, 0x66, 0x99) becomes 3368601.
        auto rgb = [](const QColor &c) {
            return num((c.red() << 16) | (c.green() << 8) | c.blue());
        };
        // Blur and quality are written for every kind of filter.
        vm.set(o, QStringLiteral("blurX"), num(f.blurX));
        vm.set(o, QStringLiteral("blurY"), num(f.blurY));
        vm.set(o, QStringLiteral("quality"), num(f.passes));
        if (f.type == Filter::Blur || f.type == Filter::ColorMatrix ||
            f.type == Filter::Convolution)
            return o;
        vm.set(o, QStringLiteral("strength"), num(f.strength));
        vm.set(o, QStringLiteral("knockout"), Avm1Value::fromBool(f.knockout));
        // Bevel exposes highlight/shadow colour pairs. Drop shadow and glow expose color, alpha
        // and inner.
        if (f.type == Filter::Bevel) {
            vm.set(o, QStringLiteral("highlightColor"), rgb(f.highlight));
            vm.set(o, QStringLiteral("highlightAlpha"), num(f.highlight.alphaF()));
            vm.set(o, QStringLiteral("shadowColor"), rgb(f.color));
            vm.set(o, QStringLiteral("shadowAlpha"), num(f.color.alphaF()));
        } else {
            vm.set(o, QStringLiteral("color"), rgb(f.color));
            vm.set(o, QStringLiteral("alpha"), num(f.color.alphaF()));
            vm.set(o, QStringLiteral("inner"), Avm1Value::fromBool(f.inner));
        }
        // Glow has no offset. Drop shadow and bevel get the angle back in degrees, so π/4 reads as
        // 45.
        if (f.type != Filter::Glow) {
            vm.set(o, QStringLiteral("distance"), num(f.distance));
            vm.set(o, QStringLiteral("angle"), num(f.angle * 180 / M_PI));
        }
        return o;
    }
    return {};
}

// Returns the object already stored under the name, so a second call reuses the same package.
// Otherwise a new object is stored there hidden.
std::shared_ptr<ScriptObject> package(Avm1 &vm, const std::shared_ptr<ScriptObject> &parent,
                                      const QString &name)
{
    const Avm1Value existing = vm.get(Avm1Value::fromObject(parent), name);
    if (existing.isObject())
        return existing.object;
    auto p = vm.newObject();
    vm.defineHidden(parent, name, Avm1Value::fromObject(p));
    return p;
}

// clip.setMask(mask): the clip shows only inside the mask's outline and the mask is no longer
// drawn itself; null (or anything that is not a clip) takes the mask away again.
Avm1Value setMask(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Returns false only when self is not a display object; every other case returns true.
    DisplayObject *o = vm.displayOf(self);
    if (!o)
        return Avm1Value::fromBool(false);
    const Avm1Value given = arg(args, 0);
    // A string is resolved as a target path relative to the clip's parent. Any other value must
    // itself be a clip.
    DisplayObject *m = given.type == Avm1Value::String ? vm.resolveTarget(o->parent, given.string)
                                                       : vm.displayOf(given);
    // Both sides of the old link are cleared first, so a clip has at most one mask and a mask
    // masks at most one clip.
    if (const auto old = o->mask.lock())
        old->maskOf.reset();
    o->mask.reset();
    // Null, a non-clip or the clip itself leaves the clip unmasked.
    if (m && m != o) {
        // A mask that was already masking another clip is taken from that clip.
        if (const auto before = m->maskOf.lock())
            before->mask.reset();
        // Both links are weak pointers, so neither clip keeps the other alive. weak_from_this
        // needs the objects to be held by shared_ptr.
        m->maskOf = o->weak_from_this();
        o->mask = m->weak_from_this();
    }
    return Avm1Value::fromBool(true);
}

// flash.geom.Matrix(a, b, c, d, tx, ty), the identity when given nothing.
Avm1Value matrixConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return {};
    const char *names[] = {"a", "b", "c", "d", "tx", "ty"};
    const double identity[] = {1, 0, 0, 1, 0, 0};
    // Each entry takes its argument, and an undefined argument takes the identity value at the
    // same position.
    for (size_t i = 0; i < 6; ++i)
        put(vm, self, names[i], arg(args, i), num(identity[i]));
    return {};
}

// The matrix of a scale, then a turn, then a move, as the player builds it.
void setBox(Avm1 &vm, const Avm1Value &self, double sx, double sy, double turn, double tx,
            double ty)
{
    // With turn = 0 the result is simply a = sx and d = sy. With turn = π/2 it is a = 0, b = sy, c
    // = -sx and d = 0.
    const double c = std::cos(turn), s = std::sin(turn);
    const double values[] = {sx * c, sy * s, -sx * s, sy * c, tx, ty};
    const char *names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (size_t i = 0; i < 6; ++i)
        vm.set(self, QLatin1String(names[i]), num(values[i]));
}

double numberArg(Avm1 &vm, const std::vector<Avm1Value> &args, size_t i)
{
    // A missing argument or a non-finite value becomes 0.
    const double v = i < args.size() ? vm.toNumber(args[i]) : 0;
    return std::isfinite(v) ? v : 0;
}

// createBox(scaleX, scaleY, rotation, tx, ty)
Avm1Value matrixCreateBox(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Rotation is in radians because it goes straight to cos and sin. With no arguments at all the
    // scale is 0.
    setBox(vm, self, numberArg(vm, args, 0), numberArg(vm, args, 1), numberArg(vm, args, 2),
           numberArg(vm, args, 3), numberArg(vm, args, 4));
    return {};
}

// Gradients span 1638.4 pixels square before their matrix.
constexpr double gradientSide = 1638.4;

// createGradientBox(width, height, rotation, tx, ty): the gradient fills the box.
Avm1Value matrixCreateGradientBox(Avm1 &vm, const Avm1Value &self,
                                  const std::vector<Avm1Value> &args)
{
    // Scales the gradient square to the box and moves its centre to the box centre. For example, w
    // = 100 and h = 50 give a scale of about 0.061 by 0.0305 and a move of (tx + 50, ty + 25).
    const double w = numberArg(vm, args, 0), h = numberArg(vm, args, 1);
    setBox(vm, self, w / gradientSide, h / gradientSide, numberArg(vm, args, 2),
           numberArg(vm, args, 3) + w / 2, numberArg(vm, args, 4) + h / 2);
    return {};
}

// A gradient's matrix in twips from what a script gives: a box {matrixType: "box", x, y, w, h,
// r}, a Matrix {a, b, c, d, tx, ty}, or the older {a, b, d, e, g, h} of a 3x3 matrix.
Matrix gradientMatrix(Avm1 &vm, const Avm1Value &m)
{
    // The forms are tried in order: matrixType "box", then any object with tx, then the 3x3
    // letters. Only translations are multiplied by 20 to convert pixels to twips. Example box: x =
    // 10, y = 0, w = 200, h = 100, r = 0 gives a ≈ 0.122, d ≈ 0.061, tx = (10 + 100) × 20 = 2200
    // and ty = 50 × 20 = 1000.
    Matrix out;
    if (vm.toString(vm.get(m, QStringLiteral("matrixType"))) == QLatin1String("box")) {
        const double w = number(vm, m, "w", 0), h = number(vm, m, "h", 0);
        const double turn = number(vm, m, "r", 0);
        const double c = std::cos(turn), s = std::sin(turn);
        out = {w / gradientSide * c,
               h / gradientSide * s,
               -w / gradientSide * s,
               h / gradientSide * c,
               (number(vm, m, "x", 0) + w / 2) * 20,
               (number(vm, m, "y", 0) + h / 2) * 20};
    } else if (!vm.get(m, QStringLiteral("tx")).isUndefined()) {
        out = {number(vm, m, "a", 1), number(vm, m, "b", 0),       number(vm, m, "c", 0),
               number(vm, m, "d", 1), number(vm, m, "tx", 0) * 20, number(vm, m, "ty", 0) * 20};
    } else {
        // In the 3x3 form, d and e fill the c and d slots, and g and h are the translations.
        out = {number(vm, m, "a", 1), number(vm, m, "b", 0),      number(vm, m, "d", 0),
               number(vm, m, "e", 1), number(vm, m, "g", 0) * 20, number(vm, m, "h", 0) * 20};
    }
    return out;
}

// A gradient has at most this many colours.
constexpr size_t maxGradientColours = 15;

// beginGradientFill(type, colors, alphas, ratios, matrix, spread, interpolation, focal):
// "linear" or "radial"; arrays of one length; anything else starts no fill at all.
Avm1Value beginGradientFill(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // A self that is not a clip does nothing.
    DisplayObject *o = vm.displayOf(self);
    if (!o)
        return {};
    SwfDrawing &drawing = vm.player().drawing(*o);
    const QString type = vm.toString(arg(args, 0));
    const Avm1Value colours = arg(args, 1), alphas = arg(args, 2), ratios = arg(args, 3);
    const auto isArray = [](const Avm1Value &v) { return v.isObject() && v.object->isArray; };
    // A bad type, a non-array list or a non-object matrix ends the current fill, so later drawing
    // is unfilled.
    if ((type != QLatin1String("linear") && type != QLatin1String("radial")) || !isArray(colours) ||
        !isArray(alphas) || !isArray(ratios) || !arg(args, 4).isObject()) {
        drawing.endFill();
        return {};
    }
    // The shortest of the three arrays sets the count, capped at 15. For example, 3 colours, 2
    // alphas and 4 ratios give 2 stops.
    const size_t n = std::min({colours.object->elements.size(), alphas.object->elements.size(),
                               ratios.object->elements.size(), maxGradientColours});
    FillStyle fill;
    // A missing focal becomes 0. A radial fill with a non-zero focal point becomes a Focal fill.
    const double focal = std::clamp(numberArg(vm, args, 7), -1.0, 1.0);
    fill.type = type == QLatin1String("linear") ? FillStyle::Linear
                : focal != 0                    ? FillStyle::Focal
                                                : FillStyle::Radial;
    fill.gradient.focal = focal;
    const QString spread = vm.toString(arg(args, 5));
    // Pad is 0 and is also used for any unknown string. Reflect is 1 and repeat is 2.
    fill.gradient.spread = spread == QLatin1String("reflect")  ? 1
                           : spread == QLatin1String("repeat") ? 2
                                                               : 0;
    fill.gradient.interpolation = vm.toString(arg(args, 6)) == QLatin1String("linearRGB");
    for (size_t i = 0; i < n; ++i) {
        // The colour wraps through toInt32. Alpha is a percentage that becomes 100 when
        // non-finite, so 50 gives lround(127.5) = 128. The ratio is clamped to 0..255, becomes 0
        // when non-finite, and a fractional ratio is truncated.
        const quint32 rgb = quint32(toInt32(vm.toNumber(colours.object->elements[i])));
        double a = vm.toNumber(alphas.object->elements[i]);
        a = std::isfinite(a) ? std::clamp(a, 0.0, 100.0) : 100;
        const double r = vm.toNumber(ratios.object->elements[i]);
        fill.gradient.records.push_back({int(std::isfinite(r) ? std::clamp(r, 0.0, 255.0) : 0),
                                         QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff,
                                                int(std::lround(a * 2.55)))});
    }
    // Empty arrays give no stops and end the fill, just as invalid input does.
    if (fill.gradient.records.empty()) {
        drawing.endFill();
        return {};
    }
    fill.matrix = gradientMatrix(vm, arg(args, 4));
    drawing.beginFill(fill);
    return {};
}

} // namespace

void installDisplayLook(Avm1 &vm)
{
    // The packages must exist before the classes are stored in them. getDisplayLook and
    // filterObject later construct through the flash.geom and flash.filters paths.
    auto flash = package(vm, vm.global(), QStringLiteral("flash"));
    auto geom = package(vm, flash, QStringLiteral("geom"));
    auto filters = package(vm, flash, QStringLiteral("filters"));
    auto rect = vm.defineClass(QStringLiteral("Rectangle"), rectangleConstructor,
                               vm.prototypeOf(QStringLiteral("Object")));
    // The class stays reachable only as flash.geom.Rectangle. prototypeOf still finds its
    // prototype by name after the global is deleted.
    vm.deleteProperty(Avm1Value::fromObject(vm.global()), QStringLiteral("Rectangle"));
    vm.defineHidden(geom, QStringLiteral("Rectangle"), Avm1Value::fromObject(rect));
    vm.defineMethod(vm.prototypeOf(QStringLiteral("Rectangle")), QStringLiteral("toString"),
                    rectangleToString);
    // The count 6 must equal the size of the filterClasses() table.
    defineFilterClasses(vm, filters, std::make_index_sequence<6>());
    auto clip = vm.prototypeOf(QStringLiteral("MovieClip"));
    vm.defineMethod(clip, QStringLiteral("setMask"), setMask);
    vm.defineMethod(clip, QStringLiteral("beginGradientFill"), beginGradientFill);
    auto matrix = vm.defineClass(QStringLiteral("Matrix"), matrixConstructor,
                                 vm.prototypeOf(QStringLiteral("Object")));
    vm.deleteProperty(Avm1Value::fromObject(vm.global()), QStringLiteral("Matrix"));
    vm.defineHidden(geom, QStringLiteral("Matrix"), Avm1Value::fromObject(matrix));
    auto matrixProto = vm.prototypeOf(QStringLiteral("Matrix"));
    vm.defineMethod(matrixProto, QStringLiteral("createBox"), matrixCreateBox);
    vm.defineMethod(matrixProto, QStringLiteral("createGradientBox"), matrixCreateGradientBox);
}

// Returns true only when it handled the name and set *out. Other names, and movies below version
// 8, return false with *out untouched.
bool getDisplayLook(Avm1 &vm, DisplayObject &o, const QString &name, Avm1Value *out)
{
    if (vm.version() < 8)
        return false;
    if (name == QLatin1String("scrollRect")) {
        // A clip with no scrollRect reads as undefined.
        if (!o.scrollRect) {
            *out = Avm1Value();
            return true;
        }
        // Twips are divided by 20 into pixels, so 2000 twips reads as 100. Each read builds a new
        // Rectangle, so changing it does not affect the clip until it is assigned back.
        const QRectF r = *o.scrollRect;
        *out = vm.construct(
            vm.get(vm.get(vm.get(Avm1Value::fromObject(vm.global()), QStringLiteral("flash")),
                          QStringLiteral("geom")),
                   QStringLiteral("Rectangle")),
            {num(r.x() / 20), num(r.y() / 20), num(r.width() / 20), num(r.height() / 20)});
        return true;
    }
    if (name == QLatin1String("cacheAsBitmap")) {
        *out = Avm1Value::fromBool(o.cacheAsBitmap);
        return true;
    }
    if (name == QLatin1String("blendMode")) {
        // A mode outside 1..14 is clamped to the first or last name, so mode 0 reads as "normal".
        const int i = int(o.blendMode) - 1;
        *out = Avm1Value::fromString(QLatin1String(blendNames[std::clamp(i, 0, 13)]));
        return true;
    }
    if (name == QLatin1String("filters")) {
        // Each read gives a new array with a new object per filter, and filters of an unknown kind
        // are left out.
        std::vector<Avm1Value> items;
        for (const Filter &f : o.filters)
            if (Avm1Value v = filterObject(vm, f); v.isObject())
                items.push_back(v);
        *out = Avm1Value::fromObject(vm.newArray(std::move(items)));
        return true;
    }
    return false;
}

bool setDisplayLook(Avm1 &vm, DisplayObject &o, const QString &name, const Avm1Value &value)
{
    // Follows the same version gate and return rule as getDisplayLook.
    if (vm.version() < 8)
        return false;
    if (name == QLatin1String("scrollRect")) {
        // Null, undefined or any non-object removes the scroll rectangle.
        if (!value.isObject()) {
            o.scrollRect.reset();
            return true;
        }
        // Pixels become twips, with non-finite members read as 0. For example, {x: 10, y: 5,
        // width: 100, height: 50} becomes (200, 100, 2000, 1000).
        const QRectF r(number(vm, value, "x", 0) * 20, number(vm, value, "y", 0) * 20,
                       number(vm, value, "width", 0) * 20, number(vm, value, "height", 0) * 20);
        o.scrollRect = r;
        return true;
    }
    if (name == QLatin1String("cacheAsBitmap")) {
        o.cacheAsBitmap = vm.toBool(value);
        return true;
    }
    if (name == QLatin1String("blendMode")) {
        // A name or the number of a mode; anything else leaves the mode as it is.
        if (value.type == Avm1Value::String) {
            const QString s = vm.toString(value);
            for (int i = 0; i < 14; ++i)
                if (s == QLatin1String(blendNames[i]))
                    o.blendMode = BlendMode(i + 1);
        } else {
            // A fractional number is truncated, so 2.9 selects mode 2, "layer".
            const double n = vm.toNumber(value);
            if (n >= 1 && n <= 14)
                o.blendMode = BlendMode(int(n));
        }
        return true;
    }
    if (name == QLatin1String("filters")) {
        // The list is cleared first, so a non-array removes every filter. Items that are not
        // filter objects are skipped, and at most 255 are kept.
        o.filters.clear();
        if (value.isObject() && value.object->isArray)
            for (const Avm1Value &item : value.object->elements)
                if (auto f = filterOf(vm, item); f && o.filters.size() < maxFiltersPerObject)
                    o.filters.push_back(*f);
        return true;
    }
    return false;
}

} // namespace velunar::swf::builtins
