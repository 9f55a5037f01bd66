/*
 * Assembles an action body item by item: plain actions and pushes are encoded at once, while jumps
 * and branches keep only their opcode and label. code() resolves those labels once every item's
 * size is known, so a label may be placed before or after the branches that use it.
 */
#include "actionbuilder_helper.h"

#include <QtEndian>

namespace swftest {

namespace {

// A record with data is its code byte, then the data length as 16-bit little-endian: 3 bytes of
// data give 0x03 0x00.
QByteArray withLength(int code, const QByteArray &data)
{
    QByteArray b(1, char(code));
    b += char(data.size() & 0xff);
    b += char((data.size() >> 8) & 0xff);
    return b + data;
}

} // namespace

ActionBuilder &ActionBuilder::op(int code)
{
    m_items.append({QByteArray(1, char(code)), 0, {}});
    return *this;
}

ActionBuilder &ActionBuilder::op(int code, const QByteArray &data)
{
    m_items.append({withLength(code, data), 0, {}});
    return *this;
}

ActionBuilder &ActionBuilder::push(const QVariantList &values)
{
    QByteArray data;
    for (const QVariant &v : values) {
        // push({"i", 1}) gives 00 'i' 00 then 07 01 00 00 00, inside a 0x96 record of length 8.
        if (v.typeId() == QMetaType::Int) {
            data += char(7);
            char n[4];
            qToLittleEndian<qint32>(v.toInt(), n);
            data += QByteArray(n, 4);
        } else {
            data += char(0);
            data += v.toByteArray();
            data += char(0);
        }
    }
    m_items.append({withLength(0x96, data), 0, {}});
    return *this;
}

ActionBuilder &ActionBuilder::label(const QByteArray &name)
{
    // A label names the index of the next item appended; a label at the very end maps to the extra
    // start appended in code().
    m_labels.insert(name, int(m_items.size()));
    return *this;
}

ActionBuilder &ActionBuilder::jump(const QByteArray &label)
{
    m_items.append({{}, 0x99, label});
    return *this;
}

ActionBuilder &ActionBuilder::branchIf(const QByteArray &label)
{
    m_items.append({{}, 0x9D, label});
    return *this;
}

ActionBuilder &ActionBuilder::increment(const QByteArray &name)
{
    // The name is pushed twice: getVariable consumes one, and setVariable takes the other with the
    // incremented value above it.
    return push({name, name}).op(op::getVariable).op(op::increment).op(op::setVariable);
}

QByteArray ActionBuilder::code() const
{
    // Branches are 5 bytes; an offset counts from the end of its branch.
    QList<int> starts;
    int position = 0;
    for (const Item &item : m_items) {
        starts.append(position);
        // A branch is always 5 bytes: code, two length bytes, two offset bytes.
        position += item.branch ? 5 : int(item.bytes.size());
    }
    starts.append(position);
    QByteArray out;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (!item.branch) {
            out += item.bytes;
            continue;
        }
        // A branch starting at byte 10 back to a label at byte 0 gets 0 - 15 = -15. An undefined
        // label reads as index 0, the start.
        const int offset = starts[m_labels.value(item.target)] - (starts[i] + 5);
        char o[2];
        qToLittleEndian<qint16>(qint16(offset), o);
        out += withLength(item.branch, QByteArray(o, 2));
    }
    return out;
}

} // namespace swftest
