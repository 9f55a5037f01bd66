#include "avm1.h"

#include "scriptmemory.h"
#include "swfplayer.h"
#include "swfreader.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include <time.h>

namespace velunar::swf {

// ---- values ---------------------------------------------------------------------------------

double Avm1Value::toNumber() const
{
    switch (type) {
    case Undefined:
    case Null:
        return 0;
    case Boolean:
    case Number:
        return number;
    case String: {
        // Scripts turn text into numbers all the time: a plain scan of the characters, without
        // the locale machinery, which takes microseconds for a short number.
        QStringView s = QStringView(string).trimmed();
        if (s.isEmpty())
            return 0;
        const bool hex = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
        if (hex)
            s = s.mid(2);
        else if (s.startsWith(QLatin1Char('+')) && !s.mid(1).startsWith(QLatin1Char('-')))
            s = s.mid(1);
        // Most texts that are no number show it at once; a long one is not copied then.
        const char16_t first = s.isEmpty() ? u'x' : s.front().unicode();
        if (!hex && !(first >= u'0' && first <= u'9') && first != u'.' && first != u'-' &&
            first != u'i' && first != u'I' && first != u'n' && first != u'N')
            return std::nan("");
        std::string text;
        text.reserve(size_t(s.size()));
        for (const QChar c : s) {
            if (c.unicode() > 0x7f)
                return std::nan("");
            text.push_back(char(c.unicode()));
        }
        const char *end = text.data() + text.size();
        if (hex) {
            qint64 v = 0;
            const auto [p, ec] = std::from_chars(text.data(), end, v, 16);
            return ec == std::errc() && p == end ? double(v) : std::nan("");
        }
        // "inf" is a number, "infinity" is not, as the locale parser had it.
        const size_t sign = text.front() == '-' ? 1 : 0;
        if ((text[sign] == 'i' || text[sign] == 'I') && text.size() - sign != 3)
            return std::nan("");
        double d = 0;
        const auto [p, ec] = std::from_chars(text.data(), end, d);
        return ec == std::errc() && p == end ? d : std::nan("");
    }
    case Object:
        return std::nan("");
    }
    return 0;
}

bool Avm1Value::toBool(int version) const
{
    switch (type) {
    case Undefined:
    case Null:
        return false;
    case Boolean:
        return number != 0;
    case Number:
        return number != 0 && !std::isnan(number);
    case String:
        return version >= 7 ? !string.isEmpty() : toNumber() != 0 && !std::isnan(toNumber());
    case Object:
        return true;
    }
    return false;
}

QString Avm1Value::toString() const
{
    switch (type) {
    case Undefined:
        return QString();
    case Null:
        return QStringLiteral("null");
    case Boolean:
        return number != 0 ? QStringLiteral("true") : QStringLiteral("false");
    case Number: {
        if (std::isnan(number))
            return QStringLiteral("NaN");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        if (number == std::floor(number) && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    case String:
        return string;
    case Object:
        if (object && object->isFunction)
            return QStringLiteral("[type Function]");
        return QStringLiteral("[object Object]");
    }
    return QString();
}

int Avm1Value::toInt() const
{
    const double d = toNumber();
    if (std::isnan(d) || std::isinf(d))
        return 0;
    return int(qint64(std::fmod(std::trunc(d), 4294967296.0)));
}

// ---- interpreter ----------------------------------------------------------------------------

// A frame number computed by a script, kept in range before it reaches the player.
static int frameIndex(qint64 v)
{
    return int(std::clamp<qint64>(v, -1, INT_MAX));
}

struct Avm1::Frame {
    std::shared_ptr<DisplayObject> origin;
    std::weak_ptr<DisplayObject> target;
    std::vector<QString> constants;
    std::vector<Avm1Value> stack;
    std::vector<Avm1Value> registers = std::vector<Avm1Value>(4);
    std::shared_ptr<ScriptObject> locals; // set inside functions
    std::shared_ptr<ScriptObject> self;
    int version = 6;

    Avm1Value pop()
    {
        if (stack.empty())
            return {};
        Avm1Value v = std::move(stack.back());
        stack.pop_back();
        return v;
    }
    void push(Avm1Value v)
    {
        if (stack.size() < size_t(limits::maxStack))
            stack.push_back(std::move(v));
    }
    DisplayObject *targetObject()
    {
        auto t = target.lock();
        return t ? t.get() : origin.get();
    }
};

Avm1::Avm1(SwfPlayer &player) : m_player(player), m_global(std::make_shared<ScriptObject>())
{
    auto stage = newObject();
    stage->className = QStringLiteral("Stage");
    m_global->properties.insert(QStringLiteral("Stage"), Avm1Value::fromObject(stage));
    auto math = newObject();
    math->className = QStringLiteral("Math");
    math->properties.insert(QStringLiteral("PI"), Avm1Value::fromNumber(M_PI));
    m_global->properties.insert(QStringLiteral("Math"), Avm1Value::fromObject(math));
}

void Avm1::run(const QByteArray &code, const std::shared_ptr<DisplayObject> &target)
{
    if (m_stopped)
        return;
    Frame frame;
    frame.origin = target;
    frame.version = m_player.movie().version;
    frame.self = scriptOf(*target);
    execute(code, 0, code.size(), frame, 0);
}

std::shared_ptr<ScriptObject> Avm1::newObject()
{
    // Its own allocation, so that what a dead object held is freed although the list below
    // still knows it.
    std::shared_ptr<ScriptObject> o(new ScriptObject);
    if (m_objects.size() >= m_pruneAt) {
        std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject> &w) { return w.expired(); });
        m_pruneAt = std::max(limits::objectsBeforeCycleCheck, 2 * m_objects.size());
    }
    m_objects.push_back(o);
    return o;
}

void Avm1::breakUnreachableCycles()
{
    std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject> &w) { return w.expired(); });
    QSet<const ScriptObject *> reached;
    std::vector<const ScriptObject *> pending{m_global.get()};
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
        if (!o || reached.contains(o))
            continue;
        reached.insert(o);
        for (const Avm1Value &v : o->properties)
            if (v.object)
                pending.push_back(v.object.get());
    }
    std::vector<std::shared_ptr<ScriptObject>> unreachable;
    for (const auto &w : m_objects)
        if (auto o = w.lock(); o && !reached.contains(o.get()))
            unreachable.push_back(std::move(o));
    for (auto &o : unreachable)
        o->properties.clear();
    unreachable.clear();
    std::erase_if(m_objects, [](const std::weak_ptr<ScriptObject> &w) { return w.expired(); });
    m_pruneAt = std::max(limits::objectsBeforeCycleCheck, 2 * m_objects.size());
    m_cycleCheckAt = m_pruneAt;
}

