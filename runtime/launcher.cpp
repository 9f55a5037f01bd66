// The launcher at the front of the courseware player program: a small static program that
// carries the player's runtime (the player, Qt, GStreamer, codecs, a CJK font and, for older
// systems, the C library) compressed right after its own ELF image. It unpacks the runtime
// once into the user's cache (see RuntimeInstaller), then becomes the player through the
// dynamic loader with the runtime's libraries first, so the courseware runs on a desktop that
// has none of them. The player is told the path of the file that was started, since it reads
// its configuration from there and not from its unpacked copy.

#include "cachefolder.h"
#include "runtimeformat.h"
#include "runtimeinstaller.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velunar::runtime;

namespace {

// How long a runtime no courseware has used stays in the cache.
constexpr int kKeepUnusedDays = 30;
// How far past the end of the launcher's ELF image the runtime header may start (alignment).
constexpr std::uint64_t kHeaderSearch = 4096;

[[noreturn]] void die(const std::string &text)
{
    std::fprintf(stderr, "lessonview: %s\n", text.c_str());
    std::exit(127);
}

bool readAt(int fd, void *data, std::size_t size, std::uint64_t offset)
{
    return pread(fd, data, size, off_t(offset)) == ssize_t(size);
}

// Where the launcher's own ELF image ends in its file: after its section header table or its
// last segment, whichever is further.
std::uint64_t elfImageEnd(int fd)
{
    Elf64_Ehdr eh;
    if (!readAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64)
        die("the program file is not a 64-bit ELF program");
    std::uint64_t end = eh.e_shoff + std::uint64_t(eh.e_shnum) * eh.e_shentsize;
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        if (!readAt(fd, &ph, sizeof ph, eh.e_phoff + std::uint64_t(i) * eh.e_phentsize))
            die("the program file is damaged");
        end = std::max<std::uint64_t>(end, ph.p_offset + ph.p_filesz);
    }
    return end;
}

BlobHeader findRuntime(int fd, std::uint64_t *archiveOffset)
{
    const std::uint64_t start = elfImageEnd(fd);
    std::vector<std::uint8_t> window(kHeaderSearch + kHeaderSize);
    const ssize_t got = pread(fd, window.data(), window.size(), off_t(start));
    for (ssize_t at = 0; at + ssize_t(kHeaderSize) <= got; ++at) {
        if (std::memcmp(window.data() + at, kMagic, sizeof kMagic) != 0)
            continue;
        if (const std::optional<BlobHeader> header = readHeader(window.data() + at)) {
            *archiveOffset = start + std::uint64_t(at) + kHeaderSize;
            return *header;
        }
    }
    die("this program carries no player runtime");
}

std::string firstExisting(std::initializer_list<const char *> paths)
{
    for (const char *path : paths) {
        if (access(path, R_OK) == 0)
            return path;
    }
    return {};
}

// The system's C library, and its loader at the path every x86-64 program names.
constexpr const char *kSystemLoader = "/lib64/ld-linux-x86-64.so.2";

std::uint32_t systemGlibcMinor()
{
    const std::string libc =
        firstExisting({"/lib/x86_64-linux-gnu/libc.so.6", "/usr/lib/x86_64-linux-gnu/libc.so.6",
                       "/lib64/libc.so.6", "/usr/lib64/libc.so.6", "/usr/lib/libc.so.6"});
    return libc.empty() ? 0 : highestVersion(libc, "GLIBC_2.");
}

std::uint32_t systemGlibcxxPatch()
{
    const std::string cxx = firstExisting(
        {"/lib/x86_64-linux-gnu/libstdc++.so.6", "/usr/lib/x86_64-linux-gnu/libstdc++.so.6",
         "/lib64/libstdc++.so.6", "/usr/lib64/libstdc++.so.6", "/usr/lib/libstdc++.so.6"});
    return cxx.empty() ? 0 : highestVersion(cxx, "GLIBCXX_3.4.");
}

