/*
 * Interprets AVM1 action bytecode for one SwfPlayer. execute decodes action records against a
 * Frame holding the stack, registers, constant pool and scope chain. get, set, lookup and the call
 * family walk __proto__ chains, getters, setters, watches and the display list. Script objects
 * made through newBareObject are recorded as weak pointers in m_objects, so breakUnreachableCycles
 * and releaseObjects can break reference cycles that shared pointers alone would never free.
 * Scripts run against an instruction budget, a CPU-time cap per tick and a memory cap; endTick
 * measures memory and stops every script once the cap is passed. Every entry point saves and
 * restores m_frame and m_constructing around its run.
 */
#include "avm1.h"

#include "avm1builtins.h"
#include "avm1frame.h"
#include "avm1opcodes.h"
#include "scriptmemory.h"
#include "swfplayer.h"
#include "swfreader.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cmath>

#include <time.h>

namespace velunar::swf {

// Names are matched without regard to case in movies before version 7, as their player did.
thread_local bool PropertyMap::caseInsensitive = false;
// Thread-local like the flag above, so each thread keeps its own value.
thread_local int PropertyMap::version = 10;

namespace {

// Accepts canonical array indices only: 1 to 10 decimal digits, with no leading zero except '0'
// itself. '007' and '-1' stay plain property names. '9999999999' passes, and callers compare the
// index with the element count or maxArrayLength.
bool isIndex(const QString &name, qsizetype *index)
{
    if (name.isEmpty() || name.size() > 10)
        return false;
    qsizetype v = 0;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    if (name.size() > 1 && name[0] == QLatin1Char('0'))
        return false;
    *index = v;
    return true;
}

// CPU time of the calling thread, not wall time, in nanoseconds, so time the thread spends waiting
// is not charged to the script.
qint64 threadTimeNanos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

// A positive recursion limit from the movie can only lower the built-in maxCallDepth cap; zero or
// less keeps the default. The global object is made before the builtins, which install their
// classes into it.
Avm1::Avm1(SwfPlayer &player) : m_player(player)
{
    m_version = player.movie().version;
    const int recursion = player.movie().scriptRecursionLimit;
    if (recursion > 0)
        m_maxCallDepth = std::min(recursion, limits::maxCallDepth);
    setScriptVersion(m_version);
    m_global = remember(std::make_shared<ScriptObject>());
    installBuiltins();
}

Avm1::~Avm1() = default;

// Pruning is amortised: expired entries are erased only when the list reaches m_pruneAt. The
// threshold then becomes twice the live count, at least objectsBeforeCycleCheck. With 1000 entries
// still alive, the next prune comes at 2000 or at the floor, whichever is larger.
std::shared_ptr<ScriptObject> Avm1::remember(std::shared_ptr<ScriptObject> o)
{
    if (m_objects.size() >= m_pruneAt) {
        std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject> &w) { return w.expired(); });
        m_pruneAt = std::max(limits::objectsBeforeCycleCheck, 2 * m_objects.size());
    }
    m_objects.push_back(o);
    return o;
}

// Unlike newObject, charges no memory and links no prototype; callers that need either add it
// themselves.
std::shared_ptr<ScriptObject> Avm1::newBareObject()
{
    // Its own allocation, so that what a dead object held is freed although the list below
    // still knows it.
    std::shared_ptr<ScriptObject> o(new ScriptObject);
    o->className = QStringLiteral("Object");
    return remember(std::move(o));
}

std::shared_ptr<ScriptObject> Avm1::newObject()
{
    // Charges the object to budget and memory before making it, then links the registered Object
    // prototype as a hidden __proto__. Before installBuiltins has registered Object, the object
    // has no prototype.
    made(ScriptMemory::objectBytes);
    auto o = newBareObject();
    if (auto proto = prototypeOf(QStringLiteral("Object")))
        o->properties.insert(QStringLiteral("__proto__"), Avm1Value::fromObject(proto)).flags =
            DontEnum;
    return o;
}

std::shared_ptr<ScriptObject> Avm1::newArray(std::vector<Avm1Value> items)
{
    // An array of 3 items charges objectBytes plus three slotBytes.
    made(ScriptMemory::objectBytes + qint64(items.size()) * ScriptMemory::slotBytes);
    auto o = newBareObject();
    o->className = QStringLiteral("Array");
    o->isArray = true;
    o->elements = std::move(items);
    if (auto proto = prototypeOf(QStringLiteral("Array")))
        o->properties.insert(QStringLiteral("__proto__"), Avm1Value::fromObject(proto)).flags =
            DontEnum;
    return o;
}

// Unlike newObject and newArray, charges no memory.
std::shared_ptr<ScriptObject> Avm1::newFunction(NativeFunction f, int length)
{
    Q_UNUSED(length);
    auto o = newBareObject();
    o->className = QStringLiteral("Function");
    o->isFunction = true;
    o->native = f;
    if (auto proto = prototypeOf(QStringLiteral("Function")))
        o->properties.insert(QStringLiteral("__proto__"), Avm1Value::fromObject(proto)).flags =
            DontEnum;
    return o;
}

// nullptr for a class name nobody has defined, e.g. before installBuiltins has run.
std::shared_ptr<ScriptObject> Avm1::prototypeOf(const QString &className) const
{
    const auto it = m_prototypes.find(className);
    return it == m_prototypes.end() ? nullptr : it->second;
}

void Avm1::defineHidden(const std::shared_ptr<ScriptObject> &o, const QString &name,
                        const Avm1Value &value)
{
    o->properties.insert(name, value).flags = DontEnum;
}

void Avm1::defineMethod(const std::shared_ptr<ScriptObject> &o, const QString &name,
                        NativeFunction f)
{
    defineHidden(o, name, Avm1Value::fromObject(newFunction(f)));
}

// Links the constructor and the new prototype both ways, ctor.prototype and proto.constructor, and
// publishes the constructor as _global[name], all DontEnum. Registering the prototype under name
// lets newObject, scriptOf and toObject find it by class name. Defining the same name again
// replaces the registered prototype.
std::shared_ptr<ScriptObject> Avm1::defineClass(const QString &name, NativeFunction constructor,
                                                const std::shared_ptr<ScriptObject> &parentProto)
{
    auto proto = newBareObject();
    if (parentProto)
        defineHidden(proto, QStringLiteral("__proto__"), Avm1Value::fromObject(parentProto));
    m_prototypes[name] = proto;
    auto ctor = newFunction(constructor);
    defineHidden(ctor, QStringLiteral("prototype"), Avm1Value::fromObject(proto));
    defineHidden(proto, QStringLiteral("constructor"), Avm1Value::fromObject(ctor));
    defineHidden(m_global, name, Avm1Value::fromObject(ctor));
    return ctor;
}

void Avm1::installBuiltins()
{
    builtins::installObject(*this);
    builtins::installNumbers(*this);
    builtins::installString(*this);
    builtins::installArray(*this);
    builtins::installDisplay(*this);
    builtins::installHost(*this);
    builtins::installXml(*this);
    builtins::installLoader(*this);
    builtins::installDisplayLook(*this);
}

// Looks exportName up in the object registered under the prototype name __registeredClasses. When
// the entry is a function, the clip's script object takes that class's prototype as __proto__ and
// the constructor runs on it with m_constructing set. Any other entry leaves the clip as it was.
void Avm1::applyRegisteredClass(DisplayObject &o, const QString &exportName)
{
    const auto registry = prototypeOf(QStringLiteral("__registeredClasses"));
    const Avm1Value ctor = registry ? registry->properties.value(exportName) : Avm1Value();
    if (!ctor.isObject() || !ctor.object->isFunction)
        return;
    beginScript();
    const Avm1Value self = displayValue(&o);
    const Avm1Value proto = get(ctor, QStringLiteral("prototype"));
    if (proto.isObject())
        defineHidden(self.object, QStringLiteral("__proto__"), proto);
    Frame frame;
    frame.origin = o.shared_from_this();
    // m_frame and m_constructing are saved and restored, so a call made from inside another script
    // resumes that script's state.
    Frame *outer = m_frame;
    m_frame = &frame;
    const bool wasConstructing = m_constructing;
    m_constructing = true;
    callFunction(ctor, self, {}, m_depth, proto.object);
    m_constructing = wasConstructing;
    m_frame = outer;
    reportUncaught();
}

// ---- limits ---------------------------------------------------------------------------------

