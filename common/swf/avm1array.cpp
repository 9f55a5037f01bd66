// Array.
#include "avm1builtins.h"

#include "scriptmemory.h"

#include <algorithm>
#include <cmath>

namespace velunar::swf::builtins {

namespace {

// Bit values of the sort options. sort and sortOn read them from one integer, and installArray
// exposes them as constants on the Array constructor, so CASEINSENSITIVE|NUMERIC is 17.
enum SortFlag {
    CaseInsensitive = 1,
    Descending = 2,
    UniqueSort = 4,
    ReturnIndexedArray = 8,
    Numeric = 16
};

// Returns the native array behind a value. Non-objects and objects without the isArray mark give
// null, and the mutating methods below then do nothing.
ScriptObject *arrayOf(const Avm1Value &self)
{
    return self.isObject() && self.object->isArray ? self.object.get() : nullptr;
}

// Elements of any object with a length, for the methods used on array-like objects.
std::vector<Avm1Value> elementsOf(Avm1 &vm, const Avm1Value &self)
{
    // A real array gives a copy of its element vector without reading length.
    if (ScriptObject *a = arrayOf(self))
        return a->elements;
    std::vector<Avm1Value> out;
    if (!self.isObject())
        return out;
    // Other objects are read through length. A NaN length gives no elements, and a negative length
    // ends the loop at once. At most 65536 indexed reads are made, so a length of 1e9 reads "0" to
    // "65535".
    const double n = vm.toNumber(vm.get(self, QStringLiteral("length")));
    for (qsizetype i = 0; !std::isnan(n) && i < qsizetype(std::min(n, 65536.0)); ++i)
        out.push_back(vm.get(self, QString::number(i)));
    return out;
}

// Turns a start or end argument into an index in [0, size]. Undefined gives the fallback, NaN
// counts as 0, and negative values count back from the end. With size 5: -2 gives 3, -9 gives 0,
// and 7.8 gives 5.
qsizetype relativeIndex(Avm1 &vm, const Avm1Value &v, qsizetype size, qsizetype fallback)
{
    if (v.isUndefined())
        return fallback;
    double d = std::trunc(vm.toNumber(v));
    if (std::isnan(d))
        d = 0;
    if (d < 0)
        d += double(size);
    return qsizetype(std::clamp(d, 0.0, double(size)));
}

Avm1Value arrayConstructor(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    std::shared_ptr<ScriptObject> a;
    // Under new, the object already built is turned into an array in place and keeps its
    // prototype. A plain call makes a fresh array instead.
    if (vm.isConstructing() && self.isObject()) {
        a = self.object;
        a->isArray = true;
        a->className = QStringLiteral("Array");
    } else {
        a = vm.newArray();
    }
    // A single whole non-negative number sets the length, so new Array(3) has three slots. A
    // single number like 2.5 or -1 becomes the only element. Any other argument list becomes the
    // elements.
    if (args.size() == 1 && args[0].type == Avm1Value::Number) {
        const double n = args[0].number;
        if (n >= 0 && n == std::trunc(n))
            vm.setArrayLength(*a, n);
        else
            a->elements = args;
    } else {
        // The new slots are charged to the VM's memory count at slotBytes each.
        vm.made(qint64(args.size()) * ScriptMemory::slotBytes);
        a->elements = args;
    }
    return Avm1Value::fromObject(a);
}

Avm1Value push(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    ScriptObject *a = arrayOf(self);
    if (!a)
        return {};
    // Past the length limit nothing is added, and the unchanged length is returned.
    if (qsizetype(a->elements.size() + args.size()) > limits::maxArrayLength)
        return Avm1Value::fromNumber(double(a->elements.size()));
    vm.made(qint64(args.size()) * ScriptMemory::slotBytes);
    a->elements.insert(a->elements.end(), args.begin(), args.end());
    return Avm1Value::fromNumber(double(a->elements.size()));
}

Avm1Value unshift(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    ScriptObject *a = arrayOf(self);
    if (!a)
        return {};
    if (qsizetype(a->elements.size() + args.size()) > limits::maxArrayLength)
        return Avm1Value::fromNumber(double(a->elements.size()));
    // Inserting at the front moves every existing element, so the charge covers both the new and
    // the existing slots, at a quarter of slotBytes each.
    vm.made(qint64(args.size() + a->elements.size()) * ScriptMemory::slotBytes / 4);
    a->elements.insert(a->elements.begin(), args.begin(), args.end());
    return Avm1Value::fromNumber(double(a->elements.size()));
}

Avm1Value pop(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    ScriptObject *a = arrayOf(self);
    // An empty array or a non-array receiver returns undefined.
    if (!a || a->elements.empty())
        return {};
    Avm1Value v = a->elements.back();
    a->elements.pop_back();
    return v;
}

Avm1Value shift(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    ScriptObject *a = arrayOf(self);
    if (!a || a->elements.empty())
        return {};
    // Removing the front moves all the remaining elements, so work of 8 per element is charged.
    vm.work(qint64(a->elements.size()) * 8);
    Avm1Value v = a->elements.front();
    a->elements.erase(a->elements.begin());
    return v;
}

Avm1Value join(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const std::vector<Avm1Value> items = elementsOf(vm, self);
    // A missing or undefined separator means a comma. Any other value goes through toString.
    const QString sep =
        args.empty() || args[0].isUndefined() ? QStringLiteral(",") : vm.toString(args[0]);
    QString out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += sep;
        out += vm.toString(items[i]);
        // Stops early, returning what has been built so far, once the text passes the string limit
        // or the VM budget is spent.
        if (out.size() > limits::maxStringLength || vm.outOfBudget())
            return vm.madeString(out);
    }
    return vm.madeString(out);
}

Avm1Value toStringFn(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // join with no arguments, so [1,2,3] gives "1,2,3".
    return join(vm, self, {});
}

Avm1Value reverse(Avm1 &, const Avm1Value &self, const std::vector<Avm1Value> &)
{
    // Reverses in place and returns the receiver itself. A non-array is returned untouched.
    if (ScriptObject *a = arrayOf(self))
        std::reverse(a->elements.begin(), a->elements.end());
    return self;
}

Avm1Value concat(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    // The receiver may be array-like. Array arguments are flattened one level. Any other value,
    // array-like objects included, is appended as a single element.
    std::vector<Avm1Value> out = elementsOf(vm, self);
    for (const Avm1Value &v : args) {
        if (ScriptObject *a = arrayOf(v))
            out.insert(out.end(), a->elements.begin(), a->elements.end());
        else
            out.push_back(v);
        // Checked after each argument, so the result can pass the limit by the last array's length
        // before the loop stops.
        if (qsizetype(out.size()) > limits::maxArrayLength)
            break;
    }
    return Avm1Value::fromObject(vm.newArray(std::move(out)));
}

Avm1Value slice(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    const std::vector<Avm1Value> items = elementsOf(vm, self);
    const qsizetype size = qsizetype(items.size());
    // slice(-2) on 5 elements copies indexes 3 and 4. When from is not below to, the result is an
    // empty array.
    const qsizetype from = relativeIndex(vm, arg(args, 0), size, 0);
    const qsizetype to = relativeIndex(vm, arg(args, 1), size, size);
    std::vector<Avm1Value> out;
    if (to > from)
        out.assign(items.begin() + from, items.begin() + to);
    return Avm1Value::fromObject(vm.newArray(std::move(out)));
}

Avm1Value splice(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    ScriptObject *a = arrayOf(self);
    // Without a start argument nothing is removed, and undefined is returned.
    if (!a || args.empty())
        return {};
    const qsizetype size = qsizetype(a->elements.size());
    const qsizetype from = relativeIndex(vm, args[0], size, 0);
    // A missing count removes everything to the end. A NaN or negative count removes nothing.
    // Larger counts stop at the end, so size 5 with splice(1, 10) removes 4.
    qsizetype count = size - from;
    if (args.size() > 1) {
        double d = std::trunc(vm.toNumber(args[1]));
        if (std::isnan(d) || d < 0)
            d = 0;
        count = qsizetype(std::min(d, double(size - from)));
    }
    std::vector<Avm1Value> removed(a->elements.begin() + from, a->elements.begin() + from + count);
    a->elements.erase(a->elements.begin() + from, a->elements.begin() + from + count);
    // Values from the third argument on are inserted at from. The limit check counts the whole
    // argument list. When it fails, the removal still happens but nothing is inserted.
    if (args.size() > 2 && qsizetype(a->elements.size() + args.size()) <= limits::maxArrayLength)
        a->elements.insert(a->elements.begin() + from, args.begin() + 2, args.end());
    // Work is charged for the remaining elements. The removed ones come back as a new array.
    vm.work(qint64(a->elements.size()) * 8);
    return Avm1Value::fromObject(vm.newArray(std::move(removed)));
}

// Compares two values as sort() does with the given flags: <0, 0, >0.
int compareValues(Avm1 &vm, const Avm1Value &a, const Avm1Value &b, int flags)
{
    // With NUMERIC, two Number values compare by value, with NaN after every other number. If
    // either value is not a Number, the comparison falls through to the rules below.
    if (flags & Numeric) {
        if (a.type == Avm1Value::Number && b.type == Avm1Value::Number) {
            const double x = a.number, y = b.number;
            if (std::isnan(x) || std::isnan(y))
                return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? 1 : -1);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    }
    // undefined sorts after everything.
    if (a.isUndefined() || b.isUndefined())
        return a.isUndefined() == b.isUndefined() ? 0 : (a.isUndefined() ? 1 : -1);
    // Otherwise the values compare as strings, so without NUMERIC "10" sorts before "9".
    const QString x = vm.toString(a), y = vm.toString(b);
    return (flags & CaseInsensitive) ? x.compare(y, Qt::CaseInsensitive) : x.compare(y);
}

// A stable merge sort of the order. A script's compare function may answer anything, the same
// pair differently each time included: this sort only ever looks inside the list, where
// std::stable_sort assumes a consistent order and can run off the front of its buffer.
template <typename Less> void mergeSort(std::vector<size_t> &order, Less less)
{
    // Bottom-up merge with widths 1, 2, 4 and so on. Each pass writes every slot from 0 to n of
    // merged, and the buffers are then swapped.
    const size_t n = order.size();
    std::vector<size_t> merged(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                merged[k++] = less(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid)
                merged[k++] = order[i++];
            while (j < hi)
                merged[k++] = order[j++];
        }
        order.swap(merged);
    }
}

