// velunar-runtimepack STAGE LAUNCHER OUT [LEVEL]: writes the player program the editor carries,
// the launcher followed by the runtime made from the folder STAGE (scripts/bundle-runtime).

#include "runtimepacker.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The packed separator block courseware files are searched for (magic, length, zlib stream of
// the GBK separator text). The player finds its configuration at the first occurrence in its
// file, so the runtime in front of it must never hold these bytes by chance.
std::vector<std::uint8_t> separatorBlock()
{
    static const std::uint8_t text[] = {0x4B, 0x65, 0x73, 0x74, 0x72, 0x6F, 0x76, 0x61, 0x7A, 0x65,
                                        0x6E, 0x74, 0x72, 0x61, 0x6D, 0x61, 0x6B, 0x65, 0x72, 0x32,
                                        0x2E, 0x30, 0xC5, 0xE4, 0xD6, 0xC3, 0xB7, 0xD6, 0xB8, 0xF4};
    std::vector<std::uint8_t> block = {0x0D, 0x0F, 0x3E, 0x03, sizeof text, 0, 0, 0};
    uLongf size = compressBound(sizeof text);
    std::vector<std::uint8_t> stream(size);
    compress2(stream.data(), &size, text, sizeof text, Z_DEFAULT_COMPRESSION);
    block.insert(block.end(), stream.begin(), stream.begin() + std::ptrdiff_t(size));
    return block;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: velunar-runtimepack STAGE LAUNCHER OUT [LEVEL]\n");
        return 2;
    }
    const int level = argc == 5 ? std::atoi(argv[4]) : 19;
    std::ifstream launcherFile(argv[2], std::ios::binary);
    std::vector<std::uint8_t> program((std::istreambuf_iterator<char>(launcherFile)),
                                      std::istreambuf_iterator<char>());
    if (program.size() < 64) {
        std::fprintf(stderr, "velunar-runtimepack: cannot read the launcher %s\n", argv[2]);
        return 1;
    }
    std::vector<std::uint8_t> blob;
    std::string error;
    if (!velunar::runtime::RuntimePacker::pack(argv[1], level, &blob, &error)) {
        std::fprintf(stderr, "velunar-runtimepack: %s\n", error.c_str());
        return 1;
    }
    const std::size_t launcherSize = program.size();
    program.insert(program.end(), blob.begin(), blob.end());
    const std::vector<std::uint8_t> separator = separatorBlock();
    if (std::search(program.begin(), program.end(), separator.begin(), separator.end()) !=
        program.end()) {
        std::fprintf(stderr, "velunar-runtimepack: the program holds the packed separator; "
                             "pack again with another level\n");
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(program.data()), std::streamsize(program.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "velunar-runtimepack: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("velunar-runtimepack: launcher %zu bytes, runtime %zu bytes compressed\n",
                launcherSize, blob.size());
    return 0;
}
