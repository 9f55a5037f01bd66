#pragma once

#include "avm1value.h"
#include "displayobject.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <vector>

namespace velunar::swf {

class SwfPlayer;
class SwfReader;

namespace limits {
inline constexpr int maxInstructionsPerTick = 500000;
// Processor time the scripts of one tick may take, whatever their instructions do (a long
// string turned over, a long list searched), so a hostile movie cannot hold the program up.
// It is the thread's own time: a busy machine does not cut scripts short.
inline constexpr int maxScriptMillisPerTick = 100;
// Calls in progress at once, as Flash allows; a script that goes deeper is abandoned.
inline constexpr int maxCallDepth = 256;
// The native stack the scripts of one run may take, whatever the depth of their calls: a
// sanitizer's larger frames stop a deep script early instead of overflowing the stack.
inline constexpr qint64 maxScriptStackBytes = qint64(3) << 20;
// A getter or setter that reaches its own property again runs again up to this many calls deep
// (movies from version 7; older ones take the second access plainly at once), past which the
// property is read and set plainly, as Flash does.
inline constexpr int maxAccessorCalls = 65;
inline constexpr int maxStack = 10000;
// Longest string a script may build; doubling a string in a loop would otherwise take
// gigabytes long before the instruction budget runs out.
inline constexpr qsizetype maxStringLength = qsizetype(1) << 20;
// Longest array a script may make (setting length, writing far beyond the end).
inline constexpr qsizetype maxArrayLength = qsizetype(1) << 20;
// Links followed up a prototype chain before a lookup gives up (a chain can be made circular).
inline constexpr int maxPrototypeDepth = 256;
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
// Timers (setInterval, setTimeout) alive at once.
inline constexpr int maxIntervals = 1000;
} // namespace limits

// The bounds a movie's scripts run within; the defaults are the limits above. The fuzzing
// harness sets smaller ones, so that its inputs play many ticks in little time.
struct ScriptLimits {
    int instructionsPerTick = limits::maxInstructionsPerTick;
    int millisPerTick = limits::maxScriptMillisPerTick;
    qint64 memory = limits::maxScriptMemory;
};

// The interpreter of the timeline scripting language (ActionScript 1 and 2): the actions, the
// scope chain, prototypes, functions and the built-in classes.
class Avm1 {
public:
    explicit Avm1(SwfPlayer &player);
    ~Avm1();
    void setLimits(const ScriptLimits &limits) { m_limits = limits; }
    void startTick();
    void run(const QByteArray &code, const std::shared_ptr<DisplayObject> &target);
    // Calls a handler a script set on a display object (onEnterFrame, onPress, ...) or on a
    // listener object; true when there was one.
    bool callHandler(DisplayObject &o, const QString &name,
                     const std::vector<Avm1Value> &args = {});
    bool callHandler(const std::shared_ptr<ScriptObject> &o, const QString &name,
                     const std::vector<Avm1Value> &args = {});
    // Tells every listener of a broadcaster object (Key, Mouse, Stage, ...) about an event.
    void broadcast(const QString &objectName, const QString &event,
                   const std::vector<Avm1Value> &args = {});
    // A clip attached under a linkage name a script registered a class for takes that class.
    void applyRegisteredClass(DisplayObject &o, const QString &exportName);
    // Runs the intervals and timeouts that are due at this time (ms since the movie started).
    void runTimers(qint64 nowMs);
    // Scripts can make objects refer to themselves (an object kept in one of its own
    // members, say); the properties of every object the scripts made are dropped so such cycles
    // do not outlive the movie.
    void releaseObjects(DisplayObject &root);
    // After each round of scripts: measures what the scripts hold once enough has been made
    // since the last measure to pass the cap, and stops them for good beyond it.
    void endTick();
    bool isStopped() const { return m_stopped; }
    // What the scripts' values hold now, in the bytes limits::maxScriptMemory counts.
    qint64 heldBytes() const;