void Avm1::releaseObjects(DisplayObject &root)
{
    for (const auto &w : m_objects)
        if (auto o = w.lock())
            o->properties.clear();
    m_objects.clear();
    std::vector<std::shared_ptr<ScriptObject>> pending{m_global};
    std::vector<DisplayObject *> displays{&root};
    while (!displays.empty()) {
        DisplayObject *d = displays.back();
        displays.pop_back();
        if (d->script)
            pending.push_back(d->script);
        for (auto &[depth, child] : d->children)
            displays.push_back(child.get());
    }
    QSet<ScriptObject *> seen;
    std::vector<std::shared_ptr<ScriptObject>> all;
    while (!pending.empty()) {
        std::shared_ptr<ScriptObject> o = std::move(pending.back());
        pending.pop_back();
        if (!o || seen.contains(o.get()))
            continue;
        seen.insert(o.get());
        for (const Avm1Value &v : std::as_const(o->properties))
            if (v.object)
                pending.push_back(v.object);
        all.push_back(std::move(o));
    }
    for (auto &o : all)
        o->properties.clear();
}

static qint64 threadTimeNanos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Avm1::startTick()
{
    m_budget = m_limits.instructionsPerTick;
    m_tickStart = threadTimeNanos();
}

void Avm1::checkTime()
{
    if (m_tickStart >= 0 &&
        threadTimeNanos() - m_tickStart > qint64(m_limits.millisPerTick) * 1000000)
        m_budget = -1;
}

void Avm1::endTick()
{
    // Measuring walks every value, so it waits until what was made since the last measure
    // could have passed the cap, and at least an eighth of the cap.
    const bool measureDue =
        !m_stopped && m_made >= std::max(m_limits.memory - m_held, m_limits.memory / 8);
    if (measureDue || m_objects.size() >= m_cycleCheckAt)
        breakUnreachableCycles();
    if (!measureDue)
        return;
    m_made = 0;
    m_held = heldBytes();
    if (m_held <= m_limits.memory)
        return;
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

void Avm1::work(qint64 bytes)
{
    const qint64 instructions = bytes / limits::scriptBytesPerInstruction;
    m_budget = int(std::max<qint64>(qint64(m_budget) - instructions, -1));
}

void Avm1::made(qint64 bytes)
{
    work(bytes);
    m_made += bytes;
    if (bytes >= 65536)
        checkTime();
}

Avm1Value Avm1::madeString(QString s)
{
    if (s.size() > limits::maxStringLength) {
        m_budget = 0;
        return {};
    }
    made(ScriptMemory::stringBytes(s.size()));
    return Avm1Value::fromString(std::move(s));
}

void Avm1::madeSlot(const ScriptObject &o, const QString &name)
{
    if (!o.properties.contains(name))
        made(ScriptMemory::slotBytes + ScriptMemory::stringBytes(name.size()));
}

std::shared_ptr<ScriptObject> Avm1::scriptOf(DisplayObject &o)
{
    if (!o.script) {
        o.script = newObject();
        o.script->display = o.weak_from_this();
    }
    return o.script;
}

Avm1Value Avm1::displayValue(DisplayObject *o)
{
    if (!o)
        return {};
    return Avm1Value::fromObject(scriptOf(*o));
}

DisplayObject *Avm1::displayOf(const Avm1Value &v)
{
    if (v.type == Avm1Value::Object && v.object) {
        auto d = v.object->display.lock();
        return d.get();
    }
    if (v.type == Avm1Value::String)
        return nullptr;
    return nullptr;
}

QString Avm1::targetPath(const DisplayObject &o)
{
    QStringList parts;
    for (const DisplayObject *p = &o; p && p->parent; p = p->parent)
        parts.prepend(p->name);
    return parts.isEmpty() ? QStringLiteral("/") : QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

static DisplayObject *childByName(DisplayObject &o, const QString &name, int version)
{
    const Qt::CaseSensitivity cs = version >= 7 ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (auto &[depth, child] : o.children)
        if (!child->name.isEmpty() && child->name.compare(name, cs) == 0)
            return child.get();
    return nullptr;
}

DisplayObject *Avm1::resolveTarget(DisplayObject *base, const QString &path)
{
    if (!base)
        return nullptr;
    QString p = path.trimmed();
    if (p.isEmpty())
        return base;
    DisplayObject *o = base;
    const int version = m_player.movie().version;
    if (p.startsWith(QLatin1Char('/'))) {
        o = &m_player.root();
        p = p.mid(1);
    }
    const QStringList parts =
        p.split(QRegularExpression(QStringLiteral("[/.]")), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!o)
            return nullptr;
        if (part == QLatin1String("..") || part == QLatin1String("_parent"))
            o = o->parent;
        else if (part == QLatin1String("_root") || part == QLatin1String("_level0"))
            o = &m_player.root();
        else if (part == QLatin1String("this"))
            continue;
        else
            o = childByName(*o, part, version);
    }
    return o;
}

Avm1Value Avm1::getVariable(Frame &frame, const QString &name)
{
    // "path:variable" and "/path/to/clip" forms of older files.
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        DisplayObject *o = resolveTarget(frame.targetObject(), name.left(colon));
        if (!o)
            return {};
        return getMember(displayValue(o), name.mid(colon + 1));
    }
    if (name.contains(QLatin1Char('/'))) {
        return displayValue(resolveTarget(frame.targetObject(), name));
    }
    if (name.contains(QLatin1Char('.'))) {
        const QStringList parts = name.split(QLatin1Char('.'));
        Avm1Value v = getVariable(frame, parts.first());
        for (int i = 1; i < parts.size(); ++i)
            v = getMember(v, parts[i]);
        return v;
    }
    if (frame.locals && frame.locals->properties.contains(name))
        return frame.locals->properties.value(name);
    if (name == QLatin1String("this"))
        return frame.self ? Avm1Value::fromObject(frame.self) : displayValue(frame.targetObject());
    if (name == QLatin1String("_root") || name == QLatin1String("_level0"))
        return displayValue(&m_player.root());
    if (name == QLatin1String("_global"))
        return Avm1Value::fromObject(m_global);
    if (name == QLatin1String("_parent"))
        return displayValue(frame.targetObject()->parent);
    DisplayObject *t = frame.targetObject();
    auto script = scriptOf(*t);
    if (script->properties.contains(name))
        return script->properties.value(name);
    if (DisplayObject *child = childByName(*t, name, frame.version))
        return displayValue(child);
    if (name.startsWith(QLatin1Char('_')))
        return getMember(displayValue(t), name);
    return m_global->properties.value(name);
}

void Avm1::setVariable(Frame &frame, const QString &name, const Avm1Value &value)
{
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (DisplayObject *o = resolveTarget(frame.targetObject(), name.left(colon)))
            setMember(displayValue(o), name.mid(colon + 1), value);
        return;
    }
    if (name.contains(QLatin1Char('.'))) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        setMember(getVariable(frame, name.left(dot)), name.mid(dot + 1), value);
        return;
    }
    if (frame.locals && frame.locals->properties.contains(name)) {
        frame.locals->properties.insert(name, value);
        return;
    }
    setMember(displayValue(frame.targetObject()), name, value);
}

