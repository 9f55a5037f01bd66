/*
 * Encodes and decodes the fixed runtime header byte by byte in little-endian order, so the layout
 * does not depend on the host's byte order or struct padding. It also holds two helpers: a check
 * on archive paths, used by the installer, and a scan for the highest version a library names,
 * used by the launcher.
 */
#include "runtimeformat.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace velunar::runtime {

namespace {

void put32(std::uint8_t *p, std::uint32_t v)
{
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void put64(std::uint8_t *p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t *p)
{
    std::uint32_t v = 0;
    // Starts at the most significant byte, p[3], so the stored bytes 04 03 02 01 give back
    // 0x01020304.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

std::uint64_t get64(const std::uint8_t *p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

void writeHeader(const BlobHeader &header, std::uint8_t out[kHeaderSize])
{
    // Zeroing first leaves the reserved field at offset 20 and every byte from 80 to 127 at zero.
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, kMagic, sizeof kMagic);
    put32(out + 16, kHeaderSize);
    put64(out + 24, header.compressedSize);
    put64(out + 32, header.archiveSize);
    std::memcpy(out + 40, header.digest.data(), header.digest.size());
    put32(out + 72, header.glibcMinor);
    put32(out + 76, header.glibcxxPatch);
}

std::optional<BlobHeader> readHeader(const std::uint8_t in[kHeaderSize])
{
    // The magic and the size field decide whether these bytes are a header. The sizes and digest
    // are compared with the unpacked archive by the installer.
    if (std::memcmp(in, kMagic, sizeof kMagic) != 0 || get32(in + 16) != kHeaderSize)
        return std::nullopt;
    BlobHeader header;
    header.compressedSize = get64(in + 24);
    header.archiveSize = get64(in + 32);
    std::memcpy(header.digest.data(), in + 40, header.digest.size());
    header.glibcMinor = get32(in + 72);
    header.glibcxxPatch = get32(in + 76);
    return header;
}

bool safeRelativePath(const std::string &path)
{
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    std::size_t start = 0;
    // Reads each name between slashes. Since the path cannot end in a slash, the last name ends at
    // size() and start becomes size() + 1, which ends the loop. For "a//b" the second name is
    // empty, so the path is refused.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
            return false;
        start = end + 1;
    }
    return true;
}

std::uint32_t highestVersion(const std::string &file, const std::string &prefix)
{
    std::FILE *f = std::fopen(file.c_str(), "rb");
    if (!f)
        return 0;
    std::vector<char> bytes;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    std::uint32_t best = 0;
    const std::string_view all(bytes.data(), bytes.size());
    for (std::size_t at = all.find(prefix); at != std::string_view::npos;
         at = all.find(prefix, at + 1)) {
        std::size_t i = at + prefix.size();
        std::uint32_t n = 0;
        bool digits = false;
        // The n < 100000 bound stops after at most six digits, so n cannot overflow. A seventh
        // digit is then left as the next byte and fails the ending check.
        while (i < all.size() && all[i] >= '0' && all[i] <= '9' && n < 100000) {
            n = n * 10 + std::uint32_t(all[i++] - '0');
            digits = true;
        }
        // "GLIBC_2.3" must not be read from "GLIBC_2.3.4" as more than it is, nor from a
        // longer name such as "GLIBC_2.30x"; the name ends in a NUL or a dot.
        if (digits && i < all.size() && (all[i] == '\0' || all[i] == '.') && n > best)
            best = n;
    }
    return best;
}

} // namespace velunar::runtime