Avm1Value sortWith(Avm1 &vm, const Avm1Value &self, std::vector<Avm1Value> items,
                   const std::function<int(const Avm1Value &, const Avm1Value &)> &compare,
                   int flags)
{
    ScriptObject *a = arrayOf(self);
    // Sorts a list of indexes rather than the values. This leaves items intact and lets
    // RETURNINDEXEDARRAY report the original positions.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // A flat 64 per element is charged up front. Once the budget runs out the comparator answers
    // false, so the merge keeps left before right and still finishes.
    vm.work(qint64(items.size()) * 64);
    bool equalFound = false;
    mergeSort(order, [&](size_t x, size_t y) {
        if (vm.outOfBudget())
            return false;
        int c = compare(items[x], items[y]);
        // Any tie is recorded for UNIQUESORT before DESCENDING flips the sign.
        if (c == 0)
            equalFound = true;
        if (flags & Descending)
            c = -c;
        return c < 0;
    });
    // With UNIQUESORT and any equal pair, the result is 0 and the array is not reordered.
    if ((flags & UniqueSort) && equalFound)
        return Avm1Value::fromNumber(0);
    // Returns a new array of original indexes, so [30,10,20] gives [1,2,0]. The receiver is not
    // reordered.
    if (flags & ReturnIndexedArray) {
        std::vector<Avm1Value> indices;
        for (size_t i : order)
            indices.push_back(Avm1Value::fromNumber(double(i)));
        return Avm1Value::fromObject(vm.newArray(std::move(indices)));
    }
    // Only a real array gets its elements replaced. An array-like object is sorted but not written
    // back. The receiver is returned in both cases.
    if (a) {
        std::vector<Avm1Value> sorted;
        for (size_t i : order)
            sorted.push_back(items[i]);
        a->elements = std::move(sorted);
    }
    return self;
}