void Avm1::breakUnreachableCycles()
{
    // A mark phase. The roots are the global, the registered prototypes, the timers' objects,
    // functions and arguments, the script objects of the display tree and every live clip's script
    // object. Everything reachable from them is marked through forEachReference.
    std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject> &w) { return w.expired(); });
    QSet<const ScriptObject *> reached;
    std::vector<const ScriptObject *> pending{m_global.get()};
    for (const auto &[name, proto] : m_prototypes)
        pending.push_back(proto.get());
    for (const Timer &t : m_timers) {
        pending.push_back(t.object.object.get());
        pending.push_back(t.function.object.get());
        for (const Avm1Value &v : t.args)
            pending.push_back(v.object.get());
    }
    std::vector<const DisplayObject *> displays{&m_player.root()};
    while (!displays.empty()) {
        const DisplayObject *d = displays.back();
        displays.pop_back();
        pending.push_back(d->script.get());
        for (const auto &[depth, child] : d->children)
            displays.push_back(child.get());
    }
    // A clip that is still alive keeps its variables even off the display list.
    for (const auto &w : m_objects)
        if (auto o = w.lock(); o && o->isDisplay())
            pending.push_back(o.get());
    while (!pending.empty()) {
        const ScriptObject *o = pending.back();
        pending.pop_back();
        // Non-object values and clips without a script object push nullptr, which is skipped here.
        if (!o || reached.contains(o))
            continue;
        reached.insert(o);
        o->forEachReference([&](const ScriptObject *r) { pending.push_back(r); });
    }
    // Objects still alive but unmarked are kept alive only by references among themselves. They
    // are first gathered as strong pointers, so none is freed while the others are being cleared.
    std::vector<std::shared_ptr<ScriptObject>> unreachable;
    for (const auto &w : m_objects)
        if (auto o = w.lock(); o && !reached.contains(o.get()))
            unreachable.push_back(std::move(o));
    for (auto &o : unreachable)
        o->clearReferences();
    // Dropping these last strong references lets the broken cycles' objects be freed.
    unreachable.clear();
    std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject> &w) { return w.expired(); });
    // Both thresholds restart at twice the survivors, so the next full check waits for the object
    // list to double.
    m_pruneAt = std::max(limits::objectsBeforeCycleCheck, 2 * m_objects.size());
    m_cycleCheckAt = m_pruneAt;
}

// Clears the references of every known object, of every script object in the display tree under
// root, of the global and of the prototypes, and drops all timers, so no object keeps another
// alive. It then forgets the prototype registry; m_global stays set.
void Avm1::releaseObjects(DisplayObject &root)
{
    setScriptVersion(m_version);
    m_timers.clear();
    std::vector<std::shared_ptr<ScriptObject>> all;
    for (const auto &w : m_objects)
        if (auto o = w.lock())
            all.push_back(std::move(o));
    m_objects.clear();
    std::vector<DisplayObject *> displays{&root};
    while (!displays.empty()) {
        DisplayObject *d = displays.back();
        displays.pop_back();
        if (d->script)
            all.push_back(d->script);
        for (auto &[depth, child] : d->children)
            displays.push_back(child.get());
    }
    all.push_back(m_global);
    for (auto &[name, proto] : m_prototypes)
        all.push_back(proto);
    for (auto &o : all)
        o->clearReferences();
    m_prototypes.clear();
}

// Refills the instruction budget and records the thread's CPU time, against which checkTime
// measures this tick.
void Avm1::startTick()
{
    m_budget = m_limits.instructionsPerTick;
    m_tickStart = threadTimeNanos();
}

// A negative m_tickStart turns the time check off. Passing the cap sets the budget to -1, which
// every loop and call treats as exhausted.
void Avm1::checkTime()
{
    if (m_tickStart >= 0 &&
        threadTimeNanos() - m_tickStart > qint64(m_limits.millisPerTick) * 1000000)
        m_budget = -1;
}

// With a 64 MB cap and 60 MB held, a measure waits for 8 MB made, because the eighth beats the 4
// MB gap. With 10 MB held, it waits for 54 MB.
void Avm1::endTick()
{
    // Measuring walks every value, so it waits until what was made since the last measure
    // could have passed the cap, and at least an eighth of the cap.
    const bool measureDue =
        !m_stopped && m_made >= std::max(m_limits.memory - m_held, m_limits.memory / 8);
    // A cycle check also runs without a measure once the object list reaches m_cycleCheckAt; a due
    // measure is always preceded by one.
    if (measureDue || m_objects.size() >= m_cycleCheckAt)
        breakUnreachableCycles();
    if (!measureDue)
        return;
    m_made = 0;
    m_held = heldBytes();
    if (m_held <= m_limits.memory)
        return;
    // Every entry point returns early once m_stopped is set, and releaseObjects frees what the
    // scripts held. m_held is measured again so that it reflects what is left.
    m_stopped = true;
    qWarning("SWF movie: its scripts hold more than %lld MB and are stopped; the movie plays on "
             "without them",
             static_cast<long long>(m_limits.memory >> 20));
    releaseObjects(m_player.root());
    m_held = heldBytes();
}

qint64 Avm1::heldBytes() const
{
    return ScriptMemory::measure(*m_global, m_player.root());
}

// Converts bytes into instructions at scriptBytesPerInstruction each. The budget never goes below
// -1, so a huge charge cannot wrap the int.
void Avm1::work(qint64 bytes)
{
    const qint64 instructions = bytes / limits::scriptBytesPerInstruction;
    m_budget = int(std::max<qint64>(qint64(m_budget) - instructions, -1));
}

// Counts toward the budget and toward the bytes made since the last measure. An allocation of 64
// KiB or more also reads the clock, so one large copy is timed without waiting for the next 64
// steps.
void Avm1::made(qint64 bytes)
{
    work(bytes);
    m_made += bytes;
    if (bytes >= 65536)
        checkTime();
}

// A string over maxStringLength is not made: the budget goes to -1, which ends the script, and
// undefined is returned.
Avm1Value Avm1::madeString(QString s)
{
    if (s.size() > limits::maxStringLength) {
        m_budget = -1;
        return {};
    }
    made(ScriptMemory::stringBytes(s.size()));
    return Avm1Value::fromString(std::move(s));
}

// Only a new own property costs a slot and its name; overwriting an existing one costs nothing.
void Avm1::madeSlot(const ScriptObject &o, const QString &name)
{
    if (!o.properties.contains(name))
        made(ScriptMemory::slotBytes + ScriptMemory::stringBytes(name.size()));
}

// m_aborting is cleared only at depth 0. An abort from a too-deep call or an over-long prototype
// chain therefore unwinds every nested call and is forgotten only when the next outermost script
// begins.
void Avm1::beginScript()
{
    setScriptVersion(m_version);
    if (m_depth == 0)
        m_aborting = false;
}

// Measures native stack use by the address of a local. The outermost call records its own address
// as the base, and deeper calls compare with it. abs makes this work whichever way the stack
// grows.
bool Avm1::stackExhausted()
{
    const char here = 0;
    if (m_depth == 0 || !m_stackBase)
        m_stackBase = &here;
    const auto used =
        qint64(reinterpret_cast<quintptr>(m_stackBase)) - qint64(reinterpret_cast<quintptr>(&here));
    return std::abs(used) > limits::maxScriptStackBytes;
}

// Clears the pending throw so that the next script starts clean; no message is given when scripts
// are stopped or out of budget.
void Avm1::reportUncaught()
{
    if (!m_throwing)
        return;
    m_throwing = false;
    const Avm1Value thrown = std::exchange(m_thrown, Avm1Value());
    // The player says so on the trace output, as Flash's own does, and goes on.
    if (m_player.onTrace && !m_stopped && m_budget >= 0)
        m_player.onTrace(QStringLiteral("Warning: Uncaught exception, ") + toString(thrown));
    m_throwing = false;
}

// Only marks the throw. execute returns Flow::Throw after the current action, and each enclosing
// execute returns in turn until a Try catches the value or the outermost caller calls
// reportUncaught.
void Avm1::throwValue(const Avm1Value &v)
{
    m_throwing = true;
    m_thrown = v;
}

// Script time follows player ticks, not the wall clock: at 24 frames per second, tick 48 is 2000
// ms. A frame rate below 1 counts as 1.
qint64 Avm1::nowMs() const
{
    return qint64(double(m_player.tick()) * 1000.0 / std::max(1.0, m_player.movie().frameRate));
}

// ---- display objects ------------------------------------------------------------------------

std::shared_ptr<ScriptObject> Avm1::scriptOf(DisplayObject &o)
{
    // Made on first use and kept in the display object. The weak link back lets displayOf find the
    // clip without keeping it alive. The class is TextField, Button or MovieClip by the object's
    // kind.
    if (!o.script) {
        o.script = newBareObject();
        o.script->display = o.weak_from_this();
        QString cls = o.textField                       ? QStringLiteral("TextField")
                      : o.kind == CharacterKind::Button ? QStringLiteral("Button")
                                                        : QStringLiteral("MovieClip");
        o.script->className = cls;
        if (auto proto = prototypeOf(cls))
            defineHidden(o.script, QStringLiteral("__proto__"), Avm1Value::fromObject(proto));
    }
    return o.script;
}

Avm1Value Avm1::displayValue(DisplayObject *o)
{
    if (!o)
        return {};
    return Avm1Value::fromObject(scriptOf(*o));
}

// nullptr for non-objects, plain objects and clips already destroyed.
DisplayObject *Avm1::displayOf(const Avm1Value &v)
{
    if (v.type == Avm1Value::Object && v.object) {
        auto d = v.object->display.lock();
        return d.get();
    }
    return nullptr;
}