static QString stripHtml(QString s)
{
    s.replace(QRegularExpression(QStringLiteral("<br\\s*/?>|</p>"),
                                 QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("\n"));
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s;
}

static QColor colorFromNumber(double v)
{
    const quint32 n = quint32(qint64(v));
    return QColor((n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff);
}

static double numberFromColor(const QColor &c)
{
    return double((c.red() << 16) | (c.green() << 8) | c.blue());
}

static const char *const propertyNames[] = {
    "_x",           "_y",           "_xscale",       "_yscale",       "_currentframe",
    "_totalframes", "_alpha",       "_visible",      "_width",        "_height",
    "_rotation",    "_target",      "_framesloaded", "_name",         "_droptarget",
    "_url",         "_highquality", "_focusrect",    "_soundbuftime", "_quality",
    "_xmouse",      "_ymouse"};

static int propertyIndex(const QString &name)
{
    for (int i = 0; i < int(std::size(propertyNames)); ++i)
        if (name.compare(QLatin1String(propertyNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Avm1Value Avm1::getProperty(DisplayObject &o, int index)
{
    const Matrix &m = o.matrix;
    switch (index) {
    case 0:
        return Avm1Value::fromNumber(m.tx / 20.0);
    case 1:
        return Avm1Value::fromNumber(m.ty / 20.0);
    case 2:
        return Avm1Value::fromNumber(std::hypot(m.a, m.b) * 100);
    case 3:
        return Avm1Value::fromNumber(std::hypot(m.c, m.d) * 100);
    case 4:
        return Avm1Value::fromNumber(o.currentFrame + 1);
    case 5:
    case 12:
        return Avm1Value::fromNumber(o.frameCount());
    case 6:
        return Avm1Value::fromNumber(o.cxform.am * 100);
    case 7:
        return Avm1Value::fromBool(o.visible);
    case 10:
        return Avm1Value::fromNumber(std::atan2(m.b, m.a) * 180 / M_PI);
    case 11:
        return madeString(targetPath(o));
    case 13:
        return Avm1Value::fromString(o.name);
    default:
        return Avm1Value::fromNumber(0);
    }
}

void Avm1::setProperty(DisplayObject &o, int index, const Avm1Value &value)
{
    const double v = value.toNumber();
    Matrix &m = o.matrix;
    if (std::isnan(v) && index != 7 && index != 13)
        return;
    switch (index) {
    case 0:
        m.tx = v * 20;
        break;
    case 1:
        m.ty = v * 20;
        break;
    case 2:
    case 3:
    case 10: {
        double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        double rot = std::atan2(m.b, m.a);
        if (index == 2)
            sx = v / 100;
        else if (index == 3)
            sy = v / 100;
        else
            rot = v * M_PI / 180;
        m.a = sx * std::cos(rot);
        m.b = sx * std::sin(rot);
        m.c = -sy * std::sin(rot);
        m.d = sy * std::cos(rot);
        break;
    }
    case 6:
        o.cxform.am = v / 100;
        break;
    case 7:
        o.visible = value.toBool(m_player.movie().version);
        break;
    case 13:
        o.name = value.toString();
        break;
    default:
        break;
    }
}

Avm1Value Avm1::getMember(const Avm1Value &object, const QString &name)
{
    if (object.type != Avm1Value::Object || !object.object)
        return {};
    if (DisplayObject *o = displayOf(object)) {
        if (name.startsWith(QLatin1Char('_'))) {
            if (name == QLatin1String("_parent"))
                return displayValue(o->parent);
            if (name == QLatin1String("_root"))
                return displayValue(&m_player.root());
            const int index = propertyIndex(name);
            if (index >= 0)
                return getProperty(*o, index);
        }
        if (TextFieldState *t = o->textField.get()) {
            if (name == QLatin1String("text"))
                return t->html ? madeString(stripHtml(t->text)) : Avm1Value::fromString(t->text);
            if (name == QLatin1String("htmlText"))
                return Avm1Value::fromString(t->text);
            if (name == QLatin1String("border"))
                return Avm1Value::fromBool(t->border);
            if (name == QLatin1String("background"))
                return Avm1Value::fromBool(t->background);
            if (name == QLatin1String("borderColor"))
                return Avm1Value::fromNumber(numberFromColor(t->borderColor));
            if (name == QLatin1String("backgroundColor"))
                return Avm1Value::fromNumber(numberFromColor(t->backgroundColor));
            if (name == QLatin1String("textColor"))
                return Avm1Value::fromNumber(numberFromColor(t->textColor));
            if (name == QLatin1String("multiline"))
                return Avm1Value::fromBool(t->multiline);
            if (name == QLatin1String("wordWrap"))
                return Avm1Value::fromBool(t->wordWrap);
            if (name == QLatin1String("embedFonts"))
                return Avm1Value::fromBool(t->embedFonts);
        }
        if (name == QLatin1String("opaqueBackground"))
            return o->opaqueBackground
                       ? Avm1Value::fromNumber(numberFromColor(*o->opaqueBackground))
                       : Avm1Value::fromObject(nullptr);
        auto script = scriptOf(*o);
        if (script->properties.contains(name))
            return script->properties.value(name);
        if (DisplayObject *child = childByName(*o, name, m_player.movie().version))
            return displayValue(child);
        return {};
    }
    if (name == QLatin1String("length") && !object.object->properties.contains(name) &&
        object.object->className.isEmpty())
        return {};
    return object.object->properties.value(name);
}

void Avm1::setMember(const Avm1Value &object, const QString &name, const Avm1Value &value)
{
    if (object.type != Avm1Value::Object || !object.object)
        return;
    const int version = m_player.movie().version;
    if (DisplayObject *o = displayOf(object)) {
        if (name.startsWith(QLatin1Char('_'))) {
            const int index = propertyIndex(name);
            if (index >= 0) {
                setProperty(*o, index, value);
                return;
            }
        }
        if (TextFieldState *t = o->textField.get()) {
            if (name == QLatin1String("text")) {
                t->text = value.toString();
                t->html = false;
                return;
            }
            if (name == QLatin1String("htmlText")) {
                t->text = value.toString();
                t->html = true;
                return;
            }
            if (name == QLatin1String("border")) {
                t->border = value.toBool(version);
                return;
            }
            if (name == QLatin1String("background")) {
                t->background = value.toBool(version);
                return;
            }
            if (name == QLatin1String("borderColor")) {
                t->borderColor = colorFromNumber(value.toNumber());
                return;
            }
            if (name == QLatin1String("backgroundColor")) {
                t->backgroundColor = colorFromNumber(value.toNumber());
                return;
            }
            if (name == QLatin1String("textColor")) {
                t->textColor = colorFromNumber(value.toNumber());
                return;
            }
            if (name == QLatin1String("multiline")) {
                t->multiline = value.toBool(version);
                return;
            }
            if (name == QLatin1String("wordWrap")) {
                t->wordWrap = value.toBool(version);
                return;
            }
            if (name == QLatin1String("embedFonts")) {
                t->embedFonts = value.toBool(version);
                return;
            }
        }
        if (name == QLatin1String("opaqueBackground")) {
            if (value.type == Avm1Value::Null || value.isUndefined())
                o->opaqueBackground.reset();
            else
                o->opaqueBackground = colorFromNumber(value.toNumber());
            return;
        }
        const auto script = scriptOf(*o);
        madeSlot(*script, name);
        script->properties.insert(name, value);
        // Text fields bound to this variable show its value.
        for (auto &[depth, child] : o->children)
            if (child->textField && !child->textField->variable.isEmpty() &&
                child->textField->variable == name)
                child->textField->text = value.toString();
        return;
    }
    if (object.object->properties.size() < 100000 || object.object->properties.contains(name)) {
        madeSlot(*object.object, name);
        object.object->properties.insert(name, value);
    }
}

static void applyTextFormat(TextFieldState &t, const ScriptObject &format)
{
    const auto &p = format.properties;
    if (p.contains(QStringLiteral("font")))
        t.fontName = p.value(QStringLiteral("font")).toString();
    if (p.contains(QStringLiteral("size")))
        t.size = p.value(QStringLiteral("size")).toNumber() * 20;
    if (p.contains(QStringLiteral("color")))
        t.textColor = colorFromNumber(p.value(QStringLiteral("color")).toNumber());
    if (p.contains(QStringLiteral("bold")))
        t.bold = p.value(QStringLiteral("bold")).toBool(8);
    if (p.contains(QStringLiteral("italic")))
        t.italic = p.value(QStringLiteral("italic")).toBool(8);
    if (p.contains(QStringLiteral("align"))) {
        const QString a = p.value(QStringLiteral("align")).toString();
        t.align = a == QLatin1String("right") ? 1 : a == QLatin1String("center") ? 2 : 0;
    }
    if (p.contains(QStringLiteral("leading")))
        t.leading = p.value(QStringLiteral("leading")).toNumber() * 20;
    if (p.contains(QStringLiteral("leftMargin")))
        t.leftMargin = p.value(QStringLiteral("leftMargin")).toNumber() * 20;
    if (p.contains(QStringLiteral("rightMargin")))
        t.rightMargin = p.value(QStringLiteral("rightMargin")).toNumber() * 20;
}

Avm1Value Avm1::callMethod(const Avm1Value &object, const QString &name,
                           const std::vector<Avm1Value> &args, Frame &frame, int callDepth)
{
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : Avm1Value(); };
    if (name.isEmpty())
        return callFunction(object, nullptr, args, frame, callDepth);
    if (DisplayObject *o = displayOf(object)) {
        const QString n = name.toLower();
        if (n == QLatin1String("play")) {
            o->playing = true;
            return {};
        }
        if (n == QLatin1String("stop")) {
            o->playing = false;
            return {};
        }
        if (n == QLatin1String("gotoandstop") || n == QLatin1String("gotoandplay")) {
            const bool play = n == QLatin1String("gotoandplay");
            const Avm1Value f = arg(0);
            if (f.type == Avm1Value::String && std::isnan(f.toNumber()))
                m_player.gotoLabel(*o, f.string, play);
            else
                m_player.gotoFrame(*o, frameIndex(qint64(f.toInt()) - 1), play);
            return {};
        }
        if (n == QLatin1String("nextframe")) {
            m_player.gotoFrame(*o, o->currentFrame + 1, false);
            return {};
        }
        if (n == QLatin1String("prevframe")) {
            m_player.gotoFrame(*o, o->currentFrame - 1, false);
            return {};
        }
        if (n == QLatin1String("getnexthighestdepth")) {
            int depth = 0;
            for (auto &[d, c] : o->children)
                depth = qMax(depth, d + 1);
            return Avm1Value::fromNumber(depth);
        }
        if (n == QLatin1String("getdepth"))
            return Avm1Value::fromNumber(o->depth);
        if (n == QLatin1String("createtextfield")) {
            const QRectF bounds(0, 0, arg(4).toNumber() * 20, arg(5).toNumber() * 20);
            auto field = m_player.createTextField(*o, arg(0).toString(), arg(1).toInt(), bounds);
            if (field) {
                field->matrix.tx = arg(2).toNumber() * 20;
                field->matrix.ty = arg(3).toNumber() * 20;
            }
            return displayValue(field.get());
        }
        if (n == QLatin1String("removemovieclip") || n == QLatin1String("removetextfield")) {
            if (o->scripted)
                m_player.removeObject(*o);
            return {};
        }
        if ((n == QLatin1String("setnewtextformat") || n == QLatin1String("settextformat")) &&
            o->textField) {
            const Avm1Value f = args.empty() ? Avm1Value() : args.back();
            if (f.type == Avm1Value::Object && f.object)
                applyTextFormat(*o->textField, *f.object);
            return {};
        }
        const Avm1Value member = getMember(object, name);
        if (member.type == Avm1Value::Object && member.object && member.object->isFunction)
            return callFunction(member, object.object, args, frame, callDepth);
        return {};
    }
    if (object.type == Avm1Value::Object && object.object &&
        object.object->className == QLatin1String("Math")) {
        const double a = arg(0).toNumber(), b = arg(1).toNumber();
        const QString n = name.toLower();
        if (n == QLatin1String("floor"))
            return Avm1Value::fromNumber(std::floor(a));
        if (n == QLatin1String("ceil"))
            return Avm1Value::fromNumber(std::ceil(a));
        if (n == QLatin1String("round"))
            return Avm1Value::fromNumber(std::floor(a + 0.5));
        if (n == QLatin1String("abs"))
            return Avm1Value::fromNumber(std::fabs(a));
        if (n == QLatin1String("random"))
            return Avm1Value::fromNumber(QRandomGenerator::global()->generateDouble());
        if (n == QLatin1String("min"))
            return Avm1Value::fromNumber(std::min(a, b));
        if (n == QLatin1String("max"))
            return Avm1Value::fromNumber(std::max(a, b));
        if (n == QLatin1String("sqrt"))
            return Avm1Value::fromNumber(std::sqrt(a));
        if (n == QLatin1String("sin"))
            return Avm1Value::fromNumber(std::sin(a));
        if (n == QLatin1String("cos"))
            return Avm1Value::fromNumber(std::cos(a));
        if (n == QLatin1String("pow"))
            return Avm1Value::fromNumber(std::pow(a, b));
        return {};
    }
    if (object.type == Avm1Value::String) {
        const QString s = object.string;
        if (name == QLatin1String("charAt"))
            return madeString(s.mid(arg(0).toInt(), 1));
        if (name == QLatin1String("indexOf"))
            return Avm1Value::fromNumber(s.indexOf(arg(0).toString()));
        if (name == QLatin1String("substr"))
            return madeString(s.mid(arg(0).toInt(), args.size() > 1 ? arg(1).toInt() : -1));
        if (name == QLatin1String("toUpperCase"))
            return madeString(s.toUpper());
        if (name == QLatin1String("toLowerCase"))
            return madeString(s.toLower());
        return {};
    }
    const Avm1Value member = getMember(object, name);
    if (member.type == Avm1Value::Object && member.object && member.object->isFunction)
        return callFunction(member, object.object, args, frame, callDepth);
    return {};
}

Avm1Value Avm1::callBuiltin(const QString &name, const std::vector<Avm1Value> &args, Frame &frame,
                            bool *found)
{
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : Avm1Value(); };
    *found = true;
    if (name == QLatin1String("getTimer"))
        return Avm1Value::fromNumber(double(m_player.tick()) * 1000.0 / m_player.movie().frameRate);
    if (name == QLatin1String("Number"))
        return Avm1Value::fromNumber(arg(0).toNumber());
    if (name == QLatin1String("String"))
        return arg(0).type == Avm1Value::String ? arg(0) : madeString(arg(0).toString());
    if (name == QLatin1String("Boolean"))
        return Avm1Value::fromBool(arg(0).toBool(frame.version));
    if (name == QLatin1String("parseInt")) {
        bool ok = false;
        const int radix = args.size() > 1 ? arg(1).toInt() : 10;
        const qlonglong v = arg(0).toString().trimmed().toLongLong(&ok, radix);
        return Avm1Value::fromNumber(ok ? double(v) : std::nan(""));
    }
    if (name == QLatin1String("parseFloat"))
        return Avm1Value::fromNumber(arg(0).toNumber());
    if (name == QLatin1String("isNaN"))
        return Avm1Value::fromBool(std::isnan(arg(0).toNumber()));
    if (name == QLatin1String("int"))
        return Avm1Value::fromNumber(arg(0).toInt());
    DisplayObject *t = frame.targetObject();
    if (name == QLatin1String("play") || name == QLatin1String("stop") ||
        name == QLatin1String("gotoAndStop") || name == QLatin1String("gotoAndPlay") ||
        name == QLatin1String("nextFrame") || name == QLatin1String("prevFrame"))
        return callMethod(displayValue(t), name, args, frame, 0);
    *found = false;
    return {};
}

Avm1Value Avm1::callFunction(const Avm1Value &function, const std::shared_ptr<ScriptObject> &self,
                             const std::vector<Avm1Value> &args, Frame &caller, int callDepth)
{
    if (function.type != Avm1Value::Object || !function.object || !function.object->isFunction)
        return {};
    if (callDepth >= limits::maxCallDepth)
        return {};
    const ScriptObject &f = *function.object;
    // The call's locals, its arguments object and the copy of the constants it is given.
    made(2 * ScriptMemory::objectBytes +
         qint64(args.size() + size_t(f.parameters.size()) + 2) * ScriptMemory::slotBytes);
    work(qint64(caller.constants.size()) * qint64(sizeof(QString)));
    Frame frame;
    frame.origin = caller.origin;
    frame.target = caller.target;
    frame.constants = caller.constants;
    frame.version = caller.version;
    frame.self = self ? self : caller.self;
    frame.locals = newObject();
    frame.registers.assign(size_t(qMax(4, f.registerCount)), Avm1Value());
    auto argsObject = newObject();
    for (size_t i = 0; i < args.size(); ++i)
        argsObject->properties.insert(QString::number(i), args[i]);
    argsObject->properties.insert(QStringLiteral("length"),
                                  Avm1Value::fromNumber(double(args.size())));
    for (int i = 0; i < f.parameters.size(); ++i) {
        const Avm1Value v = size_t(i) < args.size() ? args[size_t(i)] : Avm1Value();
        const int reg = size_t(i) < f.parameterRegisters.size() ? f.parameterRegisters[i] : 0;
        if (reg > 0 && size_t(reg) < frame.registers.size())
            frame.registers[size_t(reg)] = v;
        else
            frame.locals->properties.insert(f.parameters[i], v);
    }
    if (f.registerCount > 0) {
        // Preloaded registers in their fixed order.
        int reg = 1;
        auto preload = [&](int flag, const Avm1Value &v) {
            if ((f.flags & flag) && size_t(reg) < frame.registers.size())
                frame.registers[size_t(reg++)] = v;
        };
        preload(0x01, frame.self ? Avm1Value::fromObject(frame.self) : Avm1Value());
        preload(0x04, Avm1Value::fromObject(argsObject));
        preload(0x10, Avm1Value());
        preload(0x40, displayValue(&m_player.root()));
        preload(0x80,
                displayValue(caller.targetObject() ? caller.targetObject()->parent : nullptr));
        preload(0x100, Avm1Value::fromObject(m_global));
    } else {
        frame.locals->properties.insert(QStringLiteral("arguments"),
                                        Avm1Value::fromObject(argsObject));
    }
    return execute(f.code, 0, f.code.size(), frame, callDepth + 1);
}

namespace {

bool looseEquals(const Avm1Value &a, const Avm1Value &b)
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
            return a.number == b.number;
        }
    }
    const bool aNullish = a.type == T::Undefined || a.type == T::Null;
    const bool bNullish = b.type == T::Undefined || b.type == T::Null;
    if (aNullish || bNullish)
        return aNullish && bNullish;
    if (a.type == T::Object || b.type == T::Object)
        return false;
    return a.toNumber() == b.toNumber();
}

Avm1Value lessThan(const Avm1Value &a, const Avm1Value &b)
{
    if (a.type == Avm1Value::String && b.type == Avm1Value::String)
        return Avm1Value::fromBool(a.string < b.string);
    const double x = a.toNumber(), y = b.toNumber();
    if (std::isnan(x) || std::isnan(y))
        return Avm1Value();
    return Avm1Value::fromBool(x < y);
}

} // namespace

Avm1Value Avm1::execute(const QByteArray &code, qsizetype begin, qsizetype end, Frame &frame,
                        int callDepth)
{
    if (callDepth > limits::maxCallDepth)
        return {};
    SwfReader r(code, begin, end);
    const int version = frame.version;
    auto popNumber = [&]() { return frame.pop().toNumber(); };
    auto pushNumber = [&](double d) { frame.push(Avm1Value::fromNumber(d)); };
    auto popArgs = [&](int count) {
        std::vector<Avm1Value> args;
        count = qBound(0, count, 256);
        for (int i = 0; i < count; ++i)
            args.push_back(frame.pop());
        return args;
    };
    // Joining strings costs budget by length, and a script that builds one beyond the longest
    // allowed is cut off, so memory and time per tick stay bounded.
    auto pushJoined = [&](const QString &a, const QString &b) {
        if (a.size() + b.size() > limits::maxStringLength) {
            m_budget = 0;
            frame.push({});
            return;
        }
        frame.push(madeString(a + b));
    };
    while (!r.atEnd() && !r.failed()) {
        if (--m_budget < 0)
            return {};
        // Reading the clock costs a system call: it is read now and then.
        if ((++m_steps & 63) == 0) {
            checkTime();
            if (m_budget < 0)
                return {};
        }
        const int op = r.u8();
        if (op == 0)
            break;
        int length = 0;
        if (op >= 0x80)
            length = r.u16();
        const qsizetype dataStart = r.pos();
        if (length > r.remaining())
            break;
        // Decoding an action's data (strings, pools, function bodies) is work by its length.
        work(length);
        SwfReader d = r.sub(length);
        DisplayObject *target = frame.targetObject();
        switch (op) {
        case 0x04: // next frame
            m_player.gotoFrame(*target, target->currentFrame + 1, false);
            break;
        case 0x05: // previous frame
            m_player.gotoFrame(*target, target->currentFrame - 1, false);
            break;
        case 0x06:
            target->playing = true;
            break;
        case 0x07:
            target->playing = false;
            break;
        case 0x08: // toggle quality
            break;
        case 0x09:
            if (m_player.onStopAllSounds)
                m_player.onStopAllSounds();
            break;
        case 0x0A: {
            const double b = popNumber(), a = popNumber();
            pushNumber(a + b);
            break;
        }
        case 0x0B: {
            const double b = popNumber(), a = popNumber();
            pushNumber(a - b);
            break;
        }
        case 0x0C: {
            const double b = popNumber(), a = popNumber();
            pushNumber(a * b);
            break;
        }
        case 0x0D: {
            const double b = popNumber(), a = popNumber();
            if (b == 0 && version < 5)
                frame.push(Avm1Value::fromString(QStringLiteral("#ERROR#")));
            else
                pushNumber(a / b);
            break;
        }
        case 0x0E: { // equals (numbers)
            const double b = popNumber(), a = popNumber();
            frame.push(Avm1Value::fromBool(a == b));
            break;
        }
        case 0x0F: {
            const double b = popNumber(), a = popNumber();
            frame.push(Avm1Value::fromBool(a < b));
            break;
        }
        case 0x10: {
            const bool b = frame.pop().toBool(version), a = frame.pop().toBool(version);
            frame.push(Avm1Value::fromBool(a && b));
            break;
        }
        case 0x11: {
            const bool b = frame.pop().toBool(version), a = frame.pop().toBool(version);
            frame.push(Avm1Value::fromBool(a || b));
            break;
        }
        case 0x12:
            frame.push(Avm1Value::fromBool(!frame.pop().toBool(version)));
            break;
        case 0x13: {
            const QString b = frame.pop().toString(), a = frame.pop().toString();
            frame.push(Avm1Value::fromBool(a == b));
            break;
        }
        case 0x14:
        case 0x31:
            pushNumber(frame.pop().toString().size());
            break;
        case 0x15:
        case 0x35: {
            const int count = frame.pop().toInt();
            const int index = frame.pop().toInt();
            const QString s = frame.pop().toString();
            frame.push(madeString(
                s.mid(qsizetype(qMax<qint64>(0, qint64(index) - 1)), count < 0 ? -1 : count)));
            break;
        }
        case 0x17:
            frame.pop();
            break;
        case 0x18:
            pushNumber(std::trunc(popNumber()));
            break;
        case 0x1C:
            frame.push(getVariable(frame, frame.pop().toString()));
            break;
        case 0x1D: {
            const Avm1Value v = frame.pop();
            setVariable(frame, frame.pop().toString(), v);
            break;
        }
        case 0x20: { // set target (from the stack)
            const Avm1Value t = frame.pop();
            DisplayObject *o = displayOf(t);
            if (!o) {
                const QString path = t.toString();
                o = path.isEmpty() ? frame.origin.get() : resolveTarget(frame.origin.get(), path);
            }
            frame.target = o ? o->weak_from_this() : frame.origin;
            break;
        }
        case 0x21: {
            const QString b = frame.pop().toString(), a = frame.pop().toString();
            pushJoined(a, b);
            break;
        }
        case 0x22: {
            const int index = frame.pop().toInt();
            const Avm1Value t = frame.pop();
            DisplayObject *o = displayOf(t);
            if (!o)
                o = resolveTarget(target, t.toString());
            frame.push(o ? getProperty(*o, index) : Avm1Value());
            break;
        }
        case 0x23: {
            const Avm1Value v = frame.pop();
            const int index = frame.pop().toInt();
            const Avm1Value t = frame.pop();
            DisplayObject *o = displayOf(t);
            if (!o)
                o = resolveTarget(target, t.toString());
            if (o)
                setProperty(*o, index, v);
            break;
        }
        case 0x24: // clone sprite
            popArgs(3);
            break;
        case 0x25: { // remove sprite
            const Avm1Value t = frame.pop();
            DisplayObject *o = displayOf(t);
            if (!o)
                o = resolveTarget(target, t.toString());
            if (o && o->scripted)
                m_player.removeObject(*o);
            break;
        }
        case 0x26: { // trace
            const Avm1Value v = frame.pop();
            if (m_player.onTrace)
                m_player.onTrace(v.isUndefined() ? QStringLiteral("undefined") : v.toString());
            break;
        }
        case 0x27: { // start drag: dragging is not supported, the arguments are consumed
            frame.pop();
            frame.pop();
            if (frame.pop().toBool(version))
                popArgs(4);
            break;
        }
        case 0x28:
            break;
        case 0x29: {
            const QString b = frame.pop().toString(), a = frame.pop().toString();
            frame.push(Avm1Value::fromBool(a < b));
            break;
        }
        case 0x2A: // throw: the script ends here
            return {};
        case 0x2B: { // cast
            const Avm1Value o = frame.pop();
            frame.pop();
            frame.push(o);
            break;
        }
        case 0x2C: { // implements
            frame.pop();
            popArgs(frame.pop().toInt());
            break;
        }
        case 0x30: {
            const int max = frame.pop().toInt();
            pushNumber(max > 0 ? QRandomGenerator::global()->bounded(max) : 0);
            break;
        }
        case 0x32: {
            const QString s = frame.pop().toString();
            pushNumber(s.isEmpty() ? 0 : s.at(0).unicode());
            break;
        }
        case 0x33:
        case 0x37:
            frame.push(madeString(QString(QChar(char16_t(frame.pop().toInt())))));
            break;
        case 0x34:
            pushNumber(double(m_player.tick()) * 1000.0 / m_player.movie().frameRate);
            break;
        case 0x3A: // delete
            frame.pop();
            frame.pop();
            frame.push(Avm1Value::fromBool(true));
            break;
        case 0x3B:
            frame.pop();
            frame.push(Avm1Value::fromBool(true));
            break;
        case 0x3C: { // define local
            const Avm1Value v = frame.pop();
            const QString name = frame.pop().toString();
            if (frame.locals) {
                madeSlot(*frame.locals, name);
                frame.locals->properties.insert(name, v);
            } else {
                setMember(displayValue(target), name, v);
            }
            break;
        }
        case 0x41: { // define local without value
            const QString name = frame.pop().toString();
            if (frame.locals && !frame.locals->properties.contains(name)) {
                madeSlot(*frame.locals, name);
                frame.locals->properties.insert(name, Avm1Value());
            }
            break;
        }
        case 0x3D: { // call function
            const QString name = frame.pop().toString();
            const std::vector<Avm1Value> args = popArgs(frame.pop().toInt());
            const Avm1Value f = getVariable(frame, name);
            if (f.type == Avm1Value::Object && f.object && f.object->isFunction) {
                frame.push(callFunction(f, nullptr, args, frame, callDepth));
            } else {
                bool found = false;
                frame.push(callBuiltin(name, args, frame, &found));
            }
            break;
        }
        case 0x3E: // return
            return frame.pop();
        case 0x3F: {
            const double b = popNumber(), a = popNumber();
            pushNumber(std::fmod(a, b));
            break;
        }
        case 0x40: { // new object
            const QString name = frame.pop().toString();
            const std::vector<Avm1Value> args = popArgs(frame.pop().toInt());
            made(ScriptMemory::objectBytes + qint64(args.size() + 1) * ScriptMemory::slotBytes);
            auto o = newObject();
            o->className = name;
            if (name == QLatin1String("Array")) {
                for (size_t i = 0; i < args.size(); ++i)
                    o->properties.insert(QString::number(i), args[i]);
                o->properties.insert(QStringLiteral("length"),
                                     Avm1Value::fromNumber(double(args.size())));
            }
            const Avm1Value ctor = getVariable(frame, name);
            if (ctor.type == Avm1Value::Object && ctor.object && ctor.object->isFunction)
                callFunction(ctor, o, args, frame, callDepth);
            frame.push(Avm1Value::fromObject(o));
            break;
        }
        case 0x42: { // init array
            const std::vector<Avm1Value> items = popArgs(frame.pop().toInt());
            made(ScriptMemory::objectBytes + qint64(items.size() + 1) * ScriptMemory::slotBytes);
            auto o = newObject();
            o->className = QStringLiteral("Array");
            for (size_t i = 0; i < items.size(); ++i)
                o->properties.insert(QString::number(i), items[i]);
            o->properties.insert(QStringLiteral("length"),
                                 Avm1Value::fromNumber(double(items.size())));
            frame.push(Avm1Value::fromObject(o));
            break;
        }
        case 0x43: { // init object
            const int count = qBound(0, frame.pop().toInt(), 256);
            made(ScriptMemory::objectBytes + qint64(count) * ScriptMemory::slotBytes);
            auto o = newObject();
            for (int i = 0; i < count; ++i) {
                const Avm1Value v = frame.pop();
                o->properties.insert(frame.pop().toString(), v);
            }
            frame.push(Avm1Value::fromObject(o));
            break;
        }
        case 0x44: { // typeof
            const Avm1Value v = frame.pop();
            static const char *const names[] = {"undefined", "null",   "boolean",
                                                "number",    "string", "object"};
            QString t = QLatin1String(names[v.type]);
            if (v.type == Avm1Value::Object && v.object) {
                if (v.object->isFunction)
                    t = QStringLiteral("function");
                else if (v.object->isDisplay())
                    t = displayOf(v)->textField ? QStringLiteral("object")
                                                : QStringLiteral("movieclip");
            }
            frame.push(Avm1Value::fromString(t));
            break;
        }
        case 0x45: { // target path
            DisplayObject *o = displayOf(frame.pop());
            frame.push(o ? madeString(targetPath(*o)) : Avm1Value());
            break;
        }
        case 0x46:
        case 0x55: { // enumerate
            const Avm1Value v = frame.pop();
            Avm1Value obj = op == 0x55 ? v : getVariable(frame, v.toString());
            frame.push(Avm1Value::fromObject(nullptr));
            if (obj.type == Avm1Value::Object && obj.object) {
                int n = 0;
                for (auto it = obj.object->properties.constBegin();
                     it != obj.object->properties.constEnd() && n < 10000; ++it, ++n)
                    frame.push(Avm1Value::fromString(it.key()));
                work(qint64(n) * ScriptMemory::slotBytes);
            }
            break;
        }
        case 0x47: { // add
            const Avm1Value b = frame.pop(), a = frame.pop();
            if (a.type == Avm1Value::String || b.type == Avm1Value::String)
                pushJoined(a.toString(), b.toString());
            else
                pushNumber(a.toNumber() + b.toNumber());
            break;
        }
        case 0x48: { // less
            const Avm1Value b = frame.pop(), a = frame.pop();
            frame.push(lessThan(a, b));
            break;
        }
        case 0x67: { // greater
            const Avm1Value b = frame.pop(), a = frame.pop();
            frame.push(lessThan(b, a));
            break;
        }
        case 0x49: {
            const Avm1Value b = frame.pop(), a = frame.pop();
            frame.push(Avm1Value::fromBool(looseEquals(a, b)));
            break;
        }
        case 0x66: {
            const Avm1Value b = frame.pop(), a = frame.pop();
            frame.push(Avm1Value::fromBool(a.type == b.type && looseEquals(a, b)));
            break;
        }
        case 0x4A:
            pushNumber(popNumber());
            break;
        case 0x4B: {
            const Avm1Value v = frame.pop();
            frame.push(v.type == Avm1Value::String ? v : madeString(v.toString()));
            break;
        }
        case 0x4C: {
            const Avm1Value v = frame.pop();
            frame.push(v);
            frame.push(v);
            break;
        }
        case 0x4D: {
            const Avm1Value b = frame.pop(), a = frame.pop();
            frame.push(b);
            frame.push(a);
            break;
        }
        case 0x4E: {
            const QString name = frame.pop().toString();
            const Avm1Value o = frame.pop();
            if (o.type == Avm1Value::String && name == QLatin1String("length"))
                pushNumber(o.string.size());
            else
                frame.push(getMember(o, name));
            break;
        }
        case 0x4F: {
            const Avm1Value v = frame.pop();
            const QString name = frame.pop().toString();
            setMember(frame.pop(), name, v);
            break;
        }
        case 0x50:
            pushNumber(popNumber() + 1);
            break;
        case 0x51:
            pushNumber(popNumber() - 1);
            break;
        case 0x52: { // call method
            const Avm1Value nameValue = frame.pop();
            const Avm1Value object = frame.pop();
            const std::vector<Avm1Value> args = popArgs(frame.pop().toInt());
            const QString name = nameValue.isUndefined() ? QString() : nameValue.toString();
            frame.push(callMethod(object, name, args, frame, callDepth));
            break;
        }
        case 0x53: { // new method
            frame.pop();
            frame.pop();
            popArgs(frame.pop().toInt());
            made(ScriptMemory::objectBytes);
            frame.push(Avm1Value::fromObject(newObject()));
            break;
        }
        case 0x54: // instance of
            frame.pop();
            frame.pop();
            frame.push(Avm1Value::fromBool(false));
            break;
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x64:
        case 0x65: {
            const qint32 b = frame.pop().toInt(), a = frame.pop().toInt();
            qint64 v = 0;
            if (op == 0x60)
                v = a & b;
            else if (op == 0x61)
                v = a | b;
            else if (op == 0x62)
                v = a ^ b;
            else if (op == 0x63)
                v = qint32(quint32(a) << (b & 31));
            else if (op == 0x64)
                v = a >> (b & 31);
            else
                v = quint32(a) >> (b & 31);
            pushNumber(double(v));
            break;
        }
        case 0x68: {
            const QString b = frame.pop().toString(), a = frame.pop().toString();
            frame.push(Avm1Value::fromBool(a > b));
            break;
        }
        case 0x69: // extends
            frame.pop();
            frame.pop();
            break;
        case 0x81: // go to frame
            m_player.gotoFrame(*target, d.u16(), false);
            break;
        case 0x83: { // get URL: handed to the host, never opened here
            const QString url = d.string(version);
            const QString window = d.string(version);
            if (m_player.onGetUrl)
                m_player.onGetUrl(url, window);
            break;
        }
        case 0x87: { // store register
            const int reg = d.u8();
            if (size_t(reg) < frame.registers.size())
                frame.registers[size_t(reg)] =
                    frame.stack.empty() ? Avm1Value() : frame.stack.back();
            break;
        }
        case 0x88: { // constant pool
            const int count = d.u16();
            made(ScriptMemory::stringBytes(length));
            frame.constants.clear();
            for (int i = 0; i < count && !d.atEnd(); ++i)
                frame.constants.push_back(d.string(version));
            break;
        }
        case 0x8A: // wait for frame: every frame is loaded
        case 0x8D:
            if (op == 0x8D)
                frame.pop();
            break;
        case 0x8B: { // set target
            const QString path = d.string(version);
            DisplayObject *o =
                path.isEmpty() ? frame.origin.get() : resolveTarget(frame.origin.get(), path);
            frame.target = o ? o->weak_from_this() : frame.origin;
            break;
        }
        case 0x8C: // go to label
            m_player.gotoLabel(*target, d.string(version), false);
            break;
        case 0x8E:
        case 0x9B: { // define function
            auto f = newObject();
            f->isFunction = true;
            f->className = QStringLiteral("Function");
            const QString name = d.string(version);
            const int params = d.u16();
            if (op == 0x8E) {
                f->registerCount = d.u8();
                f->flags = d.u16();
            }
            for (int i = 0; i < params && !d.failed(); ++i) {
                if (op == 0x8E)
                    f->parameterRegisters.push_back(d.u8());
                f->parameters.push_back(d.string(version));
            }
            const int size = d.u16();
            if (d.failed() || size > r.remaining())
                return {};
            made(ScriptMemory::objectBytes + size + ScriptMemory::stringBytes(length));
            f->code = code.mid(r.pos(), size);
            r.skip(size);
            const Avm1Value fv = Avm1Value::fromObject(f);
            if (name.isEmpty())
                frame.push(fv);
            else if (frame.locals) {
                madeSlot(*frame.locals, name);
                frame.locals->properties.insert(name, fv);
            } else {
                setMember(displayValue(target), name, fv);
            }
            break;
        }
        case 0x8F: { // try: the protected block runs, the handlers are skipped
            const int flags = d.u8();
            const int trySize = d.u16();
            const int catchSize = d.u16();
            d.u16();
            if (flags & 0x04)
                d.u8();
            else
                d.rawString();
            const qsizetype tryStart = r.pos();
            if (trySize + catchSize > r.remaining())
                return {};
            execute(code, tryStart, tryStart + trySize, frame, callDepth + 1);
            r.seek(tryStart + trySize + catchSize);
            break;
        }
        case 0x94: // with: the block runs in the current scope
            frame.pop();
            break;
        case 0x96: { // push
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
                    pushNumber(d.f32());
                    break;
                case 2:
                    frame.push(Avm1Value::fromObject(nullptr));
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
                case 5:
                    frame.push(Avm1Value::fromBool(d.u8() != 0));
                    break;
                case 6:
                    pushNumber(d.f64());
                    break;
                case 7:
                    pushNumber(d.s32());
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
        case 0x99: { // jump
            const int offset = d.s16();
            r.seek(dataStart + length + offset);
            break;
        }
        case 0x9A: { // get URL from the stack
            const QString window = frame.pop().toString();
            const QString url = frame.pop().toString();
            if (m_player.onGetUrl)
                m_player.onGetUrl(url, window);
            break;
        }
        case 0x9D: { // if
            const int offset = d.s16();
            if (frame.pop().toBool(version))
                r.seek(dataStart + length + offset);
            break;
        }
        case 0x9E: // call a frame's actions: not supported, the argument is consumed
            frame.pop();
            break;
        case 0x9F: { // go to frame from the stack
            const int flags = d.u8();
            const int bias = (flags & 0x02) ? d.u16() : 0;
            const bool play = flags & 0x01;
            const Avm1Value f = frame.pop();
            DisplayObject *clip = target;
            QString label;
            if (f.type == Avm1Value::String) {
                QString s = f.string;
                const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
                if (colon >= 0) {
                    clip = resolveTarget(target, s.left(colon));
                    s = s.mid(colon + 1);
                }
                bool isNumber = false;
                const int n = s.toInt(&isNumber);
                if (clip) {
                    if (isNumber)
                        m_player.gotoFrame(*clip, frameIndex(qint64(n) - 1 + bias), play);
                    else
                        m_player.gotoLabel(*clip, s, play);
                }
            } else {
                m_player.gotoFrame(*clip, frameIndex(qint64(f.toInt()) - 1 + bias), play);
            }
            break;
        }
        default:
            break; // not supported: skipped by its length
        }
        if (r.failed())
            break;
    }
    return {};
}

} // namespace velunar::swf
