/*
 * Estimates the bytes held by a movie's script values by walking everything reachable from the
 * global object and from the display list. measure walks the display tree itself. It charges each
 * display object's name and text-field strings and queues that object's script object. Walk::run
 * then drains the queue, charging each object once along with its parameters, properties,
 * elements, primitive and constants, and it queues every object they lead to. Strings of 64 or
 * more characters are keyed on their data pointer, so copies sharing one buffer count once.
 */
#include "scriptmemory.h"

#include "displayobject.h"

#include <QSet>

#include <vector>

namespace velunar::swf {

namespace {

// Short strings are counted each time they are met; long ones once per shared copy.
constexpr qsizetype sharedStringLength = 64;

// Holds the running total and the sets that keep a value from being counted twice; object only
// queues, so nothing is charged until run.
class Walk {
public:
    qint64 total = 0;

    void string(const QString &s)
    {
        // A 10-character string costs 32 + 20 = 52 bytes each time it is met; a 100-character one
        // costs 232 bytes once per distinct buffer.
        if (s.size() >= sharedStringLength) {
            const void *data = s.constData();
            if (m_strings.contains(data))
                return;
            m_strings.insert(data);
        }
        total += ScriptMemory::stringBytes(s.size());
    }
    void object(const ScriptObject *o)
    {
        if (o)
            m_pending.push_back(o);
    }
    void run()
    {
        while (!m_pending.empty()) {
            const ScriptObject *o = m_pending.back();
            m_pending.pop_back();
            if (m_objects.contains(o))
                continue;
            m_objects.insert(o);
            // Each property adds slotBytes on top of this, and its getter and setter are walked
            // like its value; elements add slotBytes each.
            total += ScriptMemory::objectBytes + o->code.size();
            for (const QString &p : o->parameters)
                string(p);
            o->properties.forEach([&](const PropertyMap::Entry &e) {
                total += ScriptMemory::slotBytes;
                string(e.key);
                for (const Avm1Value *v : {&e.value, &e.getter, &e.setter}) {
                    if (v->type == Avm1Value::String)
                        string(v->string);
                    object(v->object.get());
                }
            });
            total += qint64(o->elements.size()) * ScriptMemory::slotBytes;
            for (const Avm1Value &v : o->elements)
                if (v.type == Avm1Value::String)
                    string(v.string);
            if (o->primitive.type == Avm1Value::String)
                string(o->primitive.string);
            for (const QString &c : o->constants)
                string(c);
            o->forEachReference([&](const ScriptObject *r) { object(r); });
        }
    }

private:
    std::vector<const ScriptObject *> m_pending;
    QSet<const ScriptObject *> m_objects;
    // Holds data pointers of long strings only; short strings are never entered, so they count on
    // every meeting.
    QSet<const void *> m_strings;
};

} // namespace

qint64 ScriptMemory::measure(const ScriptObject &global, const DisplayObject &root)
{
    Walk walk;
    walk.object(&global);
    // The display tree is walked with its own stack rather than recursion, so a deep tree does not
    // deepen the call stack.
    std::vector<const DisplayObject *> displays{&root};
    while (!displays.empty()) {
        const DisplayObject *d = displays.back();
        displays.pop_back();
        walk.string(d->name);
        if (d->textField) {
            walk.string(d->textField->text);
            walk.string(d->textField->fontName);
        }
        walk.object(d->script.get());
        for (const auto &[depth, child] : d->children)
            displays.push_back(child.get());
    }
    // Objects are only queued during the display walk; run charges them afterwards, with long
    // display strings already in the shared set.
    walk.run();
    return walk.total;
}

} // namespace velunar::swf