// Outside any script frame, the root clip is the target.
DisplayObject *Avm1::currentTarget()
{
    return m_frame ? m_frame->targetObject() : &m_player.root();
}

// Walks parents up to the root, which has no parent and adds no name. Clip b inside a on the root
// gives '/a/b' with slashes and '_level0.a.b' with dots; the root itself is '/' or '_level0'.
QString Avm1::targetPath(const DisplayObject &o, bool slashes)
{
    QStringList parts;
    for (const DisplayObject *p = &o; p && p->parent; p = p->parent)
        parts.prepend(p->name);
    if (slashes)
        return parts.isEmpty() ? QStringLiteral("/")
                               : QLatin1Char('/') + parts.join(QLatin1Char('/'));
    parts.prepend(QStringLiteral("_level0"));
    return parts.join(QLatin1Char('.'));
}

static DisplayObject *childByName(DisplayObject &o, const QString &name, int version)
{
    // From version 7 on, names compare with case.
    const Qt::CaseSensitivity cs = version >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The lowest depth wins when two children share a name.
    for (auto &[depth, child] : o.children)
        if (!child->name.isEmpty() && child->name.compare(name, cs) == 0)
            return child.get();
    return nullptr;
}

// Walks the path one part at a time, and a leading '/' starts at the root. From clip c, '../b'
// goes to c's parent, then to that parent's child b. Any step that finds nothing gives nullptr. An
// empty or blank path gives the base itself.
DisplayObject *Avm1::resolveTarget(DisplayObject *base, const QString &path)
{
    if (!base)
        return nullptr;
    QString p = path.trimmed();
    if (p.isEmpty())
        return base;
    DisplayObject *o = base;
    if (p.startsWith(QLatin1Char('/'))) {
        o = &m_player.root();
        p = p.mid(1);
    }
    // Static, so the pattern is compiled once. '/', '.' and ':' all separate parts, and empty
    // parts from '//' are skipped.
    static const QRegularExpression separators(QStringLiteral("[/.:]"));
    const QStringList parts = p.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!o)
            return nullptr;
        // '..' and _parent climb. Above the root the parent is null, so a further part, or the
        // result, is nullptr.
        if (part == QLatin1String("..") ||
            part.compare(QLatin1String("_parent"), Qt::CaseInsensitive) == 0)
            o = o->parent;
        else if (part.compare(QLatin1String("_root"), Qt::CaseInsensitive) == 0 ||
                 part.compare(QLatin1String("_level0"), Qt::CaseInsensitive) == 0)
            o = &m_player.root();
        else if (part == QLatin1String("this"))
            continue;
        else {
            DisplayObject *child = childByName(*o, part, m_version);
            if (!child) {
                // A variable of the clip that holds a clip.
                const Avm1Value v = o->script ? o->script->properties.value(part) : Avm1Value();
                // Only the clip's own property is read, not its prototype chain, and only a value
                // that is a live clip counts.
                child = displayOf(v);
            }
            o = child;
        }
    }
    return o;
}

// ---- properties -----------------------------------------------------------------------------

Avm1Value Avm1::lookup(const std::shared_ptr<ScriptObject> &start, const QString &name,
                       const Avm1Value &self, bool *found, std::shared_ptr<ScriptObject> *holder)
{
    // Walks start and its __proto__ chain, at most maxPrototypeDepth links; found and holder
    // report whether and where the name was found. A plain property returns its stored value. An
    // accessor calls its getter with self, counting the calls on the entry, so nested reads past
    // accessorCallLimit read the stored value instead of recursing.
    std::shared_ptr<ScriptObject> o = start;
    for (int depth = 0; o && depth < limits::maxPrototypeDepth; ++depth) {
        if (PropertyMap::Entry *e = o->properties.find(name)) {
            *found = true;
            if (holder)
                *holder = o;
            if (e->getter.isObject() || e->setter.isObject()) {
                // A property whose watch is running is read plainly.
                if (self.isObject() && !self.object->watches.isEmpty()) {
                    const auto w = self.object->watches.constFind(PropertyMap::keyOf(name));
                    if (w != self.object->watches.constEnd() && w->running)
                        return e->value;
                }
                // A property with only a setter reads as undefined.
                if (!e->getter.isObject())
                    return {};
                // Version 7 and later allow maxAccessorCalls nested getter calls on one entry,
                // earlier versions one.
                if (e->accessorCalls >= accessorCallLimit())
                    return e->value;
                ++e->accessorCalls;
                // Copied out of the entry first, since the call can remove or replace that entry.
                const Avm1Value getter = e->getter;
                const Avm1Value r = call(getter, self, {});
                // The getter may have deleted or remade the property.
                if (PropertyMap::Entry *again = o->properties.find(name))
                    again->accessorCalls = std::max(0, again->accessorCalls - 1);
                return r;
            }
            return e->value;
        }
        // From the second link on, a display object on the chain answers with its members too; get
        // handles the first object's members itself.
        if (depth > 0 && o->isDisplay()) {
            bool f = false;
            if (DisplayObject *d = o->display.lock().get()) {
                Avm1Value v = getDisplayMember(*d, name, &f);
                if (f) {
                    *found = true;
                    return v;
                }
            }
        }
        const PropertyMap::Entry *proto = o->properties.find(QStringLiteral("__proto__"));
        o = proto ? proto->value.object : nullptr;
    }
    if (o)
        m_aborting = true; // a chain too long to follow, a circular one say
    *found = false;
    return {};
}

// Undefined and null have no properties. Booleans, numbers and strings read from their class
// prototype with the primitive as self, and a string's length comes straight from the text. Arrays
// answer length and indices from elements before any property lookup, and an index past the end is
// undefined.
Avm1Value Avm1::get(const Avm1Value &object, const QString &name)
{
    bool found = false;
    switch (object.type) {
    case Avm1Value::Undefined:
    case Avm1Value::Null:
        return {};
    case Avm1Value::String:
        if (name == QLatin1String("length"))
            return Avm1Value::fromNumber(double(object.string.size()));
        return lookup(prototypeOf(QStringLiteral("String")), name, object, &found);
    case Avm1Value::Number:
        return lookup(prototypeOf(QStringLiteral("Number")), name, object, &found);
    case Avm1Value::Boolean:
        return lookup(prototypeOf(QStringLiteral("Boolean")), name, object, &found);
    case Avm1Value::Object:
        break;
    }
    ScriptObject &o = *object.object;
    if (o.isArray) {
        qsizetype index = 0;
        if (name == QLatin1String("length"))
            return Avm1Value::fromNumber(double(o.elements.size()));
        if (isIndex(name, &index))
            return index < qsizetype(o.elements.size()) ? o.elements[size_t(index)] : Avm1Value();
    }
    if (o.className == QLatin1String("String") && name == QLatin1String("length") &&
        o.primitive.type == Avm1Value::String)
        return Avm1Value::fromNumber(double(o.primitive.string.size()));
    if (DisplayObject *d = displayOf(object)) {
        // Own variables first, then the clip's members and children, then its prototype.
        if (const PropertyMap::Entry *e = o.properties.find(name);
            e && !(e->getter.isObject() || e->setter.isObject()))
            return e->value;
        Avm1Value v = getDisplayMember(*d, name, &found);
        if (found)
            return v;
    }
    if (object.object->isFunction && name == QLatin1String("prototype") &&
        !o.properties.contains(name)) {
        // A script-defined function gets its prototype object when first asked.
        auto proto = newObject();
        defineHidden(proto, QStringLiteral("constructor"), object);
        defineHidden(object.object, QStringLiteral("prototype"), Avm1Value::fromObject(proto));
        return Avm1Value::fromObject(proto);
    }
    return lookup(object.object, name, object, &found);
}

// Checks the same sources as get, but runs no getter, and primitives have no properties. An index
// counts only when it is below the element count.
bool Avm1::hasProperty(const Avm1Value &object, const QString &name)
{
    if (!object.isObject())
        return false;
    if (object.object->isArray) {
        qsizetype index = 0;
        if (name == QLatin1String("length"))
            return true;
        if (isIndex(name, &index))
            return index < qsizetype(object.object->elements.size());
    }
    if (DisplayObject *d = displayOf(object)) {
        bool found = false;
        getDisplayMember(*d, name, &found);
        if (found)
            return true;
    }
    std::shared_ptr<ScriptObject> o = object.object;
    for (int depth = 0; o && depth < limits::maxPrototypeDepth; ++depth) {
        if (o->properties.contains(name))
            return true;
        const PropertyMap::Entry *proto = o->properties.find(QStringLiteral("__proto__"));
        o = proto ? proto->value.object : nullptr;
    }
    return false;
}

