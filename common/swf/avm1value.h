#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace velunar::swf {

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
    bool isUndefined() const { return type == Undefined; }
    double toNumber() const;
    bool toBool(int version) const;
    QString toString() const;
    int toInt() const;
};

// An object of the scripting language: plain properties, optionally standing for a display
// object (held weakly, so a removed clip leaves a dead reference, not a dangling one), or a
// function defined by the script.
struct ScriptObject {
    QHash<QString, Avm1Value> properties;
    std::weak_ptr<DisplayObject> display;
    QString className; // "TextFormat", "Function", ...
    // Functions
    QByteArray code;
    QStringList parameters;
    std::vector<int> parameterRegisters;
    int registerCount = 0;
    int flags = 0;
    bool isFunction = false;
    bool isDisplay() const { return !display.expired(); }
};

} // namespace velunar::swf
