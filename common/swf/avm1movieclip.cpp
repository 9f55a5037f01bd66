// MovieClip, Button, TextField and TextFormat.
#include "avm1builtins.h"

#include "swfdrawing.h"
#include "swfplayer.h"

#include <cmath>

namespace velunar::swf::builtins {

namespace {

DisplayObject *clipOf(Avm1 &vm, const Avm1Value &self)
{
    return vm.displayOf(self);
}

int frameArg(Avm1 &vm, DisplayObject &o, const Avm1Value &f, bool play)
{
    // A text that is no number, or an object's text, names a label.
    if ((f.type == Avm1Value::String && std::isnan(vm.toNumber(f))) || f.isObject()) {
        vm.player().gotoLabel(o, vm.toString(f), play);
        return 0;
    }
    // The frame number wraps to 32 bits, one taken off as the player does; what comes out
    // below the first frame goes nowhere.
    const qint32 frame = qint32(quint32(toInt32(vm.toNumber(f))) - 1u);
    if (frame >= 0)
        vm.player().gotoFrame(o, frame, play);
    return 0;
}

#define CLIP_METHOD(NAME)                                                                          \
    Avm1Value NAME(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)            \
    {                                                                                              \
        DisplayObject *o = clipOf(vm, self);                                                       \
        if (!o)                                                                                    \
            return {};                                                                             \
        Q_UNUSED(args);

CLIP_METHOD(play)
o->playing = true;
return {};
}

CLIP_METHOD(stop)
o->playing = false;
return {};
}

CLIP_METHOD(gotoAndPlay)
frameArg(vm, *o, arg(args, 0), true);
return {};
}

CLIP_METHOD(gotoAndStop)
frameArg(vm, *o, arg(args, 0), false);
return {};
}

CLIP_METHOD(nextFrame)
vm.player().gotoFrame(*o, o->currentFrame + 1, false);
return {};
}

CLIP_METHOD(prevFrame)
vm.player().gotoFrame(*o, o->currentFrame - 1, false);
return {};
}

CLIP_METHOD(getDepth)
return Avm1Value::fromNumber(depthToScript(o->depth));
}

CLIP_METHOD(getNextHighestDepth)
qint64 depth = 0;
for (auto &[d, c] : o->children)
    depth = qMax(depth, qint64(depthToScript(d)) + 1);
return Avm1Value::fromNumber(depth);
}

CLIP_METHOD(getInstanceAtDepth)
const auto it = o->children.find(depthFromScript(toInt32(vm.toNumber(arg(args, 0)))));
return it == o->children.end() ? Avm1Value() : vm.displayValue(it->second.get());
}

CLIP_METHOD(swapDepths)
const Avm1Value t = arg(args, 0);
if (DisplayObject *other = vm.displayOf(t)) {
    if (other->parent == o->parent)
        vm.player().swapDepths(*o, other->depth);
} else if (t.type == Avm1Value::String) {
    if (DisplayObject *named = vm.resolveTarget(o->parent, t.string);
        named && named->parent == o->parent)
        vm.player().swapDepths(*o, named->depth);
} else {
    const double d = vm.toNumber(t);
    if (!std::isnan(d))
        vm.player().swapDepths(*o, depthFromScript(toInt32(d)));
}
return {};
}

void applyInit(Avm1 &vm, DisplayObject *made, const Avm1Value &init)
{
    if (!made || !init.isObject())
        return;
    const Avm1Value target = vm.displayValue(made);
    init.object->properties.forEach([&](const PropertyMap::Entry &e) {
        if (!(e.flags & DontEnum))
            vm.set(target, e.key, e.value);
    });
}

CLIP_METHOD(createEmptyMovieClip)
auto made = vm.player().createEmptyClip(*o, vm.toString(arg(args, 0)),
                                        depthFromScript(toInt32(vm.toNumber(arg(args, 1)))));
return vm.displayValue(made.get());
}

CLIP_METHOD(createTextField)
const QRectF bounds(0, 0, vm.toNumber(arg(args, 4)) * 20, vm.toNumber(arg(args, 5)) * 20);
auto field = vm.player().createTextField(
    *o, vm.toString(arg(args, 0)), depthFromScript(toInt32(vm.toNumber(arg(args, 1)))), bounds);