Avm1Value sort(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    Avm1Value compareFn;
    int flags = 0;
    size_t next = 0;
    // A function as the first argument becomes the comparator, and the flags move to the next
    // argument.
    if (!args.empty() && args[0].isObject() && args[0].object->isFunction) {
        compareFn = args[0];
        next = 1;
    }
    if (args.size() > next)
        flags = toInt32(vm.toNumber(args[next]));
    std::function<int(const Avm1Value &, const Avm1Value &)> compare;
    if (compareFn.isObject())
        compare = [&](const Avm1Value &a, const Avm1Value &b) {
            // The script function is called with undefined as this. Its result is reduced to its
            // sign, and NaN becomes 0.
            const double r = vm.toNumber(vm.call(compareFn, Avm1Value(), {a, b}));
            return r < 0 ? -1 : r > 0 ? 1 : 0;
        };
    else
        compare = [&](const Avm1Value &a, const Avm1Value &b) {
            // Without a script function, the flags choose case-insensitive and numeric comparison.
            return compareValues(vm, a, b, flags);
        };
    return sortWith(vm, self, elementsOf(vm, self), compare, flags);
}

Avm1Value sortOn(Avm1 &vm, const Avm1Value &self, const std::vector<Avm1Value> &args)
{
    QStringList fields;
    std::vector<int> fieldFlags;
    const Avm1Value f = arg(args, 0);
    // Field names come from an array argument, or from a single value converted to a string.
    if (ScriptObject *list = arrayOf(f)) {
        for (const Avm1Value &v : list->elements)
            fields.append(vm.toString(v));
    } else {
        fields.append(vm.toString(f));
    }
    int flags = 0;
    const Avm1Value fl = arg(args, 1);
    // A flags array is used per field only when its length equals the field count. Otherwise it is
    // dropped and every field uses 0. A single number applies to every field.
    if (ScriptObject *list = arrayOf(fl)) {
        for (const Avm1Value &v : list->elements)
            fieldFlags.push_back(toInt32(vm.toNumber(v)));
        if (fieldFlags.size() != size_t(fields.size()))
            fieldFlags.clear();
    } else if (!fl.isUndefined()) {
        flags = toInt32(vm.toNumber(fl));
    }
    auto compare = [&](const Avm1Value &a, const Avm1Value &b) {
        for (int i = 0; i < fields.size(); ++i) {
            const int fflags = fieldFlags.empty() ? flags : fieldFlags[size_t(i)];
            int c = compareValues(vm, vm.get(a, fields[i]), vm.get(b, fields[i]), fflags);
            // With per-field flags, DESCENDING is applied here field by field. With one shared
            // value, sortWith flips the whole result instead.
            if (!fieldFlags.empty() && (fflags & Descending))
                c = -c;
            if (c)
                return c;
        }
        return 0;
    };
    // With per-field flags, only UNIQUESORT and RETURNINDEXEDARRAY from the first field reach
    // sortWith, so DESCENDING is not applied twice.
    const int overall =
        fieldFlags.empty() ? flags : (fieldFlags[0] & (UniqueSort | ReturnIndexedArray));
    return sortWith(vm, self, elementsOf(vm, self), compare, overall);
}

} // namespace

