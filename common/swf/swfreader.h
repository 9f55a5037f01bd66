#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace velunar::swf {

// Little-endian byte and bit reader over a byte range. Reading past the end never touches memory
// outside the range: it returns zeros and sets the failed flag, which callers check once after a
// record instead of after every field.
class SwfReader {
public:
    SwfReader() = default;
    explicit SwfReader(const QByteArray &data) : SwfReader(data, 0, data.size()) {}
    SwfReader(const QByteArray &data, qsizetype begin, qsizetype end);

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    bool atEnd() const { return m_pos >= m_end; }
    qsizetype pos() const { return m_pos; }
    qsizetype end() const { return m_end; }
    qsizetype remaining() const { return m_pos < m_end ? m_end - m_pos : 0; }
    void seek(qsizetype pos);
    void skip(qsizetype count);

    quint8 u8();
    quint16 u16();
    qint16 s16() { return qint16(u16()); }
    quint32 u32();
    qint32 s32() { return qint32(u32()); }
    double fixed8();  // 8.8 signed
    double fixed16(); // 16.16 signed
    float f32();
    double f64(); // AVM1 doubles: two little-endian words, high word first
    quint32 encodedU32();
    QByteArray bytes(qsizetype count);
    // Zero-terminated string; the bytes are decoded as UTF-8 (version 6 and later) or GBK.
    QString string(int version);
    QByteArray rawString();
    // A sub-reader over the next count bytes, which this reader skips.
    SwfReader sub(qsizetype count);
    const QByteArray &data() const { return *m_data; }

    // Bit fields, most significant bit first.
    void align() { m_bitCount = 0; }
    quint32 ubits(int n);
    qint32 sbits(int n);
    double fbits(int n) { return sbits(n) / 65536.0; }
    bool bit() { return ubits(1) != 0; }

private:
    const QByteArray *m_data = nullptr;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    quint8 m_bitBuffer = 0;
    int m_bitCount = 0;
    bool m_failed = false;
};

QString decodeSwfText(const QByteArray &bytes, int version);

} // namespace velunar::swf
