/*
 * Builds a runtime blob from a stage folder. addFolder walks the folder depth first into an
 * uncompressed archive of entries, and pack appends an End marker, takes the SHA-256 of that
 * archive, compresses it with zstd and puts the header from writeHeader in front. Every number in
 * the archive goes through putNumber, so all of them are little-endian.
 */
#include "runtimepacker.h"

#include "runtimeformat.h"

#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace velunar::runtime {

namespace {

// Stores the text only when the caller passed an error pointer, and returns false so each failing
// path can end with return fail(...).
bool fail(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

// Appends sizeof(T) bytes, lowest first: std::uint16_t(0x01ED) appends 0xED, then 0x01.
template <typename T> void putNumber(std::vector<std::uint8_t> &out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(std::uint8_t(std::uint64_t(value) >> (8 * i)));
}

// An entry is the kind (1 byte), permission bits (2), path length (2), the path bytes and the size
// (8), so a path of n bytes takes 13 + n bytes before any content.
void putEntry(std::vector<std::uint8_t> &out, EntryKind kind, mode_t mode, const std::string &path,
              std::uint64_t size)
{
    putNumber(out, std::uint8_t(kind));
    // Masking with 0777 keeps only the permission bits: st_mode 0100755 is stored as 0755
    // (0x01ED), without the file type or the setuid, setgid and sticky bits.
    putNumber(out, std::uint16_t(mode & 0777));
    putNumber(out, std::uint16_t(path.size()));
    out.insert(out.end(), path.begin(), path.end());
    putNumber(out, size);
}

bool addFolder(const std::string &stage, const std::string &relative,
               std::vector<std::uint8_t> &out, std::string *error)
{
    const std::string folder = relative.empty() ? stage : stage + "/" + relative;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return fail(error, folder + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    // readdir order depends on the file system, so sorting the names keeps the archive bytes, and
    // with them the digest, the same for the same tree.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        const std::string full = stage + "/" + path;
        struct stat st;
        // lstat reports a symbolic link itself rather than its target, so a link falls into the
        // rejecting branch below.
        if (lstat(full.c_str(), &st) != 0)
            return fail(error, full + ": " + std::strerror(errno));
        // The path must fit the 16-bit length field (at most 65535 bytes) and must hold no
        // newline.
        if (!safeRelativePath(path) || path.size() > 0xffff || path.find('\n') != std::string::npos)
            return fail(error, full + ": a name the runtime cannot hold");
        if (S_ISDIR(st.st_mode)) {
            // The folder entry, with size 0, comes before its contents, so an unpacker meets each
            // folder before anything inside it.
            putEntry(out, EntryKind::Folder, st.st_mode, path, 0);
            if (!addFolder(stage, path, out, error))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            // The size comes from lstat before the file is opened; if fread then delivers fewer
            // bytes, the pack fails instead of writing an entry whose size disagrees with its
            // content.
            putEntry(out, EntryKind::File, st.st_mode, path, std::uint64_t(st.st_size));
            std::FILE *f = std::fopen(full.c_str(), "rb");
            if (!f)
                return fail(error, full + ": " + std::strerror(errno));
            const std::size_t at = out.size();
            out.resize(at + std::size_t(st.st_size));
            const std::size_t got = std::fread(out.data() + at, 1, std::size_t(st.st_size), f);
            std::fclose(f);
            if (got != std::size_t(st.st_size))
                return fail(error, full + ": short read");
        } else {
            // Links would have to be checked on the pupil's side; the bundle holds none.
            return fail(error, full + ": only folders and plain files can be carried");
        }
    }
    return true;
}

} // namespace

bool RuntimePacker::pack(const std::string &stage, int level, std::vector<std::uint8_t> *blob,
                         std::string *error)
{
    std::vector<std::uint8_t> archive;
    if (!addFolder(stage, std::string(), archive, error))
        return false;
    putNumber(archive, std::uint8_t(EntryKind::End));

    BlobHeader header;
    // The digest covers the uncompressed archive, End marker included, not the compressed stream.
    Sha256 digest;
    digest.add(archive.data(), archive.size());
    header.digest = digest.finish();
    header.archiveSize = archive.size();
    header.glibcMinor = highestVersion(stage + "/glibc/libc.so.6", "GLIBC_2.");
    header.glibcxxPatch = highestVersion(stage + "/cxx/libstdc++.so.6", "GLIBCXX_3.4.");

    ZSTD_CCtx *context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, 2); // ignored by a single-thread zstd
    // Far matches (the same code in several libraries) with a window a decoder still takes
    // without being told to.
    ZSTD_CCtx_setParameter(context, ZSTD_c_enableLongDistanceMatching, 1);
    // A window log of 27 means a window of 2^27 bytes (128 MiB).
    ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, 27);
    // ZSTD_compressBound is the largest output an input of this size can need, so one
    // ZSTD_compress2 call can finish the frame.
    std::vector<std::uint8_t> compressed(ZSTD_compressBound(archive.size()));
    const std::size_t size = ZSTD_compress2(context, compressed.data(), compressed.size(),
                                            archive.data(), archive.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(size))
        return fail(error, std::string("compression failed: ") + ZSTD_getErrorName(size));
    // compressedSize is known only now, which is why the header is written after compression.
    header.compressedSize = size;

    std::uint8_t head[kHeaderSize];
    writeHeader(header, head);
    blob->assign(head, head + kHeaderSize);
    // Only the first size bytes of the bound-sized buffer hold output.
    blob->insert(blob->end(), compressed.begin(), compressed.begin() + std::ptrdiff_t(size));
    return true;
}

} // namespace velunar::runtime