void installArray(Avm1 &vm)
{
    // Array's prototype chains to Object's. The methods go on the prototype, and the sort
    // constants are hidden properties of the constructor.
    auto ctor = vm.defineClass(QStringLiteral("Array"), arrayConstructor,
                               vm.prototypeOf(QStringLiteral("Object")));
    auto proto = vm.prototypeOf(QStringLiteral("Array"));
    const struct {
        const char *name;
        NativeFunction f;
    } methods[] = {{"push", push},       {"pop", pop},       {"shift", shift},
                   {"unshift", unshift}, {"join", join},     {"toString", toStringFn},
                   {"reverse", reverse}, {"concat", concat}, {"slice", slice},
                   {"splice", splice},   {"sort", sort},     {"sortOn", sortOn}};
    for (const auto &m : methods)
        vm.defineMethod(proto, QLatin1String(m.name), m.f);
    const struct {
        const char *name;
        int value;
    } constants[] = {{"CASEINSENSITIVE", CaseInsensitive},
                     {"DESCENDING", Descending},
                     {"UNIQUESORT", UniqueSort},
                     {"RETURNINDEXEDARRAY", ReturnIndexedArray},
                     {"NUMERIC", Numeric}};
    for (const auto &c : constants)
        vm.defineHidden(ctor, QLatin1String(c.name), Avm1Value::fromNumber(c.value));
}

} // namespace velunar::swf::builtins