    // ---- used by the built-in classes -------------------------------------------------------
    SwfPlayer &player() { return m_player; }
    int version() const { return m_version; }
    std::shared_ptr<ScriptObject> global() const { return m_global; }
    std::shared_ptr<ScriptObject> newObject();     // a plain object of Object.prototype
    std::shared_ptr<ScriptObject> newBareObject(); // no prototype
    std::shared_ptr<ScriptObject> newArray(std::vector<Avm1Value> items = {});
    std::shared_ptr<ScriptObject> newFunction(NativeFunction f, int length = 0);
    std::shared_ptr<ScriptObject> prototypeOf(const QString &className) const;
    // Adds a built-in method to an object (hidden from enumeration).
    void defineMethod(const std::shared_ptr<ScriptObject> &o, const QString &name,
                      NativeFunction f);
    void defineHidden(const std::shared_ptr<ScriptObject> &o, const QString &name,
                      const Avm1Value &value);
    // A built-in class: its constructor function with its prototype (whose __proto__ is
    // parentProto), set as a global.
    std::shared_ptr<ScriptObject> defineClass(const QString &name, NativeFunction constructor,
                                              const std::shared_ptr<ScriptObject> &parentProto);

    Avm1Value get(const Avm1Value &object, const QString &name);
    void set(const Avm1Value &object, const QString &name, const Avm1Value &value);
    bool hasProperty(const Avm1Value &object, const QString &name);
    // Tells a watch on the property of the value it is about to be given and puts what the
    // watch gives back in *value; false when no watch took it (none, or one running already).
    bool notifyWatch(const Avm1Value &object, const QString &name, Avm1Value *value);
    bool deleteProperty(const Avm1Value &object, const QString &name);
    // The names for-in visits, in its order.
    QStringList enumerate(const Avm1Value &object);
    Avm1Value call(const Avm1Value &function, const Avm1Value &self,
                   const std::vector<Avm1Value> &args);
    Avm1Value callMethod(const Avm1Value &object, const QString &name,
                         const std::vector<Avm1Value> &args);
    Avm1Value construct(const Avm1Value &constructor, const std::vector<Avm1Value> &args);
    // Conversions that call valueOf and toString on objects.
    double toNumber(const Avm1Value &v);
    QString toString(const Avm1Value &v);
    Avm1Value toPrimitive(const Avm1Value &v);
    bool toBool(const Avm1Value &v) const { return v.toBool(m_version); }
    // The object a primitive stands for when a member of it is used (a boxed string, ...).
    std::shared_ptr<ScriptObject> toObject(const Avm1Value &v);
    bool instanceOf(const Avm1Value &object, const Avm1Value &constructor);
    // A string a built-in made, charged by its length; one beyond the longest allowed ends
    // the tick's scripts and gives undefined.
    Avm1Value madeString(QString s);
    // Memory made for values: work, and counted towards the next measure.
    void made(qint64 bytes);
    // Work done on bytes (decoding, copying): taken from the tick's instructions.
    void work(qint64 bytes);
    bool outOfBudget() const { return m_budget < 0; }
    // Throws a script value from a built-in (the caller's try block catches it).
    void throwValue(const Avm1Value &v);
    bool isConstructing() const { return m_constructing; }
    Avm1Value displayValue(DisplayObject *o);
    DisplayObject *displayOf(const Avm1Value &v);
    DisplayObject *resolveTarget(DisplayObject *base, const QString &path);
    QString targetPath(const DisplayObject &o, bool slashes = false);
    std::shared_ptr<ScriptObject> scriptOf(DisplayObject &o);
    DisplayObject *currentTarget();
    // Sets an array's length within the limit.
    void setArrayLength(ScriptObject &array, double length);
    // Runs the timers: setInterval and friends keep them here.
    int addTimer(const Avm1Value &object, const Avm1Value &function, const QString &method,
                 double intervalMs, std::vector<Avm1Value> args, bool once);
    void removeTimer(int id);
    // Calls function(args) on object once the current tick's scripts have run (a file a
    // script asked to load arrives then).
    int deliverAtTickEnd(const Avm1Value &object, const Avm1Value &function,
                         std::vector<Avm1Value> args);
    void runTickEnd();
    qint64 nowMs() const;

