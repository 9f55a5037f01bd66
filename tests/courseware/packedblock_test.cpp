/*
 * Tests the packed block format: an 8-byte header of four fixed bytes and a little-endian 32-bit
 * length, then a zlib stream unless the data is empty. The helpers build repeatable mixed data,
 * read or overwrite the length field, and run the streaming unpacker over in-memory QBuffers. Each
 * case checks that the in-memory and streaming entry points agree. The cases cover round trips,
 * malformed blocks, the in-memory size limit, short streaming input, and the separator and trailer
 * constants.
 */
#include "courseware/coursewareformat.h"
#include "courseware/packedblock.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace velunar::courseware;

namespace {

// Seeding the generator with the size gives each size the same bytes on every run, so a failure
// can be reproduced.
QByteArray sampleData(qsizetype size)
{
    // Half text-like (compressible), half noise, so both deflate paths are exercised.
    QByteArray data;
    QRandomGenerator random{quint32(size)};
    while (data.size() < size) {
        // The data alternates in 4096-byte runs: a size of 5000 gives 5000 / 4096 = 1, an odd run,
        // so noise is appended there.
        if ((data.size() / 4096) % 2 == 0)
            data += QByteArray("页面 background text 1024*768 ").repeated(4);
        else
            for (int i = 0; i < 64; ++i)
                data += char(random.bounded(256));
    }
    // The last repeated phrase or 64-byte chunk usually goes past the requested size, so the data
    // is cut back to it.
    data.truncate(size);
    return data;
}

std::optional<QByteArray> unpackStreaming(const QByteArray &block, QString *error)
{
    // QBuffer needs a non-const byte array, so the block is copied first.
    QByteArray in = block;
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    if (!unpackBlock(input, block.size(), output, error))
        return std::nullopt;
    return out;
}

quint32 declaredLength(const QByteArray &block)
{
    // The length sits at bytes 4 to 7, so the caller must pass at least 8 bytes.
    return qFromLittleEndian<quint32>(block.constData() + 4);
}

QByteArray withLength(QByteArray block, quint32 length)
{
    // The block is taken by value, so the caller's copy keeps its true length and only the header
    // changes.
    qToLittleEndian<quint32>(length, block.data() + 4);
    return block;
}

} // namespace

TEST(PackedBlock, RoundTripsAndHeaderHoldsTheLength)
{
    // Size 0 takes the header-only path, and 3 MiB + 17 is not a multiple of the 4096-byte runs or
    // of any power-of-two buffer.
    for (const qsizetype size : {0, 1, 100 * 1024, 3 * 1024 * 1024 + 17}) {
        SCOPED_TRACE(size);
        const QByteArray data = sampleData(size);
        const QByteArray block = packBlock(data);
        ASSERT_GE(block.size(), 8);
        EXPECT_EQ(block.left(4), QByteArray("\x0d\x0f\x3e\x03", 4));
        EXPECT_EQ(declaredLength(block), quint32(size));
        if (size == 0)
            EXPECT_EQ(block.size(), 8); // the header alone
        else
            EXPECT_EQ(quint8(block.at(8)), 0x78); // a zlib stream follows

        QString error;
        EXPECT_EQ(unpackBlock(block, &error), data) << error.toStdString();
        EXPECT_EQ(unpackStreaming(block, &error), data) << error.toStdString();

        // Streaming packing makes the same bytes.
        QByteArray source = data;
        QBuffer in(&source);
        in.open(QIODevice::ReadOnly);
        QByteArray streamed;
        QBuffer out(&streamed);
        out.open(QIODevice::WriteOnly);
        // The streaming packer is given the exact size and must produce the same bytes as the
        // in-memory one.
        ASSERT_TRUE(packBlock(in, data.size(), out, &error)) << error.toStdString();
        EXPECT_EQ(streamed, block);
    }
}

TEST(PackedBlock, BadBlocksFailWithAReason)
{
    const QByteArray data = sampleData(100 * 1024);
    const QByteArray block = packBlock(data);
    QByteArray flipped = block;
    // XOR with 0x55 in the middle damages the deflate data but leaves the header valid.
    flipped[block.size() / 2] = char(flipped.at(block.size() / 2) ^ 0x55);
    QByteArray wrongMagic = block;
    wrongMagic[0] = 'M';
    const QByteArray oneByte = packBlock("x");

    const struct {
        const char *name;
        QByteArray block;
    } cases[] = {
        {"empty input", QByteArray()},
        {"short header", block.left(7)},
        {"wrong magic", wrongMagic},
        {"length the stream does not deliver", withLength(block, quint32(data.size() + 1))},
        {"stream inflates to more than N", withLength(block, quint32(data.size() - 1))},
        {"N of zero before a stream with data", withLength(oneByte, 0)},
        {"truncated stream", block.left(block.size() - 5)},
        {"header only but N > 0", block.left(8)},
        {"damaged stream", flipped},
        {"bytes after the stream", block + "extra"},
        {"N beyond what the stream could hold", withLength(oneByte, 0xFFFFFFFFu)},
        {"N beyond the limit", withLength(block, 0x7FFFFFFFu)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(unpackBlock(c.block, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
        error.clear();
        EXPECT_FALSE(unpackStreaming(c.block, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PackedBlock, InMemoryLimitIsHonouredBeforeAllocating)
{
    const QByteArray block = packBlock(QByteArray(4096, 'a'));
    QString error;
    // The limit includes its bound: 4096 bytes of data fail with a limit of 4095 and pass with
    // 4096.
    EXPECT_FALSE(unpackBlock(block, &error, 4095).has_value());
    EXPECT_TRUE(error.contains(QLatin1String("limit")));
    EXPECT_TRUE(unpackBlock(block, &error, 4096).has_value());
    // Deflate's ratio cap: a few bytes cannot declare gigabytes.
    EXPECT_LT(maxInflatedSize(10), 20 * 1024);
}

TEST(PackedBlock, StreamingPackFailsWhenTheInputIsShort)
{
    QByteArray source("short");
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    QString error;
    EXPECT_FALSE(packBlock(in, 100, out, &error));
    EXPECT_FALSE(error.isEmpty());
    // 2^33 cannot fit the 32-bit length field, so this call fails even though no input is read.
    EXPECT_FALSE(packBlock(in, qint64(1) << 33, out, &error)); // beyond a u32 length
}

TEST(Separator, TextAndBlock)
{
    EXPECT_EQ(separatorText().toHex(' ').toUpper(),
              QByteArray("4B 65 73 74 72 6F 76 61 7A 65 6E 74 72 61 6D 61 6B 65 72 32 2E 30 "
                         "C5 E4 D6 C3 B7 D6 B8 F4"));
    const QByteArray s = separatorBlock();
    // The declared length equals the 30 bytes of separator text listed above.
    EXPECT_EQ(declaredLength(s), 30u);
    EXPECT_EQ(unpackBlock(s), separatorText());
    EXPECT_EQ(trailerMarker().toByteArray().toHex(), QByteArray("a5b79a8204000000"));
}