// Sets a variable for the player and notes what it was, so the player can give the programs it
// starts (a document viewer, say) the environment the user had.
class PlayerEnvironment {
public:
    void set(const char *name, const std::string &value)
    {
        if (const char *old = std::getenv(name))
            setenv(("VELUNAR_RUNTIME_SAVED_" + std::string(name)).c_str(), old, 1);
        setenv(name, value.c_str(), 1);
        m_names += (m_names.empty() ? "" : " ") + std::string(name);
    }
    void publish() { setenv("VELUNAR_RUNTIME_VARS", m_names.c_str(), 1); }

private:
    std::string m_names;
};

std::string selfPath()
{
    char path[PATH_MAX];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    if (size <= 0)
        die("cannot find the program's own file (/proc is not mounted?)");
    path[size] = '\0';
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string self = selfPath();
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die("cannot read " + self + ": " + std::strerror(errno));
    std::uint64_t archiveOffset = 0;
    const BlobHeader header = findRuntime(fd, &archiveOffset);

    std::string error;
    const std::string cache = CacheFolder::locate(&error);
    if (cache.empty())
        die(error);
    RuntimeInstaller installer(cache, header);
    // A runtime removed between its check and the lock (pruned by another launcher) is
    // unpacked again.
    bool ready = false;
    for (int attempt = 0; attempt < 2 && !ready; ++attempt)
        ready = installer.install(fd, archiveOffset, &error) && installer.lockForUse(&error);
    if (!ready)
        die("cannot prepare the player runtime: " + error);
    close(fd);
    const char *keep = std::getenv("VELUNAR_RUNTIME_KEEP_DAYS");
    installer.pruneOthers(keep && *keep ? std::atoi(keep) : kKeepUnusedDays);

    const std::string runtime = installer.folder();
    // The carried C library and loader only where the system's are older (or forced, for tests:
    // VELUNAR_RUNTIME_GLIBC=carried|system); libstdc++ likewise.
    const char *force = std::getenv("VELUNAR_RUNTIME_GLIBC");
    const bool carriedGlibc = force && *force ? std::strcmp(force, "carried") == 0
                                              : systemGlibcMinor() < header.glibcMinor ||
                                                    access(kSystemLoader, X_OK) != 0;
    const bool carriedCxx = carriedGlibc || systemGlibcxxPatch() < header.glibcxxPatch;
    std::string libraryPath = runtime + "/lib";
    if (carriedCxx)
        libraryPath += ":" + runtime + "/cxx";
    if (carriedGlibc)
        libraryPath += ":" + runtime + "/glibc";
    const std::string loader =
        carriedGlibc ? runtime + "/glibc/ld-linux-x86-64.so.2" : kSystemLoader;

    PlayerEnvironment env;
    env.set("VELUNAR_PROGRAM_FILE", self);
    env.set("VELUNAR_RUNTIME_DIR", runtime);
    env.set("GST_PLUGIN_SYSTEM_PATH_1_0", runtime + "/gstreamer-1.0");
    env.set("GST_PLUGIN_PATH_1_0", runtime + "/gstreamer-1.0");
    env.set("GST_REGISTRY_1_0", runtime + "/gstreamer-registry.bin");
    // Plugins are scanned in the player itself: the scanner program is not carried.
    env.set("GST_REGISTRY_FORK", "no");
    env.set("FONTCONFIG_FILE", runtime + "/fonts/fonts.conf");
    env.set("GIO_MODULE_DIR", runtime + "/gio-modules");
    // The carried MIDI soundfont is found last, after any of the system's.
    const char *dataDirs = std::getenv("XDG_DATA_DIRS");
    env.set("XDG_DATA_DIRS",
            std::string(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share") + ":" +
                runtime + "/share");
    if (carriedGlibc)
        env.set("GCONV_PATH", runtime + "/glibc/gconv");
    env.publish();

    const std::string player = runtime + "/bin/lessonview";
    std::vector<char *> args;
    args.push_back(const_cast<char *>(loader.c_str()));
    args.push_back(const_cast<char *>("--library-path"));
    args.push_back(const_cast<char *>(libraryPath.c_str()));
    args.push_back(const_cast<char *>(player.c_str()));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(loader.c_str(), args.data());
    die("cannot start " + player + " through " + loader + ": " + std::strerror(errno));
}
