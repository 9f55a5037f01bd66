/*
 * Reads little-endian integers, fixed-point and floating values, zero-terminated strings and
 * most-significant-first bit fields from a bounded byte range. Every byte passes through u8,
 * bytes, rawString, sub or ubits, and each of these checks the position against the end; on
 * overrun they set the failed flag and yield zeros or whatever bytes remain. Byte reads call
 * align() first, which drops the unread bits of a partly read byte, so bit fields and whole bytes
 * can be mixed in record order.
 */
#include "swfreader.h"

#include "text/gbk.h"

#include <cstring>

namespace velunar::swf {

SwfReader::SwfReader(const QByteArray &data, qsizetype begin, qsizetype end)
    : m_data(&data), m_pos(begin), m_end(qMin(end, data.size()))
{
    // An inverted range is clamped to an empty one at its end, so every read from it fails instead
    // of indexing before begin.
    if (m_pos > m_end)
        m_pos = m_end;
}

void SwfReader::seek(qsizetype pos)
{
    align();
    if (pos < 0 || pos > m_end) {
        m_failed = true;
        m_pos = m_end;
        return;
    }
    m_pos = pos;
}

void SwfReader::skip(qsizetype count)
{
    align();
    if (count < 0 || count > remaining()) {
        m_failed = true;
        m_pos = m_end;
        return;
    }
    m_pos += count;
}

quint8 SwfReader::u8()
{
    align();
    if (m_pos >= m_end) {
        m_failed = true;
        return 0;
    }
    return quint8(m_data->at(m_pos++));
}

quint16 SwfReader::u16()
{
    const quint16 lo = u8();
    return quint16(lo | (quint16(u8()) << 8));
}

quint32 SwfReader::u32()
{
    const quint32 lo = u16();
    return lo | (quint32(u16()) << 16);
}

double SwfReader::fixed8()
{
    return s16() / 256.0;
}

double SwfReader::fixed16()
{
    return s32() / 65536.0;
}

float SwfReader::f32()
{
    const quint32 v = u32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

double SwfReader::f64()
{
    const quint64 hi = u32();
    const quint64 lo = u32();
    const quint64 v = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

quint32 SwfReader::encodedU32()
{
    quint32 result = 0;
    // Each byte gives seven bits, lowest group first, and its 0x80 bit says another byte follows,
    // for at most five bytes: 0x81 0x01 gives 1 | 1<<7 = 129; bits of a fifth byte shifted past 32
    // are lost.
    for (int i = 0; i < 5; ++i) {
        const quint8 b = u8();
        result |= quint32(b & 0x7f) << (7 * i);
        if (!(b & 0x80))
            break;
    }
    return result;
}

QByteArray SwfReader::bytes(qsizetype count)
{
    align();
    if (count < 0 || count > remaining()) {
        m_failed = true;
        count = remaining();
    }
    QByteArray out = m_data ? m_data->mid(m_pos, count) : QByteArray();
    m_pos += count;
    return out;
}

QByteArray SwfReader::rawString()
{
    align();
    qsizetype start = m_pos;
    // A string that runs to the end without a terminator is returned whole, but marks the reader
    // failed.
    while (m_pos < m_end && m_data->at(m_pos) != 0)
        ++m_pos;
    QByteArray out = m_data ? m_data->mid(start, m_pos - start) : QByteArray();
    if (m_pos < m_end)
        ++m_pos;
    else
        m_failed = true;
    return out;
}

QString SwfReader::string(int version)
{
    return decodeSwfText(rawString(), version);
}

SwfReader SwfReader::sub(qsizetype count)
{
    align();
    if (count < 0 || count > remaining()) {
        m_failed = true;
        count = remaining();
    }
    SwfReader r(*m_data, m_pos, m_pos + count);
    m_pos += count;
    return r;
}

quint32 SwfReader::ubits(int n)
{
    quint32 v = 0;
    // Bits are taken from the buffered byte highest first, and a new byte is fetched only when the
    // buffer is empty: 3 bits read from 0xA0 give 101, that is 5.
    for (int i = 0; i < n; ++i) {
        if (m_bitCount == 0) {
            if (m_pos >= m_end) {
                m_failed = true;
                return 0;
            }
            m_bitBuffer = quint8(m_data->at(m_pos++));
            m_bitCount = 8;
        }
        --m_bitCount;
        v = (v << 1) | ((m_bitBuffer >> m_bitCount) & 1);
    }
    return v;
}

qint32 SwfReader::sbits(int n)
{
    if (n <= 0)
        return 0;
    const quint32 v = ubits(n);
    // The top of the n bits is the sign: for n = 4, 1100 (12) has it set and becomes -4. At 32
    // bits the value already fills the word, and shifting by n would be undefined.
    if (n < 32 && (v & (1u << (n - 1))))
        return qint32(v | (~0u << n));
    return qint32(v);
}

QString decodeSwfText(const QByteArray &bytes, int version)
{
    if (version >= 6)
        return QString::fromUtf8(bytes);
    // Shown, never written back: the byte 0x80 is the euro sign of code page 936.
    return text::fromGbk(bytes).replace(text::invalidByteCharacter(0x80), QChar(0x20AC));
}

} // namespace velunar::swf