// NaN and negative lengths are ignored. The length is capped at maxArrayLength and fractions are
// cut off, so 2.7 on a 5-element array leaves 2 elements. Growing charges each new element;
// shrinking drops the rest.
void Avm1::setArrayLength(ScriptObject &array, double length)
{
    if (std::isnan(length) || length < 0)
        return;
    const qsizetype n = qsizetype(std::min<double>(length, double(limits::maxArrayLength)));
    if (n > qsizetype(array.elements.size()))
        made(qint64(n - qsizetype(array.elements.size())) * qint64(sizeof(Avm1Value)));
    array.elements.resize(size_t(n));
}

int Avm1::accessorCallLimit() const
{
    return m_version >= 7 ? limits::maxAccessorCalls : 1;
}

// Calls the watch callback with the name, the old value, the new value and its user data, and puts
// the callback's result in *value. Returns false when no watch applies or the watch is already
// running. The running flag lets the callback set the same property without calling itself again.
bool Avm1::notifyWatch(const Avm1Value &object, const QString &name, Avm1Value *value)
{
    if (!object.isObject() || object.object->watches.isEmpty())
        return false;
    const QString key = PropertyMap::keyOf(name);
    auto it = object.object->watches.find(key);
    if (it == object.object->watches.end() || it->running)
        return false;
    // The watch is told what the property holds itself, a getter's property too.
    Avm1Value old;
    std::shared_ptr<ScriptObject> p = object.object;
    for (int depth = 0; p && depth < limits::maxPrototypeDepth; ++depth) {
        if (const PropertyMap::Entry *e = p->properties.find(name)) {
            old = e->value;
            break;
        }
        const PropertyMap::Entry *proto = p->properties.find(QStringLiteral("__proto__"));
        p = proto ? proto->value.object : nullptr;
    }
    it->running = true;
    const PropertyWatch watch = *it;
    const Avm1Value result =
        call(watch.callback, object, {Avm1Value::fromString(name), old, *value, watch.userData});
    // The watch may have been dropped or replaced while it ran.
    it = object.object->watches.find(key);
    if (it != object.object->watches.end())
        it->running = false;
    *value = result;
    return true;
}

// Primitives hold no properties, so setting one on them does nothing.
void Avm1::set(const Avm1Value &object, const QString &name, const Avm1Value &value)
{
    if (!object.isObject())
        return;
    ScriptObject &o = *object.object;
    if (!o.watches.isEmpty()) {
        const auto w = o.watches.constFind(PropertyMap::keyOf(name));
        if (w != o.watches.constEnd()) {
            PropertyMap::Entry *own = o.properties.find(name);
            if (w->running && own) {
                // Set plainly while its watch runs: no setter, no watch.
                own->value = value;
                return;
            }
            Avm1Value changed = value;
            // What is stored is the callback's result, not the value assigned.
            if (notifyWatch(object, name, &changed)) {
                setUnwatched(object, name, changed);
                return;
            }
        }
    }
    setUnwatched(object, name, value);
}

// Tries, in order, the array's length and indices, then a display member not shadowed by an own
// variable, then a setter on the chain, then the own property. Writing an index past the end grows
// the array first and fills the gap with undefined. Indices at or above maxArrayLength are
// dropped.
void Avm1::setUnwatched(const Avm1Value &object, const QString &name, const Avm1Value &value)
{
    ScriptObject &o = *object.object;
    if (o.isArray) {
        qsizetype index = 0;
        if (name == QLatin1String("length")) {
            setArrayLength(o, toNumber(value));
            return;
        }
        if (isIndex(name, &index)) {
            if (index >= limits::maxArrayLength)
                return;
            if (index >= qsizetype(o.elements.size()))
                setArrayLength(o, double(index + 1));
            if (index < qsizetype(o.elements.size()))
                o.elements[size_t(index)] = value;
            return;
        }
    }
    if (DisplayObject *d = displayOf(object)) {
        if (!o.properties.contains(name) && setDisplayMember(*d, name, value))
            return;
    }
    // A setter along the prototype chain takes the value.
    std::shared_ptr<ScriptObject> p = object.object;
    for (int depth = 0; p && depth < limits::maxPrototypeDepth; ++depth) {
        if (PropertyMap::Entry *e = p->properties.find(name)) {
            if (e->getter.isObject() || e->setter.isObject()) {
                if (e->accessorCalls >= accessorCallLimit()) {
                    e->value = value;
                    return;
                }
                ++e->accessorCalls;
                const Avm1Value setter = e->setter;
                if (setter.isObject())
                    call(setter, object, {value});
                // The property keeps what it was given once the setter is done: the value a
                // getter reaching it past the limit reads, and a watch's next old value.
                if (PropertyMap::Entry *again = p->properties.find(name)) {
                    again->accessorCalls = std::max(0, again->accessorCalls - 1);
                    again->value = value;
                }
                return;
            }
            // A plain property found on the object itself is overwritten unless it is ReadOnly.
            // One found on a prototype is shadowed by a new own property below.
            if (p == object.object) {
                if (!(e->flags & ReadOnly))
                    e->value = value;
                return;
            }
            break;
        }
        const PropertyMap::Entry *proto = p->properties.find(QStringLiteral("__proto__"));
        p = proto ? proto->value.object : nullptr;
    }
    // An object that already holds 100000 properties takes no new one, and the write is dropped
    // without notice.
    if (o.properties.size() >= 100000)
        return;
    madeSlot(o, name);
    o.properties.insert(name, value);
    // Only direct child text fields whose variable name matches exactly are updated.
    if (DisplayObject *d = displayOf(object)) {
        // Text fields bound to this variable show its value.
        for (auto &[depth, child] : d->children)
            if (child->textField && !child->textField->variable.isEmpty() &&
                child->textField->variable == name)
                child->textField->text = toString(value);
    }
}

// Removes an own property only. Prototype properties, array elements and DontDelete entries stay,
// and false tells the script that nothing was removed.
bool Avm1::deleteProperty(const Avm1Value &object, const QString &name)
{
    if (!object.isObject())
        return false;
    PropertyMap::Entry *e = object.object->properties.find(name);
    if (!e || (e->flags & DontDelete))
        return false;
    return object.object->properties.remove(name);
}

// Lists array indices, named children that are clips, buttons or text fields, and properties
// without DontEnum, level by level along the chain. Each name is kept once, the first time it
// comes up, so own 'z' over a prototype with 'x' and 'y' lists x, y, z. The listing is charged as
// work per name.
QStringList Avm1::enumerate(const Avm1Value &object)
{
    QStringList names;
    if (!object.isObject())
        return names;
    QSet<QString> seen;
    // Outermost prototype first: what the object has itself comes last, and is visited first.
    std::vector<std::shared_ptr<ScriptObject>> chain;
    std::shared_ptr<ScriptObject> o = object.object;
    for (int depth = 0; o && depth < limits::maxPrototypeDepth; ++depth) {
        chain.push_back(o);
        const PropertyMap::Entry *proto = o->properties.find(QStringLiteral("__proto__"));
        o = proto ? proto->value.object : nullptr;
    }
    std::vector<QStringList> levels;
    for (const auto &c : chain) {
        QStringList level;
        if (c->isArray)
            for (size_t i = 0; i < c->elements.size(); ++i)
                level.append(QString::number(i));
        if (DisplayObject *d = c->display.lock().get())
            for (const auto &[depth, child] : d->children)
                if (!child->name.isEmpty() &&
                    (child->isClip() || child->kind == CharacterKind::Button || child->textField))
                    level.append(child->name);
        c->properties.forEach([&](const PropertyMap::Entry &e) {
            if (!(e.flags & DontEnum))
                level.append(e.key);
        });
        levels.push_back(level);
    }
    for (const QStringList &level : levels)
        for (const QString &n : level)
            seen.insert(n);
    QSet<QString> added;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        for (const QString &n : *it)
            if (!added.contains(n)) {
                added.insert(n);
                names.append(n);
            }
    // Charged as work at one slot per name listed.
    work(qint64(names.size()) * ScriptMemory::slotBytes);
    return names;
}

// ---- conversions ----------------------------------------------------------------------------

Avm1Value Avm1::toPrimitive(const Avm1Value &v)
{
    if (!v.isObject())
        return v;
    // A reference to a clip that was removed reads as empty text.
    const std::weak_ptr<DisplayObject> &d = v.object->display;
    // The owner_before pair tells a weak pointer that once pointed at a clip from one that never
    // did: both comparisons are false only for an empty one. Plain objects therefore skip this
    // case.
    if (d.expired() && (d.owner_before(std::weak_ptr<DisplayObject>()) ||
                        std::weak_ptr<DisplayObject>().owner_before(d)))
        return Avm1Value::fromString(QString());
    // Only valueOf is asked, and what it gives is taken, an object too (Object.prototype's
    // gives the object itself, so a clip plus a number is NaN); without one it is undefined.
    const Avm1Value f = get(v, QStringLiteral("valueOf"));
    if (f.isObject() && f.object->isFunction)
        return call(f, v, {});
    return Avm1Value();
}

