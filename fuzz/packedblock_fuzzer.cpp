// Packed blocks: both the in-memory and the streaming reader, which must agree.

#include "fuzzsupport.h"

#include "courseware/packedblock.h"

#include <QBuffer>

#include <cstdio>

using namespace velunar::courseware;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block = fuzzsupport::bytes(data, size);
    // The in-memory reader's verdict: std::nullopt means the input was rejected.
    const std::optional<QByteArray> whole = unpackBlock(QByteArrayView(block));

    QBuffer in;
    in.setData(block);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const bool streamed = unpackBlock(in, block.size(), out);
    // Both readers must agree on whether the block is accepted and, when it is, on the unpacked
    // bytes.
    if (streamed != whole.has_value() || (whole && *whole != out.data())) {
        std::fprintf(stderr, "the two readers disagree\n");
        std::abort();
    }
    // Packing what was accepted must unpack back to the same bytes.
    if (whole && unpackBlock(QByteArrayView(packBlock(*whole))) != whole)
        std::abort();
    return 0;
}
