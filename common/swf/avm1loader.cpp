// MovieClipLoader: loads a movie into a clip and tells its listeners how the load went.
#include "avm1builtins.h"

#include "swfplayer.h"

#include <cmath>

namespace velunar::swf::builtins {

namespace {

void tell(Avm1 &vm, const Avm1Value &loader, const char *event, std::vector<Avm1Value> args)
{
    args.insert(args.begin(), Avm1Value::fromString(QLatin1String(event)));
    vm.callMethod(loader, QStringLiteral("broadcastMessage"), args);
}

// Runs on the frame after loadClip, as the file arrives: the clip takes the movie, and the
// loader's listeners hear of the start, the progress and the end of the load, and of the first
// frame once its actions have run.
Avm1Value deliver(Avm1 &vm, const Avm1Value &loader, const std::vector<Avm1Value> &args)
{
    const Avm1Value target = arg(args, 0);
    DisplayObject *clip = vm.displayOf(target);
    if (!clip)
        return {};
    const qint64 bytes = vm.player().loadMovieNow(*clip, vm.toString(arg(args, 1)));
    if (bytes < 0) {
        tell(vm, loader, "onLoadError",
             {target, Avm1Value::fromString(QStringLiteral("URLNotFound")),
              Avm1Value::fromNumber(0)});
        return {};
    }
    tell(vm, loader, "onLoadStart", {target});
    tell(vm, loader, "onLoadProgress",
         {target, Avm1Value::fromNumber(double(bytes)), Avm1Value::fromNumber(double(bytes))});
    tell(vm, loader, "onLoadComplete", {target, Avm1Value::fromNumber(0)});
    vm.deliverAtTickEnd(loader, vm.get(loader, QStringLiteral("broadcastMessage")),
                        {Avm1Value::fromString(QStringLiteral("onLoadInit")), target});
    return {};
}

DisplayObject *targetClip(Avm1 &vm, const Avm1Value &target)
{
    if (target.isObject())
        return vm.displayOf(target);
    if (target.type == Avm1Value::String)
        return vm.resolveTarget(&vm.player().root(), target.string);
    // Levels other than the movie's own are not kept.
    return nullptr;
}

Avm1Value loadClip(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    if (args.size() < 2)
        return {};
    DisplayObject *clip = targetClip(vm, args[1]);
    if (!clip || !clip->isClip() || !self.isObject())
        return Avm1Value::fromBool(false);
    const Avm1Value target = vm.displayValue(clip);
    const Avm1Value url = Avm1Value::fromString(vm.toString(args[0]));
    vm.addTimer(self, Avm1Value::fromObject(vm.newFunction(deliver)), QString(), 0, {target, url},
                true);
    return Avm1Value::fromBool(true);
}

Avm1Value unloadClip(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    DisplayObject *clip = targetClip(vm, arg(args, 0));
    if (!clip || !clip->isClip())
        return Avm1Value::fromBool(false);
    vm.player().unloadMovie(*clip);
    return Avm1Value::fromBool(true);
}

Avm1Value getProgress(Avm1 &vm, const Avm1Value &, const std::vector<Avm1Value> &args)
{
    auto o = vm.newObject();
    DisplayObject *clip = targetClip(vm, arg(args, 0));
    if (!clip)
        return Avm1Value::fromObject(o);
    const double bytes = double(vm.player().movieOf(*clip).byteSize);
    o->properties.insert(QStringLiteral("bytesLoaded"), Avm1Value::fromNumber(bytes));
    o->properties.insert(QStringLiteral("bytesTotal"), Avm1Value::fromNumber(bytes));
    return Avm1Value::fromObject(o);
}

Avm1Value loaderConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // A loader listens to itself: handlers set on it are told too.
    if (self.isObject())
        vm.defineHidden(self.object, QStringLiteral("_listeners"),
                        Avm1Value::fromObject(vm.newArray({self})));
    return {};
}

} // namespace

void installLoader(Avm1 &vm)
{
    vm.defineClass(QStringLiteral("MovieClipLoader"), loaderConstructor,
                   vm.prototypeOf(QStringLiteral("Object")));
    auto proto = vm.prototypeOf(QStringLiteral("MovieClipLoader"));
    const Avm1Value broadcaster = vm.global()->properties.value(QStringLiteral("AsBroadcaster"));
    for (const char *name : {"addListener", "removeListener", "broadcastMessage"})
        vm.defineHidden(proto, QLatin1String(name), vm.get(broadcaster, QLatin1String(name)));
    vm.defineMethod(proto, QStringLiteral("loadClip"), loadClip);
    vm.defineMethod(proto, QStringLiteral("unloadClip"), unloadClip);
    vm.defineMethod(proto, QStringLiteral("getProgress"), getProgress);
}

} // namespace velunar::swf::builtins