// From version 7 on, undefined and null are NaN; earlier versions use Avm1Value::toNumber for
// them. An object becomes its valueOf result, and NaN when that result is still an object.
double Avm1::toNumber(const Avm1Value &v)
{
    if (v.type == Avm1Value::Undefined && m_version >= 7)
        return std::nan("");
    if (v.type == Avm1Value::Null && m_version >= 7)
        return std::nan("");
    if (v.isObject()) {
        const Avm1Value p = toPrimitive(v);
        if (p.isObject())
            return std::nan("");
        return toNumber(p);
    }
    return v.toNumber();
}

// Version 7 and later spell undefined out; earlier versions read it as empty text. A clip without
// an own toString property reads as its target path.
QString Avm1::toString(const Avm1Value &v)
{
    if (v.type == Avm1Value::Undefined)
        return m_version >= 7 ? QStringLiteral("undefined") : QString();
    if (!v.isObject())
        return v.toString();
    if (displayOf(v) && !v.object->properties.contains(QStringLiteral("toString")))
        return targetPath(*displayOf(v));
    // Only a string from toString counts; anything else (no method, a number, an object)
    // reads as the object's bare type.
    const Avm1Value f = get(v, QStringLiteral("toString"));
    if (f.isObject() && f.object->isFunction) {
        const Avm1Value r = call(f, v, {});
        if (r.type == Avm1Value::String)
            return r.string;
    }
    return v.object->isFunction ? QStringLiteral("[type Function]")
                                : QStringLiteral("[type Object]");
}

// Wraps a boolean, number or string in a new object of its class and keeps the value in primitive.
// names is indexed by the value's type, with Boolean, Number and String at 2, 3 and 4. No memory
// is charged.
std::shared_ptr<ScriptObject> Avm1::toObject(const Avm1Value &v)
{
    if (v.isObject())
        return v.object;
    if (v.isNullish())
        return nullptr;
    static const char *const names[] = {"", "", "Boolean", "Number", "String"};
    auto o = newBareObject();
    o->className = QLatin1String(names[v.type]);
    o->primitive = v;
    if (auto proto = prototypeOf(o->className))
        defineHidden(o, QStringLiteral("__proto__"), Avm1Value::fromObject(proto));
    return o;
}

// Compares each prototype above the object, never the object itself, with constructor.prototype;
// at each level, the __interfaces__ array of that level's constructor counts too. Reading
// constructor.prototype through get can create it for a script function.
bool Avm1::instanceOf(const Avm1Value &object, const Avm1Value &constructor)
{
    if (!object.isObject() || !constructor.isObject())
        return false;
    const Avm1Value proto = get(constructor, QStringLiteral("prototype"));
    if (!proto.isObject())
        return false;
    std::shared_ptr<ScriptObject> o = object.object;
    for (int depth = 0; o && depth < limits::maxPrototypeDepth; ++depth) {
        const PropertyMap::Entry *p = o->properties.find(QStringLiteral("__proto__"));
        o = p ? p->value.object : nullptr;
        if (!o)
            break;
        if (o == proto.object)
            return true;
        // Interfaces the class implements.
        const Avm1Value ctor = o->properties.value(QStringLiteral("constructor"));
        if (ctor.isObject()) {
            const Avm1Value list = ctor.object->properties.value(QStringLiteral("__interfaces__"));
            if (list.isObject())
                for (const Avm1Value &i : list.object->elements)
                    if (i.object == constructor.object)
                        return true;
        }
    }
    return false;
}

// ---- calls ----------------------------------------------------------------------------------

Avm1Value Avm1::call(const Avm1Value &function, const Avm1Value &self,
                     const std::vector<Avm1Value> &args)
{
    // The home object, from which super starts inside the call, is self's own __proto__; a
    // non-object self has none.
    std::shared_ptr<ScriptObject> home;
    if (self.isObject()) {
        const PropertyMap::Entry *p = self.object->properties.find(QStringLiteral("__proto__"));
        home = p ? p->value.object : nullptr;
    }
    return callFunction(function, self, args, m_depth, home);
}

// Takes one of three paths. super.method() looks the name up from the parent prototype with the
// real this. A plain object uses lookup, so holder is where the method was found. Arrays, clips
// and primitives go through get, and for objects the holder is found by a second walk of the
// chain.
Avm1Value Avm1::callMethod(const Avm1Value &object, const QString &name,
                           const std::vector<Avm1Value> &args)
{
    bool found = false;
    std::shared_ptr<ScriptObject> holder;
    Avm1Value f;
    if (object.isObject() && object.object->className == QLatin1String("super")) {
        const Avm1Value self = Avm1Value::fromObject(object.object->superThis);
        f = lookup(object.object->superProto, name, self, &found, &holder);
        return callFunction(f, self, args, m_depth, holder);
    }
    if (object.isObject() && !object.object->isArray && !displayOf(object)) {
        f = lookup(object.object, name, object, &found, &holder);
    } else {
        f = get(object, name);
        if (object.isObject()) {
            // The prototype the method came from, for super inside it.
            std::shared_ptr<ScriptObject> o = object.object;
            for (int depth = 0; o && depth < limits::maxPrototypeDepth; ++depth) {
                if (o->properties.contains(name)) {
                    holder = o;
                    break;
                }
                const PropertyMap::Entry *p = o->properties.find(QStringLiteral("__proto__"));
                o = p ? p->value.object : nullptr;
            }
        }
    }
    return callFunction(f, object, args, m_depth, holder);
}

// The new object gets constructor.prototype as __proto__ and a hidden link to the constructor:
// __constructor__ from version 6 on, constructor before. An object returned by a native
// constructor replaces the new object; a script constructor's return value is ignored.
Avm1Value Avm1::construct(const Avm1Value &constructor, const std::vector<Avm1Value> &args)
{
    if (!constructor.isObject() || !constructor.object->isFunction)
        return {};
    auto o = newObject();
    const Avm1Value proto = get(constructor, QStringLiteral("prototype"));
    if (proto.isObject())
        defineHidden(o, QStringLiteral("__proto__"), proto);
    const Avm1Value self = Avm1Value::fromObject(o);
    if (m_version >= 6)
        defineHidden(o, QStringLiteral("__constructor__"), constructor);
    else
        defineHidden(o, QStringLiteral("constructor"), constructor);
    const bool wasConstructing = m_constructing;
    m_constructing = true;
    Avm1Value r = callFunction(constructor, self, args, m_depth, proto.object);
    m_constructing = wasConstructing;
    if (constructor.object->native && r.isObject())
        return r;
    return self;
}

