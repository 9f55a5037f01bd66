/*
 * Installs a runtime into the cache folder and keeps it in use. install first runs verify on the
 * folder named by the digest. Only when that fails does it unpack the archive through
 * ArchiveStream into a fresh temporary folder, write a manifest of every folder and file, and
 * rename the result into place. lockForUse then holds a shared lock on that folder while the
 * player runs, and pruneOthers removes old runtimes and leftovers that no player holds.
 */
#include "runtimeinstaller.h"

#include "cachefolder.h"

#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velunar::runtime {

namespace {

bool fail(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
    return false;
}

std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// The decompressed archive, read in order, its digest taken on the way.
class ArchiveStream {
public:
    // `size` is the compressed length from the header. m_left counts it down, so pread never reads
    // past the archive.
    ArchiveStream(int source, std::uint64_t offset, std::uint64_t size)
        : m_source(source), m_offset(offset), m_left(size), m_stream(ZSTD_createDStream()),
          m_in(ZSTD_DStreamInSize()), m_out(ZSTD_DStreamOutSize())
    {
    }
    ~ArchiveStream() { ZSTD_freeDStream(m_stream); }
    ArchiveStream(const ArchiveStream &) = delete;
    ArchiveStream &operator=(const ArchiveStream &) = delete;

    // Takes bytes from the decompressed buffer and refills it as needed, so one field may straddle
    // two refills. On failure, refill has already set error.
    bool read(void *data, std::size_t size, std::string *error)
    {
        auto *p = static_cast<std::uint8_t *>(data);
        while (size > 0) {
            if (m_outAt == m_outSize && !refill(error))
                return false;
            const std::size_t take = std::min(size, m_outSize - m_outAt);
            std::memcpy(p, m_out.data() + m_outAt, take);
            m_outAt += take;
            p += take;
            size -= take;
        }
        return true;
    }

    template <typename T> bool readNumber(T &value, std::string *error)
    {
        std::uint8_t bytes[sizeof(T)];
        if (!read(bytes, sizeof bytes, error))
            return false;
        value = 0;
        for (int i = int(sizeof(T)) - 1; i >= 0; --i)
            value = T(value << 8 | bytes[i]);
        return true;
    }

    // The whole frame was read, nothing follows, and the digest is the expected one.
    bool finish(const Sha256::Digest &expected, std::uint64_t expectedSize, std::string *error)
    {
        // Checks four things: every decompressed byte was taken by read, zstd reported the frame
        // complete, every compressed byte was fetched, and every fetched byte was consumed.
        // m_frameLeft starts at 1, so a frame that zstd never reported finished fails here.
        if (m_outAt != m_outSize || m_frameLeft != 0 || m_left != 0 || m_inAt != m_inSize)
            return fail(error, "the runtime archive has data after its end");
        if (m_total != expectedSize)
            return fail(error, "the runtime archive has the wrong size");
        if (m_digest.finish() != expected)
            return fail(error, "the runtime archive does not match its digest");
        return true;
    }

private:
    bool refill(std::string *error)
    {
        while (true) {
            // Fetches compressed input only once the previous chunk is used up, at most one zstd
            // input block at a time and never more than m_left.
            if (m_inAt == m_inSize) {
                if (m_left == 0)
                    return fail(error, "the runtime archive ends early");
                const std::size_t want = std::size_t(std::min<std::uint64_t>(m_left, m_in.size()));
                const ssize_t got = pread(m_source, m_in.data(), want, off_t(m_offset));
                if (got <= 0)
                    return fail(error, systemError("reading the runtime"));
                m_offset += std::uint64_t(got);
                m_left -= std::uint64_t(got);
                m_inAt = 0;
                m_inSize = std::size_t(got);
            }
            ZSTD_inBuffer in{m_in.data(), m_inSize, m_inAt};
            ZSTD_outBuffer out{m_out.data(), m_out.size(), 0};
            m_frameLeft = ZSTD_decompressStream(m_stream, &out, &in);
            m_inAt = in.pos;
            if (ZSTD_isError(m_frameLeft))
                return fail(error, std::string("the runtime archive is damaged: ") +
                                       ZSTD_getErrorName(m_frameLeft));
            // A call can consume input without producing output, so the loop goes on until some
            // bytes come out or the input runs out.
            if (out.pos > 0) {
                m_outAt = 0;
                m_outSize = out.pos;
                m_total += out.pos;
                m_digest.add(m_out.data(), out.pos);
                return true;
            }
            if (m_frameLeft == 0 && m_inAt == m_inSize && m_left == 0)
                return fail(error, "the runtime archive ends early");
        }
    }

