#pragma once

#include "sha256.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velunar::runtime {

// The runtime a courseware player carries, as it lies in the player program right after the
// launcher's own ELF image:
//
//   header (kHeaderSize bytes, little-endian)
//     0   16  magic "VELUNAR-RUNTIME1"
//     16   4  header size
//     20   4  reserved (0)
//     24   8  size of the compressed archive that follows the header
//     32   8  size of the archive once decompressed
//     40  32  SHA-256 of the decompressed archive: names the runtime's cache folder
//     72   4  N of the highest "GLIBC_2.N" version of the carried C library
//     76   4  N of the highest "GLIBCXX_3.4.N" version of the carried libstdc++
//   the archive, compressed as one zstd frame
//
// The archive is a sequence of entries, each
//   u8 kind (1 folder, 2 file, 3 symbolic link; 0 ends the archive), u16 permission bits,
//   u16 path length, the path (relative, "/" between names, no "." or ".." names),
//   u64 size, then as many bytes: the file's contents or the link's target.
inline constexpr char kMagic[16] = {'V', 'E', 'L', 'U', 'N', 'A', 'R', '-',
                                    'R', 'U', 'N', 'T', 'I', 'M', 'E', '1'};
inline constexpr std::size_t kHeaderSize = 128;

enum class EntryKind : std::uint8_t { End = 0, Folder = 1, File = 2, Link = 3 };

struct BlobHeader {
    std::uint64_t compressedSize = 0;
    std::uint64_t archiveSize = 0;
    Sha256::Digest digest{};
    std::uint32_t glibcMinor = 0;
    std::uint32_t glibcxxPatch = 0;
};

void writeHeader(const BlobHeader &header, std::uint8_t out[kHeaderSize]);
// nullopt: no runtime header (wrong magic or size).
std::optional<BlobHeader> readHeader(const std::uint8_t in[kHeaderSize]);

// A path of the archive is safe to create under the runtime folder: relative, no empty, "."
// or ".." names.
bool safeRelativePath(const std::string &path);

// The highest N of the version names "<prefix>N" (e.g. "GLIBC_2." gives 36 for GLIBC_2.36)
// in a file's bytes; 0 when there is none or the file cannot be read. A shared library holds
// the names of every version it defines.
std::uint32_t highestVersion(const std::string &file, const std::string &prefix);

} // namespace velunar::runtime