// Returns undefined for non-functions and for stopped, aborting or out-of-budget runs. A call at
// m_maxCallDepth, or with the native stack used up, aborts the whole script. Natives are called
// directly with m_depth raised; script functions get a fresh Frame.
Avm1Value Avm1::callFunction(const Avm1Value &function, const Avm1Value &self,
                             const std::vector<Avm1Value> &args, int callDepth,
                             const std::shared_ptr<ScriptObject> &home)
{
    if (!function.isObject() || !function.object->isFunction || m_stopped)
        return {};
    if (m_aborting || m_budget < 0)
        return {};
    if (callDepth >= m_maxCallDepth || stackExhausted()) {
        m_aborting = true;
        return {};
    }
    const std::shared_ptr<ScriptObject> fn = function.object;
    // Natives get no Frame and no memory charge. m_constructing is restored afterwards, whatever
    // the native changed.
    if (fn->native) {
        const bool wasConstructing = m_constructing;
        ++m_depth;
        Avm1Value r = fn->native(*this, self, args);
        --m_depth;
        m_constructing = wasConstructing;
        return r;
    }
    const bool constructing = m_constructing;
    m_constructing = false;
    const ScriptObject &f = *fn;
    // The call's locals, its arguments object and the copy of the constants it is given.
    made(2 * ScriptMemory::objectBytes +
         qint64(args.size() + size_t(f.parameters.size()) + 2) * ScriptMemory::slotBytes);
    // Copying the constant pool is charged as work by its entry count.
    work(qint64(f.constants.size()) * qint64(sizeof(QString)));
    Frame frame;
    frame.topLevel = false;
    auto definedIn = f.definedIn.lock();
    // A function runs in the clip where it was defined while that clip lives; otherwise it runs in
    // the calling frame's origin, or in the root.
    frame.origin = definedIn ? definedIn : (m_frame ? m_frame->origin : m_player.rootPointer());
    frame.constants = f.constants;
    frame.self = self;
    // A call without this, or with null, runs on the target clip.
    if (self.isUndefined() || self.type == Avm1Value::Null)
        frame.self = displayValue(m_frame ? m_frame->targetObject() : frame.origin.get());
    frame.home = home;
    frame.callee = fn;
    // The scope chain captured at definition, with the new locals object pushed on top.
    frame.scope = f.scope;
    frame.locals = newBareObject();
    frame.scope.push_back(frame.locals);
    // At least 4 and at most 256 registers, whatever the function declared.
    frame.registers.assign(size_t(qBound(4, f.registerCount, 256)), Avm1Value());
    // arguments is a real array of the passed values, with hidden callee and caller; caller is
    // null at the outermost call.
    auto argsObject = newArray(args);
    defineHidden(argsObject, QStringLiteral("callee"), function);
    defineHidden(argsObject, QStringLiteral("caller"),
                 m_frame && m_frame->callee ? Avm1Value::fromObject(m_frame->callee)
                                            : Avm1Value::null());
    // super is built on demand. Its parent prototype is home's __proto__ and its constructor is
    // home's __constructor__, so super.method() and super() start one level above where the
    // running method was found.
    auto superObject = [&]() {
        auto s = newBareObject();
        s->className = QStringLiteral("super");
        s->superThis = frame.self.object;
        const PropertyMap::Entry *p =
            home ? home->properties.find(QStringLiteral("__proto__")) : nullptr;
        s->superProto = p ? p->value.object : nullptr;
        if (home) {
            const Avm1Value c = home->properties.value(QStringLiteral("__constructor__"));
            s->properties.insert(QStringLiteral("__constructor__"), c);
        }
        return Avm1Value::fromObject(s);
    };
    // Each set preload flag fills the next register from 1, in the order this, arguments, super,
    // _root, _parent, _global; flags 0x05 put this in register 1 and arguments in register 2. A
    // preload flag, or the suppress flags 0x02, 0x08 and 0x20, keeps the matching name out of the
    // locals.
    if (f.isFunction2) {
        int reg = 1;
        auto preload = [&](int flag, auto &&value) {
            if ((f.flags & flag) && size_t(reg) < frame.registers.size())
                frame.registers[size_t(reg++)] = value();
        };
        preload(0x01, [&] { return frame.self; });
        preload(0x04, [&] { return Avm1Value::fromObject(argsObject); });
        preload(0x10, superObject);
        preload(0x40, [&] { return displayValue(&m_player.root()); });
        preload(0x80, [&] { return displayValue(frame.origin->parent); });
        preload(0x100, [&] { return Avm1Value::fromObject(m_global); });
        if (!(f.flags & 0x02) && !(f.flags & 0x01))
            frame.locals->properties.insert(QStringLiteral("this"), frame.self);
        if (!(f.flags & 0x08) && !(f.flags & 0x04))
            frame.locals->properties.insert(QStringLiteral("arguments"),
                                            Avm1Value::fromObject(argsObject));
        if (!(f.flags & 0x20) && !(f.flags & 0x10))
            frame.locals->properties.insert(QStringLiteral("super"), superObject());
    } else {
        frame.locals->properties.insert(QStringLiteral("this"), frame.self);
        frame.locals->properties.insert(QStringLiteral("arguments"),
                                        Avm1Value::fromObject(argsObject));
        frame.locals->properties.insert(QStringLiteral("super"), superObject());
    }
    // A parameter with a register number above zero goes to that register, the rest go to the
    // locals by name; missing arguments are undefined.
    for (int i = 0; i < f.parameters.size(); ++i) {
        const Avm1Value v = size_t(i) < args.size() ? args[size_t(i)] : Avm1Value();
        const int reg = size_t(i) < f.parameterRegisters.size() ? f.parameterRegisters[i] : 0;
        if (reg > 0 && size_t(reg) < frame.registers.size())
            frame.registers[size_t(reg)] = v;
        else
            frame.locals->properties.insert(f.parameters[i], v);
    }
    Q_UNUSED(constructing);
    Frame *outer = m_frame;
    m_frame = &frame;
    ++m_depth;
    // callDepth + 1 counts the nesting. Only a Return flow gives a value; falling off the end or a
    // throw gives undefined.
    const Flow flow = execute(f.code, 0, f.code.size(), frame, callDepth + 1);
    --m_depth;
    m_frame = outer;
    return flow == Flow::Return ? frame.returnValue : Avm1Value();
}

// Calls the function stored under name on the clip. Returns true when such a function exists,
// whatever it then did. A clip without a script object has no handlers, and none is made for it.
bool Avm1::callHandler(DisplayObject &o, const QString &name, const std::vector<Avm1Value> &args)
{
    if (!o.script || m_stopped)
        return false;
    beginScript();
    const Avm1Value self = displayValue(&o);
    const Avm1Value f = get(self, name);
    if (!f.isObject() || !f.object->isFunction)
        return false;
    Frame frame;
    frame.origin = o.shared_from_this();
    frame.self = self;
    Frame *outer = m_frame;
    m_frame = &frame;
    callMethod(self, name, args);
    m_frame = outer;
    reportUncaught();
    return true;
}

// The same for a plain object such as a listener, with the root as the frame's origin.
bool Avm1::callHandler(const std::shared_ptr<ScriptObject> &o, const QString &name,
                       const std::vector<Avm1Value> &args)
{
    if (!o || m_stopped)
        return false;
    beginScript();
    const Avm1Value self = Avm1Value::fromObject(o);
    const Avm1Value f = get(self, name);
    if (!f.isObject() || !f.object->isFunction)
        return false;
    Frame frame;
    frame.origin = m_player.rootPointer();
    Frame *outer = m_frame;
    m_frame = &frame;
    callMethod(self, name, args);
    m_frame = outer;
    reportUncaught();
    return true;
}

// Calls event on each object in _global[objectName]._listeners. The list is copied first, so
// listeners added or removed during the broadcast do not change who is called this time.
void Avm1::broadcast(const QString &objectName, const QString &event,
                     const std::vector<Avm1Value> &args)
{
    if (m_stopped)
        return;
    setScriptVersion(m_version);
    const Avm1Value source = m_global->properties.value(objectName);
    if (!source.isObject())
        return;
    const Avm1Value listeners = source.object->properties.value(QStringLiteral("_listeners"));
    if (!listeners.isObject())
        return;
    const std::vector<Avm1Value> list = listeners.object->elements;
    for (const Avm1Value &l : list)
        if (l.isObject())
            callHandler(l.object, event, args);
}

// When maxIntervals timers already exist, none is added and 0 is returned. NaN or negative
// intervals become 0. The first run is due one interval after the current script time.
int Avm1::addTimer(const Avm1Value &object, const Avm1Value &function, const QString &method,
                   double intervalMs, std::vector<Avm1Value> args, bool once)
{
    if (int(m_timers.size()) >= limits::maxIntervals)
        return 0;
    if (std::isnan(intervalMs) || intervalMs < 0)
        intervalMs = 0;
    const int id = m_nextTimer++;
    m_timers.push_back({id, object, function, method, std::move(args), intervalMs,
                        double(nowMs()) + intervalMs, once});
    return id;
}

void Avm1::removeTimer(int id)
{
    std::erase_if(m_timers, [id](const Timer &t) { return t.id == id; });
}

// Due ids are gathered before any runs, so timers added by a running callback wait for a later
// call; timers marked for the tick end are left to runTickEnd.
void Avm1::runTimers(qint64 now)
{
    if (m_stopped || m_timers.empty())
        return;
    beginScript();
    std::vector<int> due;
    for (const Timer &t : m_timers)
        if (t.due <= double(now) && !t.atTickEnd)
            due.push_back(t.id);
    runTimersNamed(due, now);
}

// A one-shot timer with interval 0 that runTimers skips and runTickEnd runs. When no timer could
// be added, none is marked and 0 is returned.
int Avm1::deliverAtTickEnd(const Avm1Value &object, const Avm1Value &function,
                           std::vector<Avm1Value> args)
{
    const int id = addTimer(object, function, QString(), 0, std::move(args), true);
    for (Timer &t : m_timers)
        if (t.id == id)
            t.atTickEnd = true;
    return id;
}

void Avm1::runTickEnd()
{
    if (m_stopped || m_timers.empty())
        return;
    beginScript();
    std::vector<int> due;
    for (const Timer &t : m_timers)
        if (t.atTickEnd)
            due.push_back(t.id);
    runTimersNamed(due, nowMs());
}

// Each id is looked up again because an earlier callback may have removed it. A repeating timer
// moves on by its interval, at least 1 ms, but never to before now, so a late timer runs once
// rather than catching up: due 100, interval 10 and now 250 give 250. A spent budget leaves the
// rest for a later call.
void Avm1::runTimersNamed(const std::vector<int> &due, qint64 now)
{
    for (int id : due) {
        auto it = std::find_if(m_timers.begin(), m_timers.end(),
                               [id](const Timer &t) { return t.id == id; });
        if (it == m_timers.end())
            continue;
        beginScript();
        Timer t = *it;
        if (t.once)
            m_timers.erase(it);
        else
            it->due = std::max(it->due + std::max(it->interval, 1.0), double(now));
        Frame frame;
        frame.origin = m_player.rootPointer();
        Frame *outer = m_frame;
        m_frame = &frame;
        // With a method name, the method is called on the object; otherwise the function is called
        // with the object as this.
        if (t.method.isEmpty())
            callFunction(t.function, t.object, t.args, 0, nullptr);
        else
            callMethod(t.object, t.method, t.args);
        m_frame = outer;
        reportUncaught();
        if (m_budget < 0)
            break;
    }
}

// ---- variables ------------------------------------------------------------------------------