    int m_source;
    std::uint64_t m_offset;
    std::uint64_t m_left;
    ZSTD_DStream *m_stream;
    std::vector<std::uint8_t> m_in;
    std::vector<std::uint8_t> m_out;
    std::size_t m_inAt = 0, m_inSize = 0;
    std::size_t m_outAt = 0, m_outSize = 0;
    std::size_t m_frameLeft = 1;
    std::uint64_t m_total = 0;
    Sha256 m_digest;
};

bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        size -= std::size_t(done);
    }
    return true;
}

bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

// A missing path counts as removed. Anything that is not a folder, a symbolic link included, is
// unlinked, not followed. Failures inside are ignored, but rmdir then fails on the folder left
// non-empty, so the result still reports them.
bool removeTree(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0;
    if (DIR *dir = opendir(path.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                removeTree(path + "/" + name);
        }
        closedir(dir);
    }
    return rmdir(path.c_str()) == 0;
}

RuntimeInstaller::RuntimeInstaller(std::string cacheFolder, const BlobHeader &header)
    : m_cache(std::move(cacheFolder)), m_header(header), m_digest(Sha256::hex(header.digest)),
      m_folder(m_cache + "/runtime-" + m_digest.substr(0, 32))
{
}

bool RuntimeInstaller::verify(std::string *error) const
{
    if (!CacheFolder::isSafe(m_folder, error))
        return false;
    std::ifstream manifest(m_folder + "/" + manifestName());
    std::string line;
    // The folder name holds only 32 hex digits, but this line must carry the whole digest, so a
    // copy of a different runtime under the same name is rejected.
    if (!std::getline(manifest, line) || line != "velunar-runtime " + m_digest)
        return fail(error, m_folder + " has no manifest for this runtime");
    std::size_t entries = 0;
    while (std::getline(manifest, line)) {
        // "<kind> <size> <path>"
        std::istringstream fields(line);
        char kind = 0;
        std::uint64_t size = 0;
        fields >> kind >> size;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (!safeRelativePath(path))
            return fail(error, m_folder + ": damaged manifest");
        struct stat st;
        const std::string file = m_folder + "/" + path;
        if (lstat(file.c_str(), &st) != 0)
            return fail(error, file + " is missing");
        // Because of lstat, a symbolic link in place of a listed entry fails. Folders need only be
        // folders, while files must be regular and of the recorded size. Every entry must belong
        // to the user, with no group or other write bit.
        const bool matches =
            kind == 'd' ? S_ISDIR(st.st_mode)
                        : kind == 'f' && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) == size;
        if (!matches || st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))
            return fail(error, file + " differs from the manifest");
        ++entries;
    }
    if (entries == 0)
        return fail(error, m_folder + ": empty manifest");
    return true;
}

bool RuntimeInstaller::unpack(int source, std::uint64_t archiveOffset, const std::string &into,
                              std::string *error) const
{
    ArchiveStream archive(source, archiveOffset, m_header.compressedSize);
    // The manifest is built in memory and written only after the whole archive checks out, so a
    // folder left by an interrupted run has no manifest and fails verify.
    std::string manifest = "velunar-runtime " + m_digest + "\n";
    std::vector<std::uint8_t> buffer(1 << 20);
    while (true) {
        std::uint8_t kind = 0;
        std::uint16_t mode = 0, pathSize = 0;
        if (!archive.readNumber(kind, error))
            return false;
        if (EntryKind(kind) == EntryKind::End)
            break;
        std::string path;
        std::uint64_t size = 0;
        if (!archive.readNumber(mode, error) || !archive.readNumber(pathSize, error))
            return false;
        path.resize(pathSize);
        if (!archive.read(path.data(), pathSize, error) || !archive.readNumber(size, error))
            return false;
        // A newline would break the line-based manifest, and a name starting with the manifest's
        // name could put a file where the manifest goes.
        if (!safeRelativePath(path) || path.find('\n') != std::string::npos ||
            startsWith(path, manifestName()))
            return fail(error, "the runtime archive names an unsafe path");
        const std::string target = into + "/" + path;
        // Nothing in the runtime is writable by anyone but the user.
        const mode_t permissions = mode & 0755;
        if (EntryKind(kind) == EntryKind::Folder) {
            // mkdir creates no parents, so a folder must come earlier in the archive than its
            // contents. A folder entry with a non-zero size is refused.
            if (size != 0 || mkdir(target.c_str(), permissions | 0700) != 0)
                return fail(error, systemError(target));
            manifest += "d 0 " + path + "\n";
            continue;
        }
        if (EntryKind(kind) != EntryKind::File)
            return fail(error, "the runtime archive holds an unknown kind of entry");
        // O_EXCL with O_NOFOLLOW fails on any existing entry, a symbolic link included, so a
        // duplicate path in the archive is an error, not an overwrite.
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            permissions | 0600);
        if (fd < 0)
            return fail(error, systemError(target));
        for (std::uint64_t left = size; left > 0;) {
            const std::size_t take = std::size_t(std::min<std::uint64_t>(left, buffer.size()));
            if (!archive.read(buffer.data(), take, error) || !writeAll(fd, buffer.data(), take)) {
                close(fd);
                // A failed archive read has already filled error. When error is still empty, the
                // write failed and errno describes it.
                return error && !error->empty() ? false : fail(error, systemError(target));
            }
            left -= take;
        }
        if (close(fd) != 0)
            return fail(error, systemError(target));
        manifest += "f " + std::to_string(size) + " " + path + "\n";
    }
    if (!archive.finish(m_header.digest, m_header.archiveSize, error))
        return false;
    const std::string manifestPath = into + "/" + manifestName();
    // fsync runs before close so that the manifest, the mark of a complete copy, is on disk before
    // install renames the folder into place.
    const int fd = open(manifestPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 ||
        !writeAll(fd, reinterpret_cast<const std::uint8_t *>(manifest.data()), manifest.size()) ||
        fsync(fd) != 0 || close(fd) != 0)
        return fail(error, systemError(manifestPath));
    return true;
}

