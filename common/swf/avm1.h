#pragma once

#include "avm1value.h"
#include "displayobject.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace velunar::swf {

class SwfPlayer;

namespace limits {
inline constexpr int maxInstructionsPerTick = 500000;
inline constexpr int maxCallDepth = 64;
inline constexpr int maxStack = 10000;
// Longest string a script may build; doubling a string in a loop would otherwise take
// gigabytes long before the instruction budget runs out.
inline constexpr qsizetype maxStringLength = qsizetype(1) << 20;
} // namespace limits

// The part of the timeline scripting language that drives timelines: frame navigation, targets,
// variables, members of clips and text fields, functions. Anything else is skipped.
class Avm1 {
public:
    explicit Avm1(SwfPlayer &player);
    void startTick() { m_budget = limits::maxInstructionsPerTick; }
    void run(const QByteArray &code, const std::shared_ptr<DisplayObject> &target);
    // Scripts can make objects refer to themselves; the properties of every object reachable
    // from the display list and the globals are dropped so such cycles do not outlive the movie.
    void releaseObjects(DisplayObject &root);

private:
    struct Frame;
    Avm1Value execute(const QByteArray &code, qsizetype begin, qsizetype end, Frame &frame,
                      int callDepth);
    Avm1Value callFunction(const Avm1Value &function, const std::shared_ptr<ScriptObject> &self,
                           const std::vector<Avm1Value> &args, Frame &caller, int callDepth);
    Avm1Value callMethod(const Avm1Value &object, const QString &name,
                         const std::vector<Avm1Value> &args, Frame &frame, int callDepth);
    Avm1Value callBuiltin(const QString &name, const std::vector<Avm1Value> &args, Frame &frame,
                          bool *found);
    Avm1Value getVariable(Frame &frame, const QString &name);
    void setVariable(Frame &frame, const QString &name, const Avm1Value &value);
    Avm1Value getMember(const Avm1Value &object, const QString &name);
    void setMember(const Avm1Value &object, const QString &name, const Avm1Value &value);
    Avm1Value getProperty(DisplayObject &o, int index);
    void setProperty(DisplayObject &o, int index, const Avm1Value &value);
    DisplayObject *resolveTarget(DisplayObject *base, const QString &path);
    std::shared_ptr<ScriptObject> scriptOf(DisplayObject &o);
    Avm1Value displayValue(DisplayObject *o);
    DisplayObject *displayOf(const Avm1Value &v);
    QString targetPath(const DisplayObject &o);

    SwfPlayer &m_player;
    std::shared_ptr<ScriptObject> m_global;
    int m_budget = limits::maxInstructionsPerTick;
};

} // namespace velunar::swf