Avm1Value Avm1::getVariable(Frame &frame, const QString &name)
{
    // "path:variable" and "/path/to/clip" forms of older files.
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    // The last ':' splits the target path from the variable: 'a/b:x' reads x of the clip a/b,
    // resolved from the current target.
    if (colon >= 0) {
        DisplayObject *o = resolveTarget(frame.targetObject(), name.left(colon));
        if (!o)
            return {};
        return get(displayValue(o), name.mid(colon + 1));
    }
    if (name.contains(QLatin1Char('/')))
        return displayValue(resolveTarget(frame.targetObject(), name));
    // The first part is read as a variable and each later part as a property, so 'a.b.c' reads c
    // of b of a.
    if (name.contains(QLatin1Char('.'))) {
        const QStringList parts = name.split(QLatin1Char('.'));
        Avm1Value v = getVariable(frame, parts.first());
        for (int i = 1; i < parts.size(); ++i)
            v = get(v, parts[i]);
        return v;
    }
    const Qt::CaseSensitivity cs = m_version >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Version 4 movies know none of these names: to them they are plain variables.
    const bool named = m_version >= 5;
    if (named && name.compare(QLatin1String("this"), cs) == 0 && frame.topLevel)
        return displayValue(frame.targetObject());
    if (named && (name.compare(QLatin1String("_root"), cs) == 0 ||
                  name.compare(QLatin1String("_level0"), cs) == 0))
        return displayValue(&m_player.root());
    if (named && name.compare(QLatin1String("_global"), cs) == 0)
        return Avm1Value::fromObject(m_global);
    // Scopes are searched innermost first, from the end of the list, where a call's locals and
    // with-objects sit.
    for (auto it = frame.scope.rbegin(); it != frame.scope.rend(); ++it) {
        const Avm1Value scope = Avm1Value::fromObject(*it);
        if (hasProperty(scope, name))
            return get(scope, name);
    }
    // The target clip is searched only for top-level code or an empty scope chain. A function
    // defined at top level reaches its clip through the scope it captured.
    if (frame.topLevel || frame.scope.empty()) {
        const Avm1Value t = displayValue(frame.targetObject());
        if (hasProperty(t, name))
            return get(t, name);
    }
    // _parent is tried only after the scopes and the clip, so a variable named _parent shadows it.
    if (named && name.compare(QLatin1String("_parent"), cs) == 0)
        return displayValue(frame.targetObject()->parent);
    // From version 6, a function that keeps `this` only in a register leaves the name to the
    // clip it runs on.
    if (m_version >= 6 && name.compare(QLatin1String("this"), cs) == 0)
        return displayValue(frame.targetObject());
    // Last comes the global object and its prototype chain; the result is undefined when the name
    // is not found there.
    bool found = false;
    return lookup(m_global, name, Avm1Value::fromObject(m_global), &found);
}

void Avm1::setVariable(Frame &frame, const QString &name, const Avm1Value &value)
{
    // Mirrors getVariable: 'path:x' sets x on the resolved clip. A dotted or slashed name sets its
    // last part on the owner named by the rest, and whichever separator comes last decides how
    // that owner is found.
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (DisplayObject *o = resolveTarget(frame.targetObject(), name.left(colon)))
            set(displayValue(o), name.mid(colon + 1), value);
        return;
    }
    if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('/'))) {
        const qsizetype dot =
            std::max(name.lastIndexOf(QLatin1Char('.')), name.lastIndexOf(QLatin1Char('/')));
        const QString base = name.left(dot);
        const Avm1Value owner = name[dot] == QLatin1Char('/')
                                    ? displayValue(resolveTarget(frame.targetObject(), base))
                                    : getVariable(frame, base);
        set(owner, name.mid(dot + 1), value);
        return;
    }
    // A variable that already exists in any scope is overwritten there.
    for (auto it = frame.scope.rbegin(); it != frame.scope.rend(); ++it) {
        const Avm1Value scope = Avm1Value::fromObject(*it);
        if (hasProperty(scope, name)) {
            set(scope, name, value);
            return;
        }
    }
    // Otherwise the new variable goes on the clip at the bottom of the function's scope chain when
    // that is a clip, and otherwise on the target clip.
    if (!frame.topLevel && !frame.scope.empty() && frame.scope.front()->isDisplay()) {
        set(Avm1Value::fromObject(frame.scope.front()), name, value);
        return;
    }
    set(displayValue(frame.targetObject()), name, value);
}

// ---- running --------------------------------------------------------------------------------

void Avm1::run(const QByteArray &code, const std::shared_ptr<DisplayObject> &target)
{
    // Runs a block of actions with target as origin and as this, then reports any throw nobody
    // caught.
    if (m_stopped)
        return;
    beginScript();
    Frame frame;
    frame.origin = target;
    frame.self = displayValue(target.get());
    Frame *outer = m_frame;
    m_frame = &frame;
    execute(code, 0, code.size(), frame, 0);
    m_frame = outer;
    reportUncaught();
}

