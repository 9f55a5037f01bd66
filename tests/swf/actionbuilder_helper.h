#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

// Writes the body of an action block for test movies, with named places for jumps and
// branches, so a script reads as its instructions rather than as byte offsets.
namespace swftest {

class ActionBuilder {
public:
    ActionBuilder &op(int code);                         // an action without data
    ActionBuilder &op(int code, const QByteArray &data); // one with data
    ActionBuilder &push(const QVariantList &values);     // strings and integers, in one push
    ActionBuilder &label(const QByteArray &name);
    ActionBuilder &jump(const QByteArray &label);
    ActionBuilder &branchIf(const QByteArray &label); // pops a condition
    // name = name + 1
    ActionBuilder &increment(const QByteArray &name);
    // The body, without the closing End action (doAction adds it).
    QByteArray code() const;

private:
    struct Item {
        QByteArray bytes;
        int branch = 0; // 0x99 jump, 0x9D if; the target is `target`
        QByteArray target;
    };
    QList<Item> m_items;
    QHash<QByteArray, int> m_labels; // item index the label stands before
};

// Opcodes used by the tests' scripts.
namespace op {
inline constexpr int pop = 0x17, getVariable = 0x1C, setVariable = 0x1D, stringAdd = 0x21,
                     substring = 0x15, toString = 0x4B, newObject = 0x40, add = 0x47, less = 0x48,
                     logicalNot = 0x12, callFunction = 0x3D, callMethod = 0x52, getMember = 0x4E,
                     setMember = 0x4F, chr = 0x33, increment = 0x50;
} // namespace op

} // namespace swftest