if (field) {
    field->matrix.tx = std::round(vm.toNumber(arg(args, 2)) * 20);
    field->matrix.ty = std::round(vm.toNumber(arg(args, 3)) * 20);
}
return vm.version() >= 8 ? vm.displayValue(field.get()) : Avm1Value();
}

CLIP_METHOD(duplicateMovieClip)
auto made = vm.player().duplicateClip(*o, vm.toString(arg(args, 0)),
                                      depthFromScript(toInt32(vm.toNumber(arg(args, 1)))));
applyInit(vm, made.get(), arg(args, 2));
return vm.displayValue(made.get());
}

CLIP_METHOD(attachMovie)
auto made = vm.player().attachMovie(*o, vm.toString(arg(args, 0)), vm.toString(arg(args, 1)),
                                    depthFromScript(toInt32(vm.toNumber(arg(args, 2)))));
applyInit(vm, made.get(), arg(args, 3));
return vm.displayValue(made.get());
}

CLIP_METHOD(removeMovieClip)
if (vm.player().removableByScript(*o))
    vm.player().removeObject(*o);
return {};
}

CLIP_METHOD(startDrag)
QRectF bounds;
if (args.size() >= 5)
    bounds = QRectF(QPointF(vm.toNumber(args[1]), vm.toNumber(args[2])),
                    QPointF(vm.toNumber(args[3]), vm.toNumber(args[4])));
vm.player().startDrag(*o, vm.toBool(arg(args, 0)), bounds);
return {};
}

CLIP_METHOD(stopDrag)
vm.player().stopDrag();
return {};
}

CLIP_METHOD(hitTest)
if (args.size() >= 2) {
    const QPointF p(vm.toNumber(args[0]) * 20, vm.toNumber(args[1]) * 20);
    const bool shape = args.size() > 2 && vm.toBool(args[2]);
    return Avm1Value::fromBool(vm.player().hitTest(*o, p, shape));
}
DisplayObject *other = vm.displayOf(arg(args, 0));
if (!other && arg(args, 0).type == Avm1Value::String)
    other = vm.resolveTarget(o, arg(args, 0).string);
if (!other)
    return Avm1Value::fromBool(false);
const QRectF a = vm.player().boundsIn(*o, nullptr), b = vm.player().boundsIn(*other, nullptr);
return Avm1Value::fromBool(!a.isEmpty() && !b.isEmpty() && a.intersects(b));
}

CLIP_METHOD(getBounds)
DisplayObject *space = args.empty() ? o : vm.displayOf(args[0]);
if (!space && !args.empty() && args[0].type == Avm1Value::String)
    space = vm.resolveTarget(o, args[0].string);
if (!space)
    space = o;
const QRectF b = vm.player().boundsIn(*o, space);
auto r = vm.newObject();
const bool empty = b.isNull();
r->properties.insert(QStringLiteral("xMin"),
                     Avm1Value::fromNumber(empty ? 6710886.35 : b.left() / 20));
r->properties.insert(QStringLiteral("xMax"),
                     Avm1Value::fromNumber(empty ? 6710886.35 : b.right() / 20));
r->properties.insert(QStringLiteral("yMin"),
                     Avm1Value::fromNumber(empty ? 6710886.35 : b.top() / 20));
r->properties.insert(QStringLiteral("yMax"),
                     Avm1Value::fromNumber(empty ? 6710886.35 : b.bottom() / 20));
return Avm1Value::fromObject(r);
}

void mapPoint(Avm1 &vm, const Avm1Value &point, const QTransform &t)
{
    if (!point.isObject())
        return;
    const QPointF p(vm.toNumber(vm.get(point, QStringLiteral("x"))) * 20,
                    vm.toNumber(vm.get(point, QStringLiteral("y"))) * 20);
    const QPointF q = t.map(p);
    vm.set(point, QStringLiteral("x"), Avm1Value::fromNumber(q.x() / 20));
    vm.set(point, QStringLiteral("y"), Avm1Value::fromNumber(q.y() / 20));
}

CLIP_METHOD(localToGlobal)
mapPoint(vm, arg(args, 0), vm.player().worldTransform(*o));
return {};
}

