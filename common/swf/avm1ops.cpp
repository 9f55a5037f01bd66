// The groups of actions execute() hands on: stack and variables, objects, arithmetic and
// strings, the timeline.
#include "avm1.h"

#include "avm1frame.h"
#include "avm1opcodes.h"
#include "scriptmemory.h"
#include "swfplayer.h"
#include "swfreader.h"

#include <QRandomGenerator>

#include <climits>
#include <cmath>

namespace velunar::swf {

namespace {

// Turns a zero-based frame number into an index. Fractions drop (2.7 gives 2), values at or past
// INT_MAX clamp to INT_MAX, and -1 means no frame.
int frameIndex(double v)
{
    // NaN, and anything before the first frame, goes nowhere.
    if (!(v >= 0))
        return -1;
    return v >= double(INT_MAX) ? INT_MAX : int(v);
}

// Values of the same type compare directly, and null and undefined equal only each other. An
// object is first reduced to a primitive and compared again, failing if that still yields an
// object. What remains compares as numbers, so "3" equals 3 and true equals 1.
bool looseEquals(Avm1 &vm, const Avm1Value &a, const Avm1Value &b)
{
    using T = Avm1Value;
    if (a.type == b.type) {
        switch (a.type) {
        case T::Undefined:
        case T::Null:
            return true;
        case T::String:
            return a.string == b.string;
        case T::Object:
            return a.object == b.object;
        default:
            // Every remaining type, booleans included, compares through its number field.
            return a.number == b.number;
        }
    }
    const bool aNullish = a.isNullish();
    const bool bNullish = b.isNullish();
    if (aNullish || bNullish)
        return aNullish && bNullish;
    if (a.type == T::Object) {
        const Avm1Value p = vm.toPrimitive(a);
        // The converted side is no longer an object, so recursion goes at most one more level for
        // the other side.
        return !p.isObject() && looseEquals(vm, p, b);
    }
    if (b.type == T::Object) {
        const Avm1Value p = vm.toPrimitive(b);
        return !p.isObject() && looseEquals(vm, a, p);
    }
    return vm.toNumber(a) == vm.toNumber(b);
}

// Like looseEquals but with no conversion: values of different types are never equal, so "3" and 3
// differ.
bool strictEquals(const Avm1Value &a, const Avm1Value &b)
{
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case Avm1Value::Undefined:
    case Avm1Value::Null:
        return true;
    case Avm1Value::String:
        return a.string == b.string;
    case Avm1Value::Object:
        return a.object == b.object;
    default:
        return a.number == b.number;
    }
}

// Returns true or false, or undefined when either side converts to NaN. Two strings compare by
// UTF-16 code units, so "B" is less than "a".
Avm1Value lessThan(Avm1 &vm, const Avm1Value &a0, const Avm1Value &b0)
{
    // An object whose valueOf gives an object back (Object.prototype's does) is less than
    // nothing and nothing is less than it; the other side is not asked then. A clip is no
    // number instead.
    const Avm1Value a = vm.toPrimitive(a0);
    if (a.isObject() && !vm.displayOf(a))
        return Avm1Value::fromBool(false);
    const Avm1Value b = vm.toPrimitive(b0);
    if (b.isObject() && !vm.displayOf(b))
        return Avm1Value::fromBool(false);
    if (a.type == Avm1Value::String && b.type == Avm1Value::String)
        return Avm1Value::fromBool(a.string < b.string);
    // Display objects that got past the checks above are converted to numbers here.
    const double x = vm.toNumber(a), y = vm.toNumber(b);
    if (std::isnan(x) || std::isnan(y))
        return Avm1Value();
    return Avm1Value::fromBool(x < y);
}

// The number of a property for GetProperty and SetProperty: a fraction drops toward zero; what
// is no number or lies outside the table names no property (-1).
int propertyIndex(Avm1 &vm, const Avm1Value &v)
{
    const double d = vm.toNumber(v);
    // For example, -0.5 truncates to 0 and 63.9 to 63, while 64 and -1 both give -1.
    return std::isnan(d) || d <= -1 || d >= 64 ? -1 : int(d);
}

} // namespace

