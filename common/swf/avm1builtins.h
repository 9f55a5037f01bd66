#pragma once

#include "avm1.h"

namespace velunar::swf::builtins {

inline Avm1Value arg(const std::vector<Avm1Value> &args, size_t i)
{
    return i < args.size() ? args[i] : Avm1Value();
}

// Each group of built-in classes puts its constructors and prototypes in place.
void installObject(Avm1 &vm);  // Object, Function, the global functions, ASSetPropFlags
void installNumbers(Avm1 &vm); // Number, Boolean, Math
void installString(Avm1 &vm);  // String
void installArray(Avm1 &vm);   // Array
void installDisplay(Avm1 &vm); // MovieClip, Button, TextField, TextFormat
void installHost(Avm1 &vm);    // AsBroadcaster, Key, Mouse, Stage, timers, Color, Sound
void installXml(Avm1 &vm);     // XMLNode, XML, LoadVars
void installLoader(Avm1 &vm);  // MovieClipLoader

// flash.geom.Rectangle and the flash.filters classes.
void installDisplayLook(Avm1 &vm);
// The look of a display object scripts read and set (scrollRect, cacheAsBitmap, blendMode,
// filters); false for any other member.
bool getDisplayLook(Avm1 &vm, DisplayObject &o, const QString &name, Avm1Value *out);
bool setDisplayLook(Avm1 &vm, DisplayObject &o, const QString &name, const Avm1Value &value);

} // namespace velunar::swf::builtins