CLIP_METHOD(globalToLocal)
mapPoint(vm, arg(args, 0), vm.player().worldTransform(*o).inverted());
return {};
}

CLIP_METHOD(getBytes)
return Avm1Value::fromNumber(double(vm.player().movie().byteSize));
}

CLIP_METHOD(loadMovie)
vm.player().loadMovie(*o, vm.toString(arg(args, 0)));
return {};
}

CLIP_METHOD(loadVariables)
vm.player().loadVariables(*o, vm.toString(arg(args, 0)));
return {};
}

CLIP_METHOD(unloadMovie)
vm.player().unloadMovie(*o);
return {};
}

CLIP_METHOD(getURL)
if (vm.player().onGetUrl)
    vm.player().onGetUrl(vm.toString(arg(args, 0)), vm.toString(arg(args, 1)));
return {};
}

CLIP_METHOD(lineStyle)
if (args.empty() || args[0].isUndefined())
    vm.player().drawing(*o).lineStyle(-1, 0, 100);
else
    vm.player().drawing(*o).lineStyle(vm.toNumber(args[0]), toInt32(vm.toNumber(arg(args, 1))),
                                      args.size() > 2 ? vm.toNumber(args[2]) : 100);
// caps "round" (the default), "none", "square"; joints "round", "bevel", "miter"
const QString caps = vm.toString(arg(args, 5)), joint = vm.toString(arg(args, 6));
vm.player().drawing(*o).lineShape(caps == QLatin1String("none")     ? 1
                                  : caps == QLatin1String("square") ? 2
                                                                    : 0,
                                  joint == QLatin1String("bevel")   ? 1
                                  : joint == QLatin1String("miter") ? 2
                                                                    : 0,
                                  args.size() > 7 ? vm.toNumber(args[7]) : 3);
return {};
}

CLIP_METHOD(beginFill)
vm.player().drawing(*o).beginFill(toInt32(vm.toNumber(arg(args, 0))),
                                  args.size() > 1 ? vm.toNumber(args[1]) : 100);
return {};
}

CLIP_METHOD(endFill)
vm.player().drawing(*o).endFill();
vm.player().drawingChanged(*o);
return {};
}

CLIP_METHOD(moveTo)
vm.player().drawing(*o).moveTo(QPointF(vm.toNumber(arg(args, 0)), vm.toNumber(arg(args, 1))) * 20);
return {};
}

CLIP_METHOD(lineTo)
vm.player().drawing(*o).lineTo(QPointF(vm.toNumber(arg(args, 0)), vm.toNumber(arg(args, 1))) * 20);
vm.player().drawingChanged(*o);
return {};
}

CLIP_METHOD(curveTo)
vm.player().drawing(*o).curveTo(QPointF(vm.toNumber(arg(args, 0)), vm.toNumber(arg(args, 1))) * 20,
                                QPointF(vm.toNumber(arg(args, 2)), vm.toNumber(arg(args, 3))) * 20);
vm.player().drawingChanged(*o);
return {};
}

CLIP_METHOD(clear)
vm.player().drawing(*o).clear();
vm.player().drawingChanged(*o);
return {};
}

// ---- text fields ----

CLIP_METHOD(removeTextField)
if (o->textField && o->scripted)
    vm.player().removeObject(*o);
return {};
}

CLIP_METHOD(setTextFormat)
const Avm1Value f = args.empty() ? Avm1Value() : args.back();
if (o->textField && f.isObject())
    vm.player().applyTextFormat(*o, [&](const QString &name) {
        return f.object->properties.value(name);
    });
return {};
}

CLIP_METHOD(getTextFormat)
auto format = vm.construct(vm.global()->properties.value(QStringLiteral("TextFormat")), {});
if (o->textField && format.isObject()) {
    const TextFieldState &t = *o->textField;
    vm.set(format, QStringLiteral("font"), Avm1Value::fromString(t.fontName));
    vm.set(format, QStringLiteral("size"), Avm1Value::fromNumber(t.size / 20));
    vm.set(format, QStringLiteral("color"),
           Avm1Value::fromNumber(double((t.textColor.red() << 16) | (t.textColor.green() << 8) |
                                        t.textColor.blue())));
    vm.set(format, QStringLiteral("bold"), Avm1Value::fromBool(t.bold));
    vm.set(format, QStringLiteral("italic"), Avm1Value::fromBool(t.italic));
    static const char *const aligns[] = {"left", "right", "center", "justify"};
    vm.set(format, QStringLiteral("align"),
           Avm1Value::fromString(QLatin1String(aligns[qBound(0, t.align, 3)])));
}
return format;
}