// Handles variable, member and object actions, and returns false for any other action so the
// caller can try the next group. Operands pop in reverse push order, so the last value pushed
// comes off first.
bool Avm1::runObjectOp(int op, Frame &frame, int callDepth)
{
    Q_UNUSED(callDepth);
    switch (ActionCode(op)) {
    case ActionCode::GetVariable:
        frame.push(getVariable(frame, toString(frame.pop())));
        return true;
    case ActionCode::SetVariable: {
        // SetVariable's value is on top of the stack, with the name below it.
        const Avm1Value v = frame.pop();
        setVariable(frame, toString(frame.pop()), v);
        return true;
    }
    case ActionCode::DefineLocal: {
        const Avm1Value v = frame.pop();
        const QString name = toString(frame.pop());
        // In a function frame the name goes into the locals object. At top level there are no
        // locals, and it becomes a member of the current target.
        if (frame.locals) {
            madeSlot(*frame.locals, name);
            frame.locals->properties.insert(name, v);
        } else {
            set(displayValue(frame.targetObject()), name, v);
        }
        return true;
    }
    case ActionCode::DefineLocal2: {
        const QString name = toString(frame.pop());
        if (frame.locals) {
            // This only declares the name, so an existing local or target member keeps its value.
            if (!frame.locals->properties.contains(name)) {
                madeSlot(*frame.locals, name);
                frame.locals->properties.insert(name, Avm1Value());
            }
        } else if (!hasProperty(displayValue(frame.targetObject()), name)) {
            set(displayValue(frame.targetObject()), name, Avm1Value());
        }
        return true;
    }
    case ActionCode::Delete: {
        const QString name = toString(frame.pop());
        const Avm1Value object = frame.pop();
        frame.push(Avm1Value::fromBool(deleteProperty(object, name)));
        return true;
    }
    case ActionCode::Delete2: {
        const QString name = toString(frame.pop());
        bool deleted = false;
        // Scope is searched innermost first, trying only objects that own the name, then the
        // target, then the global object. The first successful delete ends the search, and false
        // means none succeeded.
        for (auto it = frame.scope.rbegin(); it != frame.scope.rend() && !deleted; ++it)
            if ((*it)->properties.contains(name))
                deleted = deleteProperty(Avm1Value::fromObject(*it), name);
        if (!deleted)
            deleted = deleteProperty(displayValue(frame.targetObject()), name);
        if (!deleted)
            deleted = deleteProperty(Avm1Value::fromObject(m_global), name);
        frame.push(Avm1Value::fromBool(deleted));
        return true;
    }
    case ActionCode::GetMember: {
        const Avm1Value name = frame.pop();
        const Avm1Value object = frame.pop();
        frame.push(get(object, toString(name)));
        return true;
    }
    case ActionCode::SetMember: {
        const Avm1Value v = frame.pop();
        const QString name = toString(frame.pop());
        set(frame.pop(), name, v);
        return true;
    }
    case ActionCode::InitArray: {
        std::vector<Avm1Value> items = frame.popArgs(frame.pop());
        frame.push(Avm1Value::fromObject(newArray(std::move(items))));
        return true;
    }
    case ActionCode::InitObject: {
        // The pair count is clamped to 0..256, and memory for that many slots is counted before
        // anything is inserted.
        const int count = qBound(0, frame.pop().toInt(), 256);
        auto o = newObject();
        made(qint64(count) * ScriptMemory::slotBytes);
        std::vector<std::pair<QString, Avm1Value>> pairs;
        // Each pair comes off as value then name. Inserting in reverse restores push order, so the
        // pair pushed first is inserted first.
        for (int i = 0; i < count; ++i) {
            const Avm1Value v = frame.pop();
            pairs.emplace_back(toString(frame.pop()), v);
        }
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
            o->properties.insert(it->first, it->second);
        frame.push(Avm1Value::fromObject(o));
        return true;
    }
    case ActionCode::Enumerate:
    case ActionCode::Enumerate2: {
        const Avm1Value v = frame.pop();
        // Enumerate names a variable holding the object, while Enumerate2 gets the object itself.
        const Avm1Value object =
            op == int(ActionCode::Enumerate2) ? v : getVariable(frame, toString(v));
        // The names are pushed above a null, so an object with nothing to enumerate leaves just
        // the null.
        frame.push(Avm1Value::null());
        const QStringList names = enumerate(object);
        for (const QString &n : names)
            frame.push(Avm1Value::fromString(n));
        return true;
    }
    // InstanceOf has the constructor on top. CastOp below has the object on top, the reverse
    // order.
    case ActionCode::InstanceOf: {
        const Avm1Value ctor = frame.pop();
        const Avm1Value object = frame.pop();
        frame.push(Avm1Value::fromBool(instanceOf(object, ctor)));
        return true;
    }
    case ActionCode::CastOp: {
        const Avm1Value object = frame.pop();
        const Avm1Value ctor = frame.pop();
        // A failed cast gives null, not false.
        frame.push(instanceOf(object, ctor) ? object : Avm1Value::null());
        return true;
    }
    case ActionCode::ImplementsOp: {
        const Avm1Value ctor = frame.pop();
        // The interface list is popped even when the constructor is not an object, so the stack
        // stays balanced.
        std::vector<Avm1Value> interfaces = frame.popArgs(frame.pop());
        if (ctor.isObject())
            defineHidden(ctor.object, QStringLiteral("__interfaces__"),
                         Avm1Value::fromObject(newArray(std::move(interfaces))));
        return true;
    }
    case ActionCode::Extends: {
        const Avm1Value superClass = frame.pop();
        const Avm1Value subClass = frame.pop();
        // Both operands are already popped, so a non-object pair is simply dropped.
        if (!subClass.isObject() || !superClass.isObject())
            return true;
        // The new prototype inherits from the superclass's prototype and holds the superclass as
        // __constructor__. It replaces subClass.prototype, so members set on the previous
        // prototype are no longer reached through it.
        auto proto = newBareObject();
        defineHidden(proto, QStringLiteral("__proto__"),
                     get(superClass, QStringLiteral("prototype")));
        defineHidden(proto, QStringLiteral("__constructor__"), superClass);
        set(subClass, QStringLiteral("prototype"), Avm1Value::fromObject(proto));
        return true;
    }
    case ActionCode::TypeOf: {
        const Avm1Value v = frame.pop();
        // The table is indexed by v.type, so its entries must follow the order of Avm1Value's type
        // values.
        static const char *const names[] = {"undefined", "null",   "boolean",
                                            "number",    "string", "object"};
        QString t = QLatin1String(names[v.type]);
        // Objects are refined further: functions report "function", clips "movieclip", and other
        // display objects keep "object".
        if (v.isObject()) {
            if (v.object->isFunction)
                t = QStringLiteral("function");
            else if (DisplayObject *d = displayOf(v))
                t = d->isClip() ? QStringLiteral("movieclip") : QStringLiteral("object");
        }
        frame.push(Avm1Value::fromString(t));
        return true;
    }
    case ActionCode::TargetPath: {
        DisplayObject *o = displayOf(frame.pop());
        // A value that is not a display object gives undefined.
        frame.push(o ? madeString(targetPath(*o)) : Avm1Value());
        return true;
    }
    case ActionCode::Trace: {
        const Avm1Value v = frame.pop();
        // This follows the same text rule as the global trace function.
        const QString line = v.isUndefined() ? QStringLiteral("undefined") : toString(v);
        if (m_player.onTrace)
            m_player.onTrace(line);
        return true;
    }
    default:
        return false;
    }
}