// Decodes action records between begin and end. Each record is a one-byte code, and codes 0x80 and
// up also carry a 16-bit length and that many data bytes, read through d. Each action costs one
// budget step plus its data length. A zero code, a length past the end or a failed read ends the
// block normally. Try, catch, finally and with blocks run through recursive calls on the same
// frame, and Flow tells the caller whether to go on, return or throw.
Avm1::Flow Avm1::execute(const QByteArray &code, qsizetype begin, qsizetype end, Frame &frame,
                         int callDepth)
{
    if (callDepth > m_maxCallDepth || stackExhausted()) {
        m_aborting = true;
        return Flow::Normal;
    }
    SwfReader r(code, begin, end);
    const int version = m_version;
    while (!r.atEnd() && !r.failed()) {
        if (--m_budget < 0 || m_stopped || m_aborting)
            return Flow::Normal;
        if (m_throwing)
            return Flow::Throw;
        // Reading the clock costs a system call: it is read now and then.
        if ((++m_steps & 63) == 0) {
            // The mask makes this every 64th action.
            checkTime();
            if (m_budget < 0)
                return Flow::Normal;
        }
        const int op = r.u8();
        if (op == 0)
            break;
        int length = 0;
        if (op >= 0x80)
            length = r.u16();
        const qsizetype dataStart = r.pos();
        // A length longer than what is left ends the block without running the action.
        if (length > r.remaining())
            break;
        // Decoding an action's data (strings, pools, function bodies) is work by its length.
        work(length);
        SwfReader d = r.sub(length);
        DisplayObject *target = frame.targetObject();
        switch (ActionCode(op)) {
        case ActionCode::Return:
            frame.returnValue = frame.pop();
            return Flow::Return;
        case ActionCode::Throw:
            throwValue(frame.pop());
            return Flow::Throw;
        // Offsets count from the end of this action's data: offset -10 after 2 data bytes lands 8
        // bytes before the start of that data.
        case ActionCode::Jump: {
            const int offset = d.s16();
            r.seek(dataStart + length + offset);
            break;
        }
        // Branches when the popped condition is true, with the same offset rule as Jump.
        case ActionCode::If: {
            const int offset = d.s16();
            if (toBool(frame.pop()))
                r.seek(dataStart + length + offset);
            break;
        }
        // Replaces the frame's pool. Push types 8 and 9 index it, and functions defined afterwards
        // copy it. Its cost is charged by the action's length.
        case ActionCode::ConstantPool: {
            const int count = d.u16();
            made(ScriptMemory::stringBytes(length));
            frame.constants.clear();
            for (int i = 0; i < count && !d.atEnd(); ++i)
                frame.constants.push_back(d.string(version));
            break;
        }
        // Copies the top of the stack without popping it. An empty stack stores undefined, and an
        // out-of-range register is ignored.
        case ActionCode::StoreRegister: {
            const int reg = d.u8();
            if (size_t(reg) < frame.registers.size())
                frame.registers[size_t(reg)] =
                    frame.stack.empty() ? Avm1Value() : frame.stack.back();
            break;
        }
        // Pushes typed values until the data runs out: 0 string, 1 float, 2 null, 3 undefined, 4
        // register, 5 boolean, 6 double, 7 integer, and 8 or 9 a constant by 8- or 16-bit index.
        // An unknown type fails the reader and ends the list. An out-of-range register or constant
        // pushes undefined.
        case ActionCode::Push: {
            while (!d.atEnd() && !d.failed()) {
                const int type = d.u8();
                switch (type) {
                case 0: {
                    QString s = d.string(version);
                    made(ScriptMemory::stringBytes(s.size()));
                    frame.push(Avm1Value::fromString(std::move(s)));
                    break;
                }
                case 1:
                    frame.push(Avm1Value::fromNumber(d.f32()));
                    break;
                case 2:
                    frame.push(Avm1Value::null());
                    break;
                case 3:
                    frame.push(Avm1Value());
                    break;
                case 4: {
                    const int reg = d.u8();
                    frame.push(size_t(reg) < frame.registers.size() ? frame.registers[size_t(reg)]
                                                                    : Avm1Value());
                    break;
                }
                case 5: {
                    // Version 4 had no booleans: they are the numbers 1 and 0 there.
                    const bool b = d.u8() != 0;
                    frame.push(version < 5 ? Avm1Value::fromNumber(b ? 1 : 0)
                                           : Avm1Value::fromBool(b));
                    break;
                }
                case 6:
                    frame.push(Avm1Value::fromNumber(d.f64()));
                    break;
                case 7:
                    frame.push(Avm1Value::fromNumber(d.s32()));
                    break;
                case 8:
                case 9: {
                    const int index = type == 8 ? d.u8() : d.u16();
                    frame.push(size_t(index) < frame.constants.size()
                                   ? Avm1Value::fromString(frame.constants[size_t(index)])
                                   : Avm1Value());
                    break;
                }
                default:
                    d.fail();
                    break;
                }
            }
            break;
        }
        // The body follows the action's data in the main stream, and the outer reader skips it
        // after the function is made. The function copies the frame's constants and scope. At top
        // level, the target clip's script object goes at the bottom of the scope and the clip
        // becomes the function's home clip.
        case ActionCode::DefineFunction:
        case ActionCode::DefineFunction2: {
            auto f = newBareObject();
            f->isFunction = true;
            f->isFunction2 = op == int(ActionCode::DefineFunction2);
            f->className = QStringLiteral("Function");
            if (auto proto = prototypeOf(QStringLiteral("Function")))
                defineHidden(f, QStringLiteral("__proto__"), Avm1Value::fromObject(proto));
            const QString name = d.string(version);
            const int params = d.u16();
            if (f->isFunction2) {
                f->registerCount = d.u8();
                f->flags = d.u16();
            }
            for (int i = 0; i < params && !d.failed(); ++i) {
                if (f->isFunction2)
                    f->parameterRegisters.push_back(d.u8());
                f->parameters.push_back(d.string(version));
            }
            const int size = d.u16();
            // A malformed header, or a body longer than what is left, stops the whole block.
            if (d.failed() || size > r.remaining())
                return Flow::Normal;
            made(ScriptMemory::objectBytes + size + ScriptMemory::stringBytes(length));
            f->code = code.mid(r.pos(), size);
            f->constants = frame.constants;
            f->scope = frame.scope;
            if (frame.topLevel)
                f->scope.insert(f->scope.begin(), scriptOf(*target));
            f->definedIn = frame.topLevel ? target->weak_from_this() : frame.origin;
            r.skip(size);
            const Avm1Value fv = Avm1Value::fromObject(f);
            // An anonymous function is pushed. A named one goes into the call's locals, or at top
            // level onto the target clip.
            if (name.isEmpty())
                frame.push(fv);
            else if (frame.locals) {
                madeSlot(*frame.locals, name);
                frame.locals->properties.insert(name, fv);
            } else {
                set(displayValue(target), name, fv);
            }
            break;
        }
        // Flag 0x01 marks a catch block and 0x02 a finally block, and 0x04 puts the caught value
        // in a register instead of a name. The three blocks follow the action's data back to back:
        // try, then catch, then finally.
        case ActionCode::Try: {
            const int flags = d.u8();
            const int trySize = d.u16();
            const int catchSize = d.u16();
            const int finallySize = d.u16();
            int catchRegister = -1;
            QString catchName;
            if (flags & 0x04)
                catchRegister = d.u8();
            else
                catchName = d.string(version);
            const qsizetype tryStart = r.pos();
            if (qint64(trySize) + catchSize + finallySize > r.remaining())
                return Flow::Normal;
            Flow flow = execute(code, tryStart, tryStart + trySize, frame, callDepth + 1);
            // Catching clears the pending throw before the catch block runs, so a throw inside
            // that block is a new one.
            if (flow == Flow::Throw && (flags & 0x01)) {
                const Avm1Value thrown = m_thrown;
                m_throwing = false;
                m_thrown = Avm1Value();
                if (catchRegister >= 0) {
                    if (size_t(catchRegister) < frame.registers.size())
                        frame.registers[size_t(catchRegister)] = thrown;
                } else if (frame.locals) {
                    frame.locals->properties.insert(catchName, thrown);
                } else {
                    setVariable(frame, catchName, thrown);
                }
                flow = execute(code, tryStart + trySize, tryStart + trySize + catchSize, frame,
                               callDepth + 1);
            }
            // Finally runs with the throw suspended and the return value saved. Unless finally
            // itself returns or throws, both are restored, so 'return 1' in try with a plain
            // finally still returns 1.
            if (flags & 0x02) {
                const bool throwing = m_throwing;
                const Avm1Value thrown = m_thrown;
                m_throwing = false;
                const Avm1Value returned = frame.returnValue;
                const Flow finallyFlow =
                    execute(code, tryStart + trySize + catchSize,
                            tryStart + trySize + catchSize + finallySize, frame, callDepth + 1);
                if (finallyFlow != Flow::Normal)
                    return finallyFlow;
                m_throwing = throwing;
                m_thrown = thrown;
                frame.returnValue = returned;
            }
            if (flow != Flow::Normal)
                return flow;
            r.seek(tryStart + trySize + catchSize + finallySize);
            break;
        }
        // Pops the object, turns a primitive into a wrapper through toObject, and keeps it on the
        // scope chain for the block only. Undefined or null skip the block.
        case ActionCode::With: {
            const int size = d.u16();
            const Avm1Value object = frame.pop();
            const qsizetype start = r.pos();
            if (size > r.remaining())
                return Flow::Normal;
            if (auto o = toObject(object)) {
                frame.scope.push_back(o);
                const Flow flow = execute(code, start, start + size, frame, callDepth + 1);
                frame.scope.pop_back();
                if (flow != Flow::Normal)
                    return flow;
            }
            r.seek(start + size);
            break;
        }
        // Pops the name, then the argument count, then that many arguments through popArgs.
        case ActionCode::CallFunction: {
            const QString name = toString(frame.pop());
            const std::vector<Avm1Value> args = frame.popArgs(frame.pop());
            const Avm1Value f = getVariable(frame, name);
            // A built-in method called by its bare name (createEmptyMovieClip(...) in a
            // timeline's function) works on the clip the script runs in.
            Avm1Value self;
            if (f.isObject() && f.object->native)
                if (DisplayObject *t = frame.targetObject())
                    self = displayValue(t);
            frame.push(callFunction(f, self, args, callDepth, nullptr));
            break;
        }
        // An empty or undefined method name calls the object itself. On a super object it calls
        // the parent constructor on the real this, with m_constructing set.
        case ActionCode::CallMethod: {
            const Avm1Value nameValue = frame.pop();
            const Avm1Value object = frame.pop();
            const std::vector<Avm1Value> args = frame.popArgs(frame.pop());
            const QString name = nameValue.isUndefined() ? QString() : toString(nameValue);
            if (name.isEmpty()) {
                if (object.isObject() && object.object->className == QLatin1String("super")) {
                    // super(): the constructor of the class this one extends.
                    Avm1Value ctor =
                        object.object->properties.value(QStringLiteral("__constructor__"));
                    if (!ctor.isObject() && object.object->superProto)
                        ctor = object.object->superProto->properties.value(
                            QStringLiteral("constructor"));
                    const bool wasConstructing = m_constructing;
                    m_constructing = true;
                    frame.push(callFunction(ctor, Avm1Value::fromObject(object.object->superThis),
                                            args, callDepth, object.object->superProto));
                    m_constructing = wasConstructing;
                } else {
                    frame.push(callFunction(object, Avm1Value(), args, callDepth, nullptr));
                }
            } else {
                frame.push(callMethod(object, name, args));
            }
            break;
        }
        // The constructor is found by name exactly as getVariable finds a variable.
        case ActionCode::NewObject: {
            const QString name = toString(frame.pop());
            const std::vector<Avm1Value> args = frame.popArgs(frame.pop());
            frame.push(construct(getVariable(frame, name), args));
            break;
        }
        // With an empty or undefined name, the object itself is constructed.
        case ActionCode::NewMethod: {
            const Avm1Value nameValue = frame.pop();
            const Avm1Value object = frame.pop();
            const std::vector<Avm1Value> args = frame.popArgs(frame.pop());
            const QString name = nameValue.isUndefined() ? QString() : toString(nameValue);
            frame.push(construct(name.isEmpty() ? object : get(object, name), args));
            break;
        }
        // Other codes go to the object, stack and arithmetic handlers in turn, each returning
        // false for a code it does not take; runTimelineOp gets whatever is left.
        default:
            if (!runObjectOp(op, frame, callDepth) && !runStackOp(op, frame) &&
                !runArithmeticOp(op, frame)) {
                runTimelineOp(op, frame, d);
            }
            break;
        }
        // A throw raised by a handler or a call ends this block, and the enclosing Try or caller
        // decides what follows.
        if (m_throwing)
            return Flow::Throw;
        if (r.failed())
            break;
    }
    return Flow::Normal;
}

} // namespace velunar::swf