Avm1Value textFormatConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (!self.isObject())
        return {};
    static const char *const names[] = {"font",        "size",   "color",  "bold",  "italic",
                                        "underline",   "url",    "target", "align", "leftMargin",
                                        "rightMargin", "indent", "leading"};
    for (size_t i = 0; i < std::size(names); ++i)
        self.object->properties.insert(QLatin1String(names[i]),
                                       i < args.size() ? args[i] : Avm1Value::null());
    for (const char *n :
         {"blockIndent", "tabStops", "bullet", "kerning", "letterSpacing", "display"})
        self.object->properties.insert(QLatin1String(n), Avm1Value::null());
    return {};
}

Avm1Value noopConstructor(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return {};
}

} // namespace

void installDisplay(Avm1 &vm)
{
    auto objectProto = vm.prototypeOf(QStringLiteral("Object"));
    vm.defineClass(QStringLiteral("MovieClip"), noopConstructor, objectProto);
    auto clip = vm.prototypeOf(QStringLiteral("MovieClip"));
    const struct {
        const char *name;
        NativeFunction f;
    } methods[] = {{"play", play},
                   {"stop", stop},
                   {"gotoAndPlay", gotoAndPlay},
                   {"gotoAndStop", gotoAndStop},
                   {"nextFrame", nextFrame},
                   {"prevFrame", prevFrame},
                   {"getDepth", getDepth},
                   {"getNextHighestDepth", getNextHighestDepth},
                   {"getInstanceAtDepth", getInstanceAtDepth},
                   {"swapDepths", swapDepths},
                   {"createEmptyMovieClip", createEmptyMovieClip},
                   {"createTextField", createTextField},
                   {"duplicateMovieClip", duplicateMovieClip},
                   {"attachMovie", attachMovie},
                   {"removeMovieClip", removeMovieClip},
                   {"startDrag", startDrag},
                   {"stopDrag", stopDrag},
                   {"hitTest", hitTest},
                   {"getBounds", getBounds},
                   {"getRect", getBounds},
                   {"localToGlobal", localToGlobal},
                   {"globalToLocal", globalToLocal},
                   {"getBytesLoaded", getBytes},
                   {"getBytesTotal", getBytes},
                   {"loadMovie", loadMovie},
                   {"loadVariables", loadVariables},
                   {"unloadMovie", unloadMovie},
                   {"getURL", getURL},
                   {"lineStyle", lineStyle},
                   {"beginFill", beginFill},
                   {"endFill", endFill},
                   {"moveTo", moveTo},
                   {"lineTo", lineTo},
                   {"curveTo", curveTo},
                   {"clear", clear}};
    for (const auto &m : methods)
        vm.defineMethod(clip, QLatin1String(m.name), m.f);

    vm.defineClass(QStringLiteral("Button"), noopConstructor, objectProto);
    auto button = vm.prototypeOf(QStringLiteral("Button"));
    vm.defineMethod(button, QStringLiteral("getDepth"), getDepth);

    vm.defineClass(QStringLiteral("TextField"), noopConstructor, objectProto);
    auto text = vm.prototypeOf(QStringLiteral("TextField"));
    vm.defineMethod(text, QStringLiteral("removeTextField"), removeTextField);
    vm.defineMethod(text, QStringLiteral("setTextFormat"), setTextFormat);
    vm.defineMethod(text, QStringLiteral("setNewTextFormat"), setTextFormat);
    vm.defineMethod(text, QStringLiteral("getTextFormat"), getTextFormat);
    vm.defineMethod(text, QStringLiteral("getNewTextFormat"), getTextFormat);
    vm.defineMethod(text, QStringLiteral("getDepth"), getDepth);
    vm.defineMethod(text, QStringLiteral("swapDepths"), swapDepths);

    vm.defineClass(QStringLiteral("TextFormat"), textFormatConstructor, objectProto);
}

} // namespace velunar::swf::builtins