bool RuntimeInstaller::install(int source, std::uint64_t archiveOffset, std::string *error)
{
    std::string why;
    if (verify(&why))
        return true;
    struct stat st;
    // The copy is renamed aside before removal, so the runtime's name is free at once even if
    // removing the tree fails partway.
    if (lstat(m_folder.c_str(), &st) == 0) {
        // A damaged or incomplete copy: set it aside and unpack afresh.
        const std::string aside =
            m_cache + "/.trash-" + std::to_string(getpid()) + "-" + m_digest.substr(0, 16);
        if (rename(m_folder.c_str(), aside.c_str()) != 0)
            return fail(error, systemError(m_folder) + " (" + why + ")");
        removeTree(aside);
    }
    // Making the temporary folder inside the cache folder itself keeps the tree in the same
    // directory, so the later rename moves it in one step.
    std::string temp = m_cache + "/.runtime-" + m_digest.substr(0, 32) + ".XXXXXX";
    if (!mkdtemp(temp.data()))
        return fail(error, systemError(m_cache));
    if (!unpack(source, archiveOffset, temp, error)) {
        removeTree(temp);
        return false;
    }
    // rename will not replace a non-empty folder and reports EEXIST or ENOTEMPTY. In that case
    // another process already put a copy in place, and the final verify judges that copy.
    if (rename(temp.c_str(), m_folder.c_str()) != 0) {
        // Another launcher finished first: use its copy.
        const int cause = errno;
        removeTree(temp);
        if (cause != EEXIST && cause != ENOTEMPTY)
            return fail(error, systemError(m_folder));
    }
    return verify(error);
}

bool RuntimeInstaller::lockForUse(std::string *error)
{
    // No O_CLOEXEC: the lock goes on with the player this process becomes.
    const int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0 || flock(fd, LOCK_SH) != 0)
        return fail(error, systemError(m_folder));
    // Touching the folder's times marks it as just used, since pruneOthers measures age from its
    // mtime.
    futimens(fd, nullptr);
    return true;
}

void RuntimeInstaller::pruneOthers(int days) const
{
    DIR *dir = opendir(m_cache.c_str());
    if (!dir)
        return;
    const std::time_t now = std::time(nullptr);
    const std::string ours = m_folder.substr(m_cache.size() + 1);
    std::vector<std::string> doomed;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const bool runtime = startsWith(name, "runtime-");
        const bool leftover = startsWith(name, ".runtime-") || startsWith(name, ".trash-");
        if (name == ours || (!runtime && !leftover))
            continue;
        const std::string path = m_cache + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
            continue;
        // Unpacking runs are short: a day-old temporary folder belongs to one that died.
        const double age = std::difftime(now, st.st_mtime) / 86400.0;
        // Runtimes are removed after `days` days unused, leftovers after one day. With days = 30,
        // a runtime last touched 31 days ago is removed and one touched 29 days ago is kept.
        if (age < (runtime ? double(days) : 1.0))
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The non-blocking exclusive lock fails while any player holds the shared lock from
        // lockForUse, so a runtime in use is skipped.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const std::string aside = m_cache + "/.trash-" + std::to_string(getpid()) + "-" + name;
            // Trash folders are removed where they are. Any other folder is first renamed to a
            // trash name, so its runtime name disappears at once.
            if (name.rfind(".trash-", 0) == 0 || rename(path.c_str(), aside.c_str()) == 0)
                doomed.push_back(name.rfind(".trash-", 0) == 0 ? path : aside);
        }
        close(fd);
    }
    closedir(dir);
    for (const std::string &path : doomed)
        removeTree(path);
}

} // namespace velunar::runtime