    struct Frame;

private:
    enum class Flow { Normal, Return, Throw };
    Flow execute(const QByteArray &code, qsizetype begin, qsizetype end, Frame &frame,
                 int callDepth);
    Avm1Value callFunction(const Avm1Value &function, const Avm1Value &self,
                           const std::vector<Avm1Value> &args, int callDepth,
                           const std::shared_ptr<ScriptObject> &home);
    Avm1Value getVariable(Frame &frame, const QString &name);
    void setVariable(Frame &frame, const QString &name, const Avm1Value &value);
    Avm1Value lookup(const std::shared_ptr<ScriptObject> &o, const QString &name,
                     const Avm1Value &self, bool *found,
                     std::shared_ptr<ScriptObject> *holder = nullptr);
    // set() once any watch on the property has had its say.
    void setUnwatched(const Avm1Value &object, const QString &name, const Avm1Value &value);
    Avm1Value getDisplayMember(DisplayObject &o, const QString &name, bool *found);
    bool setDisplayMember(DisplayObject &o, const QString &name, const Avm1Value &value);
    Avm1Value getProperty(DisplayObject &o, int index);
    void setProperty(DisplayObject &o, int index, const Avm1Value &value);
    // Ends the tick's scripts once their time is used up.
    void checkTime();
    // True once the running scripts take more native stack than they may; the outermost call
    // marks where they began.
    bool stackExhausted();
    // Calls of one property's getter or setter that may be in progress at once.
    int accessorCallLimit() const;
    // At the end of a script that threw and caught nothing: says so and clears the throw.
    void reportUncaught();
    // Before a script the player starts: the movie's conversions, and a script abandoned
    // before it does not hold this one back.
    void beginScript();
    // A new slot in an object or in locals.
    void madeSlot(const ScriptObject &o, const QString &name);
    std::shared_ptr<ScriptObject> remember(std::shared_ptr<ScriptObject> o);
    // Between ticks: drops the properties of the objects neither the globals nor the display
    // list lead to (what stays alive then is held only by cycles), which frees them.
    void breakUnreachableCycles();
    void installBuiltins();
    // The opcode groups of execute().
    bool runStackOp(int op, Frame &frame);
    bool runArithmeticOp(int op, Frame &frame);
    bool runTimelineOp(int op, Frame &frame, SwfReader &data);
    bool runObjectOp(int op, Frame &frame, int callDepth);

    struct Timer {
        int id;
        Avm1Value object, function;
        QString method;
        std::vector<Avm1Value> args;
        double interval;
        double due;
        bool once;
        bool atTickEnd = false;
    };
    void runTimersNamed(const std::vector<int> &due, qint64 now);

    SwfPlayer &m_player;
    ScriptLimits m_limits;
    int m_version = 6;
    int m_maxCallDepth = limits::maxCallDepth; // lower when the movie asks for less
    std::shared_ptr<ScriptObject> m_global;
    std::map<QString, std::shared_ptr<ScriptObject>> m_prototypes;
    int m_budget = limits::maxInstructionsPerTick;
    qint64 m_tickStart = -1; // the thread's processor time at the start of the tick, ns
    unsigned m_steps = 0;
    qint64 m_made = 0; // bytes made since the last measure
    qint64 m_held = 0; // bytes held at the last measure
    bool m_stopped = false;
    bool m_constructing = false;
    bool m_throwing = false;
    // A script went beyond the calls or the prototype links one lookup may follow: what runs
    // now is abandoned, up to the script the player started, as Flash abandons it.
    bool m_aborting = false;
    const char *m_stackBase = nullptr; // the native stack where the outermost run began
    Avm1Value m_thrown;
    int m_depth = 0;          // calls in progress
    Frame *m_frame = nullptr; // the innermost frame running
    std::vector<Timer> m_timers;
    int m_nextTimer = 1;
    std::vector<std::weak_ptr<ScriptObject>> m_objects; // everything made, pruned as it dies
    size_t m_pruneAt = limits::objectsBeforeCycleCheck;
    size_t m_cycleCheckAt = limits::objectsBeforeCycleCheck;
};

} // namespace velunar::swf
