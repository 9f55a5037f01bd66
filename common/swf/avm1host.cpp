// What the movie asks of its host: AsBroadcaster with Key, Mouse and Stage, the timers, Color,
// Sound and System.
#include "avm1builtins.h"

#include "swfplayer.h"

#include <cmath>

namespace velunar::swf::builtins {

namespace {

// The listener array is the _listeners member that initialize defines, read through get.
Avm1Value listenersOf(Avm1 &vm, const Avm1Value &self)
{
    Avm1Value l = vm.get(self, QStringLiteral("_listeners"));
    return l;
}

// Returns false when self was never initialised and has no listener array. A listener already in
// the list is not added again, and a full list silently drops the new one; both still return true.
Avm1Value addListener(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value l = listenersOf(vm, self);
    if (!l.isObject() || !l.object->isArray)
        return Avm1Value::fromBool(false);
    auto &list = l.object->elements;
    const Avm1Value who = arg(args, 0);
    for (const Avm1Value &v : list)
        if (v.type == who.type && v.object == who.object && v.string == who.string)
            return Avm1Value::fromBool(true);
    if (qsizetype(list.size()) < limits::maxArrayLength)
        list.push_back(who);
    return Avm1Value::fromBool(true);
}

// Removes only the first matching entry and returns whether one was found.
Avm1Value removeListener(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value l = listenersOf(vm, self);
    if (!l.isObject() || !l.object->isArray)
        return Avm1Value::fromBool(false);
    auto &list = l.object->elements;
    const Avm1Value who = arg(args, 0);
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->type == who.type && it->object == who.object && it->string == who.string) {
            list.erase(it);
            return Avm1Value::fromBool(true);
        }
    return Avm1Value::fromBool(false);
}

// The first argument names the method, and the rest are passed to each listener. The list is
// copied first, so listeners added or removed during the broadcast do not affect this round or
// break the loop.
Avm1Value broadcastMessage(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const Avm1Value l = listenersOf(vm, self);
    if (!l.isObject() || !l.object->isArray || args.empty())
        return {};
    const QString event = vm.toString(args[0]);
    const std::vector<Avm1Value> rest(args.begin() + 1, args.end());
    const std::vector<Avm1Value> list = l.object->elements;
    for (const Avm1Value &v : list)
        vm.callMethod(v, event, rest);
    return {};
}

// Copies the three methods from the global AsBroadcaster onto the object as hidden members and
// gives it a new, empty _listeners array. Calling it again on the same object therefore drops
// every listener. A non-object argument is ignored.
Avm1Value initialize(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    const Avm1Value o = arg(args, 0);
    if (!o.isObject())
        return {};
    const Avm1Value broadcaster = vm.global()->properties.value(QStringLiteral("AsBroadcaster"));
    for (const char *name : {"addListener", "removeListener", "broadcastMessage"})
        vm.defineHidden(o.object, QLatin1String(name), vm.get(broadcaster, QLatin1String(name)));
    vm.defineHidden(o.object, QStringLiteral("_listeners"), Avm1Value::fromObject(vm.newArray()));
    return {};
}

// Needs AsBroadcaster's methods to be defined already, since initialize copies them from the
// global object.
Avm1Value makeBroadcaster(Avm1 &vm, const QString &name)
{
    auto o = vm.newObject();
    vm.defineHidden(vm.global(), name, Avm1Value::fromObject(o));
    initialize(vm, {}, {Avm1Value::fromObject(o)});
    return Avm1Value::fromObject(o);
}

// Accepts two call forms: (function, ms, ...args) and (object, methodName, ms, ...args). Returns
// the id from addTimer, and returns undefined when the arguments fit neither form.
Avm1Value timer(Avm1 &vm, const std::vector<Avm1Value> &args, bool once)
{
    if (args.size() < 2)
        return {};
    // Without a time there is no timer.
    if (args[0].isObject() && args[0].object->isFunction) {
        if (args[1].isUndefined())
            return {};
        return Avm1Value::fromNumber(vm.addTimer(Avm1Value(), args[0], QString(),
                                                 vm.toNumber(args[1]),
                                                 {args.begin() + 2, args.end()}, once));
    }
    // The method form needs an object, a name and a time, so it takes at least three arguments.
    if (args.size() < 3 || !args[0].isObject() || args[2].isUndefined())
        return {};
    return Avm1Value::fromNumber(vm.addTimer(args[0], Avm1Value(), vm.toString(args[1]),
                                             vm.toNumber(args[2]), {args.begin() + 3, args.end()},
                                             once));
}

Avm1Value setInterval(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // Repeating timer.
    return timer(vm, args, false);
}

Avm1Value setTimeout(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // One-shot timer.
    return timer(vm, args, true);
}

Avm1Value clearInterval(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // Also serves clearTimeout. The id is converted through toInt32.
    vm.removeTimer(toInt32(vm.toNumber(arg(args, 0))));
    return {};
}

// Selection: the text field that takes the keyboard.
Avm1Value selectionGetFocus(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    DisplayObject *field = vm.player().focusedText();
    // The focused field is reported as its target path string, or null when no field has focus.
    return field ? Avm1Value::fromString(vm.targetPath(*field)) : Avm1Value::null();
}

Avm1Value selectionSetFocus(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // A clip is looked up first, then a path string relative to the current target. Null or
    // undefined clears focus and returns true.
    const Avm1Value target = arg(args, 0);
    DisplayObject *o = vm.displayOf(target);
    if (!o && target.type == Avm1Value::String)
        o = vm.resolveTarget(vm.currentTarget(), target.string);
    if (target.isNullish()) {
        vm.player().setFocus(nullptr);
        return Avm1Value::fromBool(true);
    }
    // Only clips with a text field can take focus. Anything else returns false and leaves the
    // focus unchanged.
    if (!o || !o->textField)
        return Avm1Value::fromBool(false);
    vm.player().setFocus(o);
    return Avm1Value::fromBool(true);
}

Avm1Value keyIsDown(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    // The key code is converted through toInt32 before the player is asked.
    return Avm1Value::fromBool(vm.player().isKeyDown(toInt32(vm.toNumber(arg(args, 0)))));
}

Avm1Value keyGetCode(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return Avm1Value::fromNumber(vm.player().lastKeyCode());
}

Avm1Value keyGetAscii(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return Avm1Value::fromNumber(vm.player().lastKeyAscii());
}

Avm1Value keyIsToggled(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    // Always reports false.
    return Avm1Value::fromBool(false);
}

Avm1Value mouseShowHide(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    // Returns 1 and changes nothing, for both show and hide.
    return Avm1Value::fromNumber(1);
}

// Color(target): the colour transform of a clip.
Avm1Value colorConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // The target is stored as given, whether a clip or a path. It is resolved again on each call,
    // so a clip that appears later can still be found.
    if (self.isObject())
        vm.defineHidden(self.object, QStringLiteral("target"), arg(args, 0));
    return {};
}

