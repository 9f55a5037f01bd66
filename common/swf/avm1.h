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
// Processor time the scripts of one tick may take, whatever their instructions do (a long
// string turned over, a long list searched), so a hostile movie cannot hold the program up.
// It is the thread's own time: a busy machine does not cut scripts short.
inline constexpr int maxScriptMillisPerTick = 100;
inline constexpr int maxCallDepth = 64;
inline constexpr int maxStack = 10000;
// Longest string a script may build; doubling a string in a loop would otherwise take
// gigabytes long before the instruction budget runs out.
inline constexpr qsizetype maxStringLength = qsizetype(1) << 20;
// Memory the scripts may make in one tick (strings, objects and their slots, counted as
// ScriptMemory counts them). Making it uses up the tick's instructions: a loop of string
// built-ins ends as a loop of arithmetic does, after a bounded amount of work.
inline constexpr qint64 maxScriptBytesPerTick = qint64(32) << 20;
inline constexpr qint64 scriptBytesPerInstruction = maxScriptBytesPerTick / maxInstructionsPerTick;
// Memory the values of a movie's scripts may hold at once, variables kept from frame to frame
// included. A movie beyond it has its scripts stopped for good; it plays on without them.
inline constexpr qint64 maxScriptMemory = qint64(64) << 20;
// Objects the scripts may have made before those only cycles keep alive are looked for; the
// next look waits until their number has doubled, so looking costs little per object made.
inline constexpr size_t objectsBeforeCycleCheck = 4096;
} // namespace limits

// The bounds a movie's scripts run within; the defaults are the limits above. The fuzzing
// harness sets smaller ones, so that its inputs play many ticks in little time.
struct ScriptLimits {
    int instructionsPerTick = limits::maxInstructionsPerTick;
    int millisPerTick = limits::maxScriptMillisPerTick;
    qint64 memory = limits::maxScriptMemory;
};

// The part of the timeline scripting language that drives timelines: frame navigation, targets,
// variables, members of clips and text fields, functions. Anything else is skipped.
class Avm1 {
public:
    explicit Avm1(SwfPlayer &player);
    void setLimits(const ScriptLimits &limits) { m_limits = limits; }
    void startTick();
    void run(const QByteArray &code, const std::shared_ptr<DisplayObject> &target);
    // Scripts can make objects refer to themselves (an object kept in one of its own
    // members, say);
    // the properties of every object the scripts made are dropped so such cycles do not outlive
    // the movie.
    void releaseObjects(DisplayObject &root);
    // After each round of scripts: measures what the scripts hold once enough has been made
    // since the last measure to pass the cap, and stops them for good beyond it.
    void endTick();
    bool isStopped() const { return m_stopped; }
    // What the scripts' values hold now, in the bytes limits::maxScriptMemory counts.
    qint64 heldBytes() const;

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
    // Work done on bytes (decoding, copying): taken from the tick's instructions.
    void work(qint64 bytes);
    // Ends the tick's scripts once their time is used up.
    void checkTime();
    // Memory made for values: work, and counted towards the next measure.
    void made(qint64 bytes);
    // A string a built-in made, charged by its length; one beyond the longest allowed ends
    // the tick's scripts and gives undefined.
    Avm1Value madeString(QString s);
    // A new slot in an object or in locals.
    void madeSlot(const ScriptObject &o, const QString &name);
    // Every object of the scripts is made here and remembered, so that cycles no script can
    // reach any more are found and broken.
    std::shared_ptr<ScriptObject> newObject();
    // Between ticks: drops the properties of the objects neither the globals nor the display
    // list lead to (what stays alive then is held only by cycles), which frees them.
    void breakUnreachableCycles();

    SwfPlayer &m_player;
    ScriptLimits m_limits;
    std::shared_ptr<ScriptObject> m_global;
    int m_budget = limits::maxInstructionsPerTick;
    qint64 m_tickStart = -1; // the thread's processor time at the start of the tick, ns
    unsigned m_steps = 0;
    qint64 m_made = 0; // bytes made since the last measure
    qint64 m_held = 0; // bytes held at the last measure
    bool m_stopped = false;
    std::vector<std::weak_ptr<ScriptObject>> m_objects; // everything made, pruned as it dies
    size_t m_pruneAt = limits::objectsBeforeCycleCheck;
    size_t m_cycleCheckAt = limits::objectsBeforeCycleCheck;
};

} // namespace velunar::swf