// Returns false for actions outside this group.
bool Avm1::runStackOp(int op, Frame &frame)
{
    switch (ActionCode(op)) {
    case ActionCode::Pop:
        frame.pop();
        return true;
    case ActionCode::PushDuplicate: {
        const Avm1Value v = frame.pop();
        frame.push(v);
        frame.push(v);
        return true;
    }
    case ActionCode::StackSwap: {
        const Avm1Value b = frame.pop(), a = frame.pop();
        frame.push(b);
        frame.push(a);
        return true;
    }
    case ActionCode::ToNumber:
        frame.push(Avm1Value::fromNumber(toNumber(frame.pop())));
        return true;
    case ActionCode::ToString: {
        const Avm1Value v = frame.pop();
        // Strings are pushed back as they are, and only other values are converted through
        // madeString.
        frame.push(v.type == Avm1Value::String ? v : madeString(toString(v)));
        return true;
    }
    case ActionCode::ToInteger: {
        // int() wraps as the bit operators do: int(0xffffffff) is -1.
        frame.push(Avm1Value::fromNumber(toInt32(toNumber(frame.pop()))));
        return true;
    }
    default:
        return false;
    }
}

// Returns false for actions outside this group. m_version is read once, so truth values and
// division follow the movie's version for the whole action.
bool Avm1::runArithmeticOp(int op, Frame &frame)
{
    const int version = m_version;
    auto pushNumber = [&](double d) { frame.push(Avm1Value::fromNumber(d)); };
    // Version 4 movies see comparisons as 1 and 0.
    auto pushTruth = [&](bool b) {
        // For example, in a version 4 movie 2 < 3 pushes 1, and in version 5 it pushes true.
        frame.push(version < 5 ? Avm1Value::fromNumber(b ? 1 : 0) : Avm1Value::fromBool(b));
    };
    auto pushJoined = [&](const QString &a, const QString &b) {
        // A join longer than limits::maxStringLength sets m_budget to -1 and pushes undefined
        // instead of building the string.
        if (a.size() + b.size() > limits::maxStringLength) {
            m_budget = -1;
            frame.push({});
            return;
        }
        frame.push(madeString(a + b));
    };
    auto popNumber = [&]() { return toNumber(frame.pop()); };
    // The add of version 4 reads its left operand first (the others their right one).
    auto popNumbers = [&]() {
        const Avm1Value b = frame.pop(), a = frame.pop();
        const double x = toNumber(a);
        return std::pair{x, toNumber(b)};
    };
    switch (ActionCode(op)) {
    case ActionCode::Add: {
        const auto [a, b] = popNumbers();
        pushNumber(a + b);
        return true;
    }
    case ActionCode::Subtract: {
        const double b = popNumber(), a = popNumber();
        pushNumber(a - b);
        return true;
    }
    case ActionCode::Multiply: {
        const double b = popNumber(), a = popNumber();
        pushNumber(a * b);
        return true;
    }
    case ActionCode::Divide: {
        const double b = popNumber(), a = popNumber();
        // Only movies before version 5 see "#ERROR#" for a zero divisor. Later ones get the
        // floating-point result, so 1/0 is Infinity and 0/0 is NaN.
        if (b == 0 && version < 5)
            frame.push(Avm1Value::fromString(QStringLiteral("#ERROR#")));
        else
            pushNumber(a / b);
        return true;
    }
    case ActionCode::Modulo: {
        const double b = popNumber(), a = popNumber();
        // fmod keeps the dividend's sign: -7 % 3 gives -1, and a zero divisor gives NaN.
        pushNumber(std::fmod(a, b));
        return true;
    }
    case ActionCode::Equals: {
        const double b = popNumber(), a = popNumber();
        pushTruth(a == b);
        return true;
    }
    case ActionCode::Less: {
        const double b = popNumber(), a = popNumber();
        pushTruth(a < b);
        return true;
    }
    case ActionCode::And: {
        const bool b = toBool(frame.pop()), a = toBool(frame.pop());
        pushTruth(a && b);
        return true;
    }
    case ActionCode::Or: {
        const bool b = toBool(frame.pop()), a = toBool(frame.pop());
        pushTruth(a || b);
        return true;
    }
    case ActionCode::Not:
        pushTruth(!toBool(frame.pop()));
        return true;
    case ActionCode::StringEquals: {
        const QString b = toString(frame.pop()), a = toString(frame.pop());
        pushTruth(a == b);
        return true;
    }
    case ActionCode::StringLess: {
        const QString b = toString(frame.pop()), a = toString(frame.pop());
        pushTruth(a < b);
        return true;
    }
    case ActionCode::StringGreater: {
        const QString b = toString(frame.pop()), a = toString(frame.pop());
        pushTruth(a > b);
        return true;
    }
    case ActionCode::StringLength:
    case ActionCode::MbStringLength:
        // Counts UTF-16 code units, for both the plain and the multibyte action.
        pushNumber(toString(frame.pop()).size());
        return true;
    case ActionCode::StringAdd: {
        const QString b = toString(frame.pop()), a = toString(frame.pop());
        pushJoined(a, b);
        return true;
    }
    case ActionCode::StringExtract:
    case ActionCode::MbStringExtract: {
        // The count is on top, then the 1-based index, then the string.
        const int count = frame.pop().toInt();
        const int index = frame.pop().toInt();
        const QString s = toString(frame.pop());
        const int from = index > 1 ? index - 1 : 0; // positions count from 1
        // For example, "hello" with index 2 and count 3 gives "ell". Index 0 and index 1 both
        // start at the first character, and a negative count takes the rest.
        frame.push(madeString(count < 0 ? s.mid(from) : s.mid(from, count)));
        return true;
    }
    case ActionCode::CharToAscii:
    case ActionCode::MbCharToAscii: {
        const QString s = toString(frame.pop());
        // Returns the first UTF-16 code unit, and 0 for an empty string.
        pushNumber(s.isEmpty() ? 0 : s[0].unicode());
        return true;
    }
    case ActionCode::AsciiToChar:
    case ActionCode::MbAsciiToChar: {
        const int c = frame.pop().toInt();
        // Code 0 gives the empty string, and only the low 16 bits count, so 65601 gives the same
        // character as 65.
        frame.push(madeString(c == 0 ? QString() : QString(QChar(char16_t(c & 0xffff)))));
        return true;
    }
    case ActionCode::Add2: {
        // The right operand's valueOf runs first. Where it gives an object, the operand
        // itself is converted again (its valueOf or toString runs a second time).
        const Avm1Value b0 = frame.pop(), a0 = frame.pop();
        const Avm1Value b = toPrimitive(b0), a = toPrimitive(a0);
        const Avm1Value &x = a.isObject() ? a0 : a;
        const Avm1Value &y = b.isObject() ? b0 : b;
        // A string on either side after conversion makes this a join. Otherwise both sides convert
        // to numbers and add, so "1" + 2 gives "12" and true + 2 gives 3.
        if (a.type == Avm1Value::String || b.type == Avm1Value::String)
            pushJoined(toString(x), toString(y));
        else
            pushNumber(toNumber(x) + toNumber(y));
        return true;
    }
    case ActionCode::Less2: {
        const Avm1Value b = frame.pop(), a = frame.pop();
        frame.push(lessThan(*this, a, b));
        return true;
    }
    case ActionCode::Greater: {
        const Avm1Value b = frame.pop(), a = frame.pop();
        // Greater swaps the operands into lessThan, so undefined still comes back when either side
        // is NaN.
        frame.push(lessThan(*this, b, a));
        return true;
    }
    case ActionCode::Equals2: {
        const Avm1Value b = frame.pop(), a = frame.pop();
        frame.push(Avm1Value::fromBool(looseEquals(*this, a, b)));
        return true;
    }
    case ActionCode::StrictEquals: {
        const Avm1Value b = frame.pop(), a = frame.pop();
        frame.push(Avm1Value::fromBool(strictEquals(a, b)));
        return true;
    }
    case ActionCode::Increment:
        pushNumber(popNumber() + 1);
        return true;
    case ActionCode::Decrement:
        pushNumber(popNumber() - 1);
        return true;
    case ActionCode::BitAnd:
    case ActionCode::BitOr:
    case ActionCode::BitXor:
    case ActionCode::BitLShift:
    case ActionCode::BitRShift:
    case ActionCode::BitURShift: {
        // Both operands wrap to 32-bit signed integers first. Shift counts use only their low five
        // bits, so 1 << 33 gives 2.
        const qint32 b = toInt32(popNumber()), a = toInt32(popNumber());
        double v = 0;
        switch (ActionCode(op)) {
        case ActionCode::BitAnd:
            v = a & b;
            break;
        case ActionCode::BitOr:
            v = a | b;
            break;
        case ActionCode::BitXor:
            v = a ^ b;
            break;
        case ActionCode::BitLShift:
            v = qint32(quint32(a) << (b & 31));
            break;
        case ActionCode::BitRShift:
            v = a >> (b & 31);
            break;
        default:
            // The unsigned shift reinterprets the operand, so -1 >>> 0 gives 4294967295 rather
            // than -1.
            v = quint32(a) >> (b & 31);
            break;
        }
        pushNumber(v);
        return true;
    }
    case ActionCode::RandomNumber: {
        const int max = frame.pop().toInt();
        // Yields an integer from 0 to max - 1, and 0 when the maximum is zero or less.
        pushNumber(max <= 0 ? 0 : QRandomGenerator::global()->bounded(max));
        return true;
    }
    case ActionCode::GetTime:
        pushNumber(double(nowMs()));
        return true;
    default:
        return false;
    }
}