// Resolves a clip value directly and a string path relative to the current target. Null or
// undefined resolves to no clip.
DisplayObject *colorTarget(Avm1 &vm, const Avm1Value &self)
{
    const Avm1Value t = vm.get(self, QStringLiteral("target"));
    DisplayObject *o = vm.displayOf(t);
    if (!o && !t.isNullish())
        o = vm.resolveTarget(vm.currentTarget(), vm.toString(t));
    return o;
}

Avm1Value colorSetRGB(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    DisplayObject *o = colorTarget(vm, self);
    if (!o)
        return {};
    // Setting every multiplier to 0 and the offsets to the channels turns each pixel into the
    // colour, while alpha is left alone. For example, 0xff8000 gives offsets 255, 128 and 0.
    const quint32 rgb = quint32(toInt32(vm.toNumber(arg(args, 0))));
    ColorTransform &c = o->cxform;
    c.rm = c.gm = c.bm = 0;
    c.ra = (rgb >> 16) & 0xff;
    c.ga = (rgb >> 8) & 0xff;
    c.ba = rgb & 0xff;
    return {};
}

Avm1Value colorGetRGB(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    DisplayObject *o = colorTarget(vm, self);
    if (!o)
        return {};
    const ColorTransform &c = o->cxform;
    // Reads back only the low 8 bits of each offset and ignores the multipliers, so a value set by
    // setRGB reads back unchanged.
    const int r = int(c.ra) & 0xff, g = int(c.ga) & 0xff, b = int(c.ba) & 0xff;
    return Avm1Value::fromNumber((r << 16) | (g << 8) | b);
}

