#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velunar::runtime {

// Makes the runtime a launcher carries (header and compressed archive, see runtimeformat.h)
// from a folder laid out by scripts/bundle-runtime. The archive lists folders before what they
// hold, in name order, so the same folder always gives the same bytes and the same digest.
class RuntimePacker {
public:
    // level: zstd compression level (1…22).
    static bool pack(const std::string &stage, int level, std::vector<std::uint8_t> *blob,
                     std::string *error);
};

} // namespace velunar::runtime