// Handles timeline, target and loading actions. Actions with inline data read it from d, so each
// such case consumes its operands even when it does nothing else. Unlike the other groups, this
// one never returns false.
bool Avm1::runTimelineOp(int op, Frame &frame, SwfReader &d)
{
    const int version = m_version;
    DisplayObject *target = frame.targetObject();
    switch (ActionCode(op)) {
    case ActionCode::NextFrame:
        // The neighbouring index goes to gotoFrame with play set to false.
        m_player.gotoFrame(*target, target->currentFrame + 1, false);
        return true;
    case ActionCode::PreviousFrame:
        m_player.gotoFrame(*target, target->currentFrame - 1, false);
        return true;
    case ActionCode::Play:
        target->playing = true;
        return true;
    case ActionCode::Stop:
        target->playing = false;
        return true;
    case ActionCode::StopSounds:
        if (m_player.onStopAllSounds)
            m_player.onStopAllSounds();
        return true;
    case ActionCode::GotoFrame:
        m_player.gotoFrame(*target, d.u16(), false);
        return true;
    case ActionCode::GotoLabel:
        m_player.gotoLabel(*target, d.string(version), false);
        return true;
    case ActionCode::GotoFrame2: {
        // Flag bit 0x01 starts playback after the jump, and bit 0x02 says a 16-bit frame bias
        // follows.
        const int flags = d.u8();
        const int bias = (flags & 0x02) ? d.u16() : 0;
        const bool play = flags & 0x01;
        const Avm1Value f = frame.pop();
        DisplayObject *clip = target;
        if (f.type == Avm1Value::String) {
            QString s = f.string;
            // A "path:frame" string splits at its last colon. The path resolves relative to the
            // target, and the rest is a frame number or label. A path that resolves to nothing
            // causes no jump.
            const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
            if (colon >= 0) {
                clip = resolveTarget(target, s.left(colon));
                s = s.mid(colon + 1);
            }
            bool isNumber = false;
            const int n = s.toInt(&isNumber);
            // String frame numbers count from 1: "3" with no bias goes to index 2, while "0" gives
            // -1 and no jump.
            const int index = isNumber ? frameIndex(double(n) - 1 + bias) : 0;
            if (clip) {
                if (!isNumber)
                    m_player.gotoLabel(*clip, s, play);
                else if (index >= 0)
                    m_player.gotoFrame(*clip, index, play);
            }
        } else if (const int index = frameIndex(std::trunc(toNumber(f)) - 1 + bias); index >= 0) {
            m_player.gotoFrame(*clip, index, play);
        }
        return true;
    }
    case ActionCode::SetTarget: {
        const QString path = d.string(version);
        // An empty path returns to the frame's origin, as does a path that resolves to nothing.
        DisplayObject *o =
            path.isEmpty() ? frame.origin.get() : resolveTarget(frame.origin.get(), path);
        frame.target = o ? o->weak_from_this() : frame.origin;
        // At top level the first scope entry is replaced with the new target's script object.
        if (frame.topLevel && !frame.scope.empty())
            frame.scope.front() = scriptOf(*frame.targetObject());
        return true;
    }
    case ActionCode::SetTarget2: {
        // The target is found by its path: a clip by the path it has now (the first of two
        // clips sharing a name wins), anything else by its text.
        const Avm1Value t = frame.pop();
        QString path;
        if (DisplayObject *d = displayOf(t))
            path = targetPath(*d);
        else if (!t.isNullish())
            path = toString(t);
        DisplayObject *o = path.isEmpty() ? nullptr : resolveTarget(frame.origin.get(), path);
        frame.target = o ? o->weak_from_this() : frame.origin;
        if (frame.topLevel && !frame.scope.empty())
            frame.scope.front() = scriptOf(*frame.targetObject());
        return true;
    }
    case ActionCode::GetProperty: {
        // The property number is on top, then the target, which is either a display object or a
        // path resolved from the current target.
        const int index = propertyIndex(*this, frame.pop());
        const Avm1Value t = frame.pop();
        DisplayObject *o = displayOf(t);
        if (!o)
            o = resolveTarget(target, toString(t));
        // A target that resolves to nothing gives undefined.
        frame.push(o ? getProperty(*o, index) : Avm1Value());
        return true;
    }
    case ActionCode::SetProperty: {
        const Avm1Value v = frame.pop();
        const int index = propertyIndex(*this, frame.pop());
        const Avm1Value t = frame.pop();
        DisplayObject *o = displayOf(t);
        if (!o)
            o = resolveTarget(target, toString(t));
        if (o)
            setProperty(*o, index, v);
        return true;
    }
    case ActionCode::CloneSprite: {
        // The pop order is depth, new name, then the clip to copy. The depth passes through
        // depthFromScript before duplicateClip sees it.
        const int depth = frame.pop().toInt();
        const QString name = toString(frame.pop());
        const Avm1Value t = frame.pop();
        DisplayObject *o = displayOf(t);
        if (!o)
            o = resolveTarget(target, toString(t));
        if (o)
            m_player.duplicateClip(*o, name, depthFromScript(depth));
        return true;
    }
    case ActionCode::RemoveSprite: {
        const Avm1Value t = frame.pop();
        DisplayObject *o = displayOf(t);
        if (!o)
            o = resolveTarget(target, toString(t));
        // Only objects the player reports as removable by script are removed.
        if (o && m_player.removableByScript(*o))
            m_player.removeObject(*o);
        return true;
    }
    case ActionCode::StartDrag: {
        const Avm1Value t = frame.pop();
        // Operands come off as target, lock flag and constraint flag. When constrained, the four
        // bounds follow in reverse push order: y2, x2, y1, x1.
        const bool lockCenter = toBool(frame.pop());
        const bool constrained = toBool(frame.pop());
        // An unconstrained drag passes a default-constructed QRectF.
        QRectF bounds;
        if (constrained) {
            const double y2 = toNumber(frame.pop()), x2 = toNumber(frame.pop());
            const double y1 = toNumber(frame.pop()), x1 = toNumber(frame.pop());
            bounds = QRectF(QPointF(x1, y1), QPointF(x2, y2));
        }
        DisplayObject *o = displayOf(t);
        if (!o)
            o = resolveTarget(target, toString(t));
        if (o)
            m_player.startDrag(*o, lockCenter, bounds);
        return true;
    }
    case ActionCode::EndDrag:
        m_player.stopDrag();
        return true;
    case ActionCode::GetUrl: { // handed to the host, never opened here
        const QString url = d.string(version);
        const QString window = d.string(version);
        if (m_player.onGetUrl)
            m_player.onGetUrl(url, window);
        return true;
    }
    case ActionCode::GetUrl2: {
        const int flags = d.u8();
        const QString window = toString(frame.pop());
        const QString url = toString(frame.pop());
        // Flag 0x40 means the window names a clip, and flag 0x80 selects loadVariables instead of
        // loadMovie. Variables aimed at a clip path that resolves to nothing go to the current
        // target, while a movie load needs a resolved clip.
        if (flags & 0x40) {
            // loadMovie / loadVariables into a clip.
            DisplayObject *o = resolveTarget(target, window);
            if (flags & 0x80)
                m_player.loadVariables(o ? *o : *target, url);
            else if (o)
                m_player.loadMovie(*o, url);
        } else if (window.startsWith(QLatin1String("_level"))) {
            if (flags & 0x80)
                m_player.loadVariables(m_player.root(), url);
            else
                m_player.loadMovieNum(window.mid(6).toInt(), url);
        } else if (m_player.onGetUrl) {
            m_player.onGetUrl(url, window);
        }
        return true;
    }
    case ActionCode::WaitForFrame:
        // The frame and skip count are read only to move past the action's data.
        d.u16();
        d.u8();
        return true; // every frame is loaded
    case ActionCode::WaitForFrame2:
        // The frame operand is popped and nothing is skipped.
        frame.pop();
        return true;
    case ActionCode::Call: {
        const Avm1Value f = frame.pop();
        QString s = toString(f);
        DisplayObject *clip = target;
        // This uses the same "path:frame" split as GotoFrame2, and a path that resolves to nothing
        // runs no frame.
        const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            clip = resolveTarget(target, s.left(colon));
            s = s.mid(colon + 1);
        }
        if (clip)
            m_player.callFrame(*clip, s);
        return true;
    }
    // These actions are accepted with no effect.
    case ActionCode::ToggleQuality:
    case ActionCode::FsCommand2:
        return true;
    default:
        return true; // not supported: skipped by its length
    }
}

} // namespace velunar::swf