Avm1Value colorSetTransform(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    DisplayObject *o = colorTarget(vm, self);
    const Avm1Value t = arg(args, 0);
    if (!o || !t.isObject())
        return {};
    ColorTransform &c = o->cxform;
    // Only keys present as own properties change anything. In script terms "ra" is the red
    // multiplier in percent and "rb" the offset, while the C++ field ra is the offset: script ra =
    // 50 sets rm = 0.5.
    auto read = [&](const char *name, double &field, double scale) {
        if (t.object->properties.contains(QLatin1String(name)))
            field = vm.toNumber(vm.get(t, QLatin1String(name))) * scale;
    };
    read("ra", c.rm, 0.01);
    read("ga", c.gm, 0.01);
    read("ba", c.bm, 0.01);
    read("aa", c.am, 0.01);
    read("rb", c.ra, 1);
    read("gb", c.ga, 1);
    read("bb", c.ba, 1);
    read("ab", c.aa, 1);
    return {};
}

Avm1Value colorGetTransform(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    DisplayObject *o = colorTarget(vm, self);
    if (!o)
        return {};
    const ColorTransform &c = o->cxform;
    auto r = vm.newObject();
    auto put = [&](const char *name, double v) {
        r->properties.insert(QLatin1String(name), Avm1Value::fromNumber(v));
    };
    // The reverse of setTransform: each multiplier is reported as a percentage and each offset as
    // it is.
    put("ra", c.rm * 100);
    put("rb", c.ra);
    put("ga", c.gm * 100);
    put("gb", c.ga);
    put("ba", c.bm * 100);
    put("bb", c.ba);
    put("aa", c.am * 100);
    put("ab", c.aa);
    return Avm1Value::fromObject(r);
}

Avm1Value soundConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Stores the target under a hidden key.
    if (self.isObject())
        vm.defineHidden(self.object, QStringLiteral("__target"), arg(args, 0));
    return {};
}

Avm1Value soundAttach(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // Stores the linkage name that start() later passes to the player.
    if (self.isObject())
        vm.defineHidden(self.object, QStringLiteral("__sound"), arg(args, 0));
    return {};
}

Avm1Value soundStart(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // Starts the sound exported under the attached name, converted to a string.
    if (self.isObject())
        vm.player().startExportedSound(vm.toString(vm.get(self, QStringLiteral("__sound"))));
    return {};
}

Avm1Value soundStop(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    // Stops every sound through the player's callback when one is set, whatever this Sound's
    // target is.
    if (vm.player().onStopAllSounds)
        vm.player().onStopAllSounds();
    return {};
}

Avm1Value soundVolume(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    // Always reports a volume of 100.
    return Avm1Value::fromNumber(100);
}

// Used as the body of AsBroadcaster itself and of setVolume, getPan and setPan.
Avm1Value noop(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return {};
}

Avm1Value stageWidth(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    // The movie's frame is in twips, so 11000 twips gives a width of 550.
    return Avm1Value::fromNumber(std::round(vm.player().movie().frameRect.width() / 20));
}

Avm1Value stageHeight(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return Avm1Value::fromNumber(std::round(vm.player().movie().frameRect.height() / 20));
}

Avm1Value fscommand(Avm1 &, const Avm1Value &, const std::vector<Avm1Value> &)
{
    return {}; // runs nothing: a lesson's movie does not reach the host
}

} // namespace

void installHost(Avm1 &vm)
{
    auto global = vm.global();
    auto broadcaster = vm.newFunction(noop);
    // The broadcaster methods must be defined before any makeBroadcaster call, because initialize
    // copies them from this object.
    vm.defineHidden(global, QStringLiteral("AsBroadcaster"), Avm1Value::fromObject(broadcaster));
    vm.defineMethod(broadcaster, QStringLiteral("initialize"), initialize);
    vm.defineMethod(broadcaster, QStringLiteral("addListener"), addListener);
    vm.defineMethod(broadcaster, QStringLiteral("removeListener"), removeListener);
    vm.defineMethod(broadcaster, QStringLiteral("broadcastMessage"), broadcastMessage);

    const Avm1Value key = makeBroadcaster(vm, QStringLiteral("Key"));
    vm.defineMethod(key.object, QStringLiteral("isDown"), keyIsDown);
    vm.defineMethod(key.object, QStringLiteral("getCode"), keyGetCode);
    vm.defineMethod(key.object, QStringLiteral("getAscii"), keyGetAscii);
    vm.defineMethod(key.object, QStringLiteral("isToggled"), keyIsToggled);
    const struct {
        const char *name;
        int code;
    } keys[] = {{"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
                {"DOWN", 40},     {"END", 35},      {"ENTER", 13},   {"ESCAPE", 27},
                {"HOME", 36},     {"INSERT", 45},   {"LEFT", 37},    {"PGDN", 34},
                {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},
                {"TAB", 9},       {"UP", 38},       {"ALT", 18}};
    // The key constants are read-only, hidden from enumeration and cannot be deleted.
    for (const auto &k : keys)
        key.object->properties.insert(QLatin1String(k.name), Avm1Value::fromNumber(k.code)).flags =
            DontEnum | DontDelete | ReadOnly;

    const Avm1Value selection = makeBroadcaster(vm, QStringLiteral("Selection"));
    vm.defineMethod(selection.object, QStringLiteral("getFocus"), selectionGetFocus);
    vm.defineMethod(selection.object, QStringLiteral("setFocus"), selectionSetFocus);

    const Avm1Value mouse = makeBroadcaster(vm, QStringLiteral("Mouse"));
    vm.defineMethod(mouse.object, QStringLiteral("show"), mouseShowHide);
    vm.defineMethod(mouse.object, QStringLiteral("hide"), mouseShowHide);

    const Avm1Value stage = makeBroadcaster(vm, QStringLiteral("Stage"));
    // Width and height are getters with no setter, so they follow the movie's frame on every read.
    PropertyMap::Entry &w = stage.object->properties.insert(QStringLiteral("width"), {});
    w.getter = Avm1Value::fromObject(vm.newFunction(stageWidth));
    w.flags = DontEnum;
    PropertyMap::Entry &h = stage.object->properties.insert(QStringLiteral("height"), {});
    h.getter = Avm1Value::fromObject(vm.newFunction(stageHeight));
    h.flags = DontEnum;
    vm.defineHidden(stage.object, QStringLiteral("scaleMode"),
                    Avm1Value::fromString(QStringLiteral("showAll")));
    vm.defineHidden(stage.object, QStringLiteral("align"), Avm1Value::fromString(QString()));
    vm.defineHidden(stage.object, QStringLiteral("showMenu"), Avm1Value::fromBool(true));

    vm.defineMethod(global, QStringLiteral("setInterval"), setInterval);
    vm.defineMethod(global, QStringLiteral("setTimeout"), setTimeout);
    vm.defineMethod(global, QStringLiteral("clearInterval"), clearInterval);
    vm.defineMethod(global, QStringLiteral("clearTimeout"), clearInterval);
    vm.defineMethod(global, QStringLiteral("fscommand"), fscommand);

    auto objectProto = vm.prototypeOf(QStringLiteral("Object"));
    // Color and Sound keep their global names, unlike the classes in flash.geom and flash.filters.
    vm.defineClass(QStringLiteral("Color"), colorConstructor, objectProto);
    auto color = vm.prototypeOf(QStringLiteral("Color"));
    vm.defineMethod(color, QStringLiteral("setRGB"), colorSetRGB);
    vm.defineMethod(color, QStringLiteral("getRGB"), colorGetRGB);
    vm.defineMethod(color, QStringLiteral("setTransform"), colorSetTransform);
    vm.defineMethod(color, QStringLiteral("getTransform"), colorGetTransform);

    vm.defineClass(QStringLiteral("Sound"), soundConstructor, objectProto);
    auto sound = vm.prototypeOf(QStringLiteral("Sound"));
    vm.defineMethod(sound, QStringLiteral("attachSound"), soundAttach);
    vm.defineMethod(sound, QStringLiteral("start"), soundStart);
    vm.defineMethod(sound, QStringLiteral("stop"), soundStop);
    vm.defineMethod(sound, QStringLiteral("getVolume"), soundVolume);
    vm.defineMethod(sound, QStringLiteral("setVolume"), noop);
    vm.defineMethod(sound, QStringLiteral("getPan"), noop);
    vm.defineMethod(sound, QStringLiteral("setPan"), noop);

    auto system = vm.newObject();
    vm.defineHidden(global, QStringLiteral("System"), Avm1Value::fromObject(system));
    auto capabilities = vm.newObject();
    vm.defineHidden(system, QStringLiteral("capabilities"), Avm1Value::fromObject(capabilities));
    // capabilities.version is a fixed string.
    capabilities->properties.insert(QStringLiteral("version"),
                                    Avm1Value::fromString(QStringLiteral("LNX 8,0,0,0")));
}

} // namespace velunar::swf::builtins
