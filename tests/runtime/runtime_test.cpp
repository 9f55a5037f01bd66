// The carried runtime: packing, unpacking into the cache, the checks before use, the cache
// folder's safety, and what the player gives the programs it starts.

#include "cachefolder.h"
#include "runtimeformat.h"
#include "runtimeinstaller.h"
#include "runtimepacker.h"

#include "platform/carriedruntime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zstd.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

using namespace velunar::runtime;

namespace {

// The parent folders are made first, so callers can name a path deep in a new tree; the result is
// false if the file cannot be opened or is written short.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts to UTF-8 for the std::string interfaces under test.
std::string str(const QString &text)
{
    return text.toStdString();
}

// A small runtime: two folders, an empty file, a program file and a larger one.
QString makeStage(const QTemporaryDir &dir)
{
    // The files are laid out under "stage" so that the folder packs as one tree; the program file
    // is given owner execute so the install can be checked for it.
    const QString stage = dir.filePath(QStringLiteral("stage"));
    writeFile(stage + QStringLiteral("/bin/lessonview"), QByteArray("player program"));
    QFile::setPermissions(stage + QStringLiteral("/bin/lessonview"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(stage + QStringLiteral("/lib/empty.so"), QByteArray());
    QByteArray big;
    // A 300000-byte file of varied bytes: the value pattern repeats every 251 bytes (i=1 gives 7,
    // i=251 gives 0), so the data spans many compression blocks.
    for (int i = 0; i < 300000; ++i)
        big.append(char((i % 251) * 7 % 256));
    writeFile(stage + QStringLiteral("/lib/sub/big.so"), big);
    return stage;
}

// The runtime as it lies in a program file: some launcher bytes, then the blob.
struct Program {
    QString path;
    // Read back from the blob's first kHeaderSize bytes; the installer is built from it.
    BlobHeader header;
    // Where the compressed data begins in the program file.
    std::uint64_t archiveOffset = 0;
};

Program writeProgram(const QString &path, const std::vector<std::uint8_t> &blob)
{
    // 1000 filler bytes stand before the blob, so the installer must seek to an offset rather than
    // read from the start.
    const QByteArray launcher(1000, 'L');
    writeFile(path, launcher + QByteArray(reinterpret_cast<const char *>(blob.data()),
                                          qsizetype(blob.size())));
    Program p;
    p.path = path;
    p.header = *readHeader(blob.data());
    // With 1000 launcher bytes the archive starts at 1000 + kHeaderSize, right after the header.
    p.archiveOffset = std::uint64_t(launcher.size()) + kHeaderSize;
    return p;
}

bool installFrom(const Program &program, RuntimeInstaller &installer, std::string *error)
{
    // The installer reads from an open descriptor at the given offset; the descriptor is closed
    // here after install returns.
    const int fd = open(program.path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    const bool ok = installer.install(fd, program.archiveOffset, error);
    close(fd);
    return ok;
}

// Hidden entries are included so that dot-named leftover folders are seen, and sorting by name
// makes the lists comparable.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// A blob holding the given archive bytes, compressed, with its true digest.
std::vector<std::uint8_t> blobOf(const std::vector<std::uint8_t> &archive)
{
    // ZSTD_compressBound gives a buffer large enough for the worst case; level 3 matches the
    // packer calls.
    std::vector<std::uint8_t> compressed(ZSTD_compressBound(archive.size()));
    const std::size_t size =
        ZSTD_compress(compressed.data(), compressed.size(), archive.data(), archive.size(), 3);
    BlobHeader header;
    // The digest is taken over the uncompressed archive, and the header records both its size and
    // the compressed size.
    Sha256 digest;
    digest.add(archive.data(), archive.size());
    header.digest = digest.finish();
    header.archiveSize = archive.size();
    header.compressedSize = size;
    // The blob is the header in its first kHeaderSize bytes, then the compressed archive.
    std::vector<std::uint8_t> blob(kHeaderSize);
    writeHeader(header, blob.data());
    blob.insert(blob.end(), compressed.begin(), compressed.begin() + std::ptrdiff_t(size));
    return blob;
}

std::vector<std::uint8_t> archiveWithFile(const std::string &path)
{
    std::vector<std::uint8_t> a;
    // Writes v in little-endian order over the given number of bytes, so mode 0644 (420, 0x01A4)
    // becomes A4 01.
    auto put = [&a](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            a.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(2, 1);    // file
    put(0644, 2); // mode
    // The path length takes two bytes, then the path itself; the eight-byte value after it is the
    // data size, 3 for "bad".
    put(path.size(), 2);
    a.insert(a.end(), path.begin(), path.end());
    put(3, 8);
    a.insert(a.end(), {'b', 'a', 'd'});
    put(0, 1); // end
    return a;
}

} // namespace

TEST(Sha256, KnownDigests)
{
    const struct {
        std::string input;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Each input is hashed once whole and once in 61-byte pieces; for the million-byte input that
    // is 16394 pieces, the last 27 bytes long, and for the empty input no add call at all.
    for (const auto &c : cases) {
        Sha256 whole;
        whole.add(c.input.data(), c.input.size());
        EXPECT_EQ(Sha256::hex(whole.finish()), c.digest);
        // The same in uneven pieces.
        Sha256 pieces;
        for (std::size_t at = 0; at < c.input.size(); at += 61)
            pieces.add(c.input.data() + at, std::min<std::size_t>(61, c.input.size() - at));
        EXPECT_EQ(Sha256::hex(pieces.finish()), c.digest);
    }
}

TEST(RuntimeFormat, HighestVersionOfALibrary)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("libc.so.6"));
    // The explicit length of 97 keeps the embedded NUL bytes, which would otherwise end the
    // literal at "x".
    writeFile(file, QByteArray("x\0GLIBC_2.2.5\0GLIBC_2.17\0GLIBC_2.36\0GLIBC_2.3.4\0GLIBC_PRIVATE"
                               "\0GLIBC_2.99x\0GLIBCXX_3.4.30\0GLIBCXX_3.4.9\0",
                               97));
    // 36 is the largest number after the prefix; "GLIBC_2.99x" is not counted, because a name with
    // text after its digits does not match.
    EXPECT_EQ(highestVersion(str(file), "GLIBC_2."), 36u);
    // 30 beats 9, so the numbers are compared as numbers, not as text.
    EXPECT_EQ(highestVersion(str(file), "GLIBCXX_3.4."), 30u);
    // A file that does not exist gives 0.
    EXPECT_EQ(highestVersion(str(dir.filePath(QStringLiteral("none"))), "GLIBC_2."), 0u);
}

TEST(RuntimeFormat, SafePaths)
{
    for (const char *good : {"bin/lessonview", "a", "lib/sub/x.so.1"})
        EXPECT_TRUE(safeRelativePath(good)) << good;
    // Refused: empty, absolute, any ".." or "." part, empty parts from a doubled or trailing
    // slash.
    for (const char *bad : {"", "/etc/passwd", "../x", "a/../b", "a//b", "a/", "./a", "a/."})
        EXPECT_FALSE(safeRelativePath(bad)) << bad;
}

TEST(RuntimeInstaller, UnpacksOnceChecksAndMendsADamagedCopy)
{
    QTemporaryDir dir;
    const QString stage = makeStage(dir);
    std::vector<std::uint8_t> blob;
    std::string error;
    ASSERT_TRUE(RuntimePacker::pack(str(stage), 3, &blob, &error)) << error;
    const Program program = writeProgram(dir.filePath(QStringLiteral("program")), blob);

    // The same folder packs to the same bytes (the digest names the cache folder).
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(RuntimePacker::pack(str(stage), 3, &again, &error));
    // Packing is deterministic, so one runtime always gives one digest and so one cache folder
    // name.
    EXPECT_EQ(blob, again);

    const QString cache = dir.filePath(QStringLiteral("cache"));
    QDir().mkpath(cache);
    RuntimeInstaller installer(str(cache), program.header);
    ASSERT_TRUE(installFrom(program, installer, &error)) << error;
    const QString runtime = QString::fromStdString(installer.folder());
    // The folder name is "runtime-" followed by the first 32 hex digits of the archive digest.
    EXPECT_EQ(QFileInfo(runtime).fileName(),
              QStringLiteral("runtime-") +
                  QString::fromStdString(Sha256::hex(program.header.digest)).left(32));
    // After a good install the cache holds only the runtime folder, with no temporary folder left
    // over.
    EXPECT_EQ(entries(cache), QStringList{QFileInfo(runtime).fileName()});
    for (const char *file : {"/bin/lessonview", "/lib/empty.so", "/lib/sub/big.so"})
        EXPECT_EQ(readFile(runtime + QLatin1String(file)), readFile(stage + QLatin1String(file)))
            << file;
    EXPECT_TRUE(QFileInfo(runtime + QStringLiteral("/bin/lessonview")).isExecutable());
    struct stat st;
    ASSERT_EQ(lstat(runtime.toLocal8Bit().constData(), &st), 0);
    // The runtime folder itself is made private to the user, mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A later start uses the copy as it is.
    const QString marker = runtime + QStringLiteral("/lib/empty.so");
    const QDateTime before = QFileInfo(marker).lastModified();
    ASSERT_TRUE(installFrom(program, installer, &error)) << error;
    // The unchanged time shows that the second install reused the verified copy rather than
    // unpacking it again.
    EXPECT_EQ(QFileInfo(marker).lastModified(), before);

    // A file gone or of another size: the copy fails its check and is unpacked afresh.
    for (const char *damage : {"remove", "truncate", "manifest"}) {
        SCOPED_TRACE(damage);
        const QString big = runtime + QStringLiteral("/lib/sub/big.so");
        if (std::string(damage) == "remove")
            QFile::remove(big);
        else if (std::string(damage) == "truncate")
            QFile(big).resize(10);
        else
            writeFile(runtime + QStringLiteral("/.manifest"), "velunar-runtime 00\n");
        // verify catches each kind of damage on its own; the next install then unpacks again into
        // the same single folder.
        EXPECT_FALSE(installer.verify(&error));
        ASSERT_TRUE(installFrom(program, installer, &error)) << error;
        EXPECT_EQ(readFile(big), readFile(stage + QStringLiteral("/lib/sub/big.so")));
        EXPECT_EQ(entries(cache), QStringList{QFileInfo(runtime).fileName()});
    }
}

TEST(RuntimeInstaller, RefusesADamagedOrUnsafeArchiveAndLeavesNothing)
{
    QTemporaryDir dir;
    std::vector<std::uint8_t> good;
    std::string error;
    ASSERT_TRUE(RuntimePacker::pack(str(makeStage(dir)), 3, &good, &error)) << error;

    struct Case {
        const char *name;
        std::vector<std::uint8_t> blob;
    };
    std::vector<Case> cases;
    std::vector<std::uint8_t> flipped = good;
    // Index (kHeaderSize + size) / 2 lies midway through the compressed data, after the header, so
    // the change hits data rather than header fields.
    flipped[kHeaderSize + flipped.size() / 2 - kHeaderSize / 2] ^= 0x40;
    cases.push_back({"damaged compressed data", flipped});
    std::vector<std::uint8_t> wrongDigest = good;
    // One bit changed at a fixed header byte; the install must still be refused.
    wrongDigest[40] ^= 1;
    cases.push_back({"digest of another archive", wrongDigest});
    std::vector<std::uint8_t> cut = good;
    cut.resize(cut.size() - 100);
    {
        // The header still claims the full size: the archive ends early.
        cases.push_back({"cut short", cut});
    }
    // Hand-built archives with paths that leave the runtime folder or name its own manifest; each
    // must be rejected before anything is written.
    for (const char *path : {"../outside", "/tmp/absolute", "a/../../b", ".manifest"})
        cases.push_back({path, blobOf(archiveWithFile(path))});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir place;
        // The cache is nested one level down, so the test can also check that nothing appears
        // beside it.
        const QString cache = place.filePath(QStringLiteral("cache/velunar"));
        QDir().mkpath(cache);
        const Program program = writeProgram(place.filePath(QStringLiteral("program")), c.blob);
        RuntimeInstaller installer(str(cache), program.header);
        error.clear();
        EXPECT_FALSE(installFrom(program, installer, &error));
        EXPECT_FALSE(error.empty());
        // A failed install leaves the cache folder empty, including any hidden temporary folder.
        EXPECT_TRUE(entries(cache).isEmpty()) << entries(cache).join(' ').toStdString();
        EXPECT_EQ(entries(place.filePath(QStringLiteral("cache"))),
                  QStringList{QStringLiteral("velunar")});
        EXPECT_FALSE(QFileInfo::exists(place.filePath(QStringLiteral("outside"))));
    }
}

TEST(RuntimeInstaller, PrunesOnlyOldRuntimesNoPlayerHolds)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const auto makeOld = [&](const QString &name, int daysAgo) {
        const QString path = cache + u'/' + name;
        writeFile(path + QStringLiteral("/bin/lessonview"), "x");
        // The times are set after the file is written, because writing inside a folder updates the
        // folder's own modification time.
        const std::time_t then = std::time(nullptr) - std::time_t(daysAgo) * 86400;
        const struct timespec times[2] = {{then, 0}, {then, 0}};
        utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0);
        return path;
    };
    makeOld(QStringLiteral("runtime-old"), 40);
    const QString held = makeOld(QStringLiteral("runtime-held"), 40);
    makeOld(QStringLiteral("runtime-recent"), 3);
    // Though only two days old, this unfinished unpacking folder is expected to be pruned.
    makeOld(QStringLiteral(".runtime-abc.XXXXXX"), 2); // an unpacking run that died
    makeOld(QStringLiteral("lessonview-123456"), 40);  // not ours to touch
    const int lock = open(held.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    // A shared lock on the folder marks it as held by a running player; prune must skip it even
    // though it is 40 days old.
    ASSERT_EQ(flock(lock, LOCK_SH), 0);

    BlobHeader header;
    // A default header gives the installer a folder name that matches none of the folders made
    // here.
    RuntimeInstaller installer(str(cache), header);
    installer.pruneOthers(30);
    // The lock is released only after pruning, so "runtime-held" is still held when pruneOthers
    // checks it.
    close(lock);
    // Kept: the held folder, the 3-day-old one and the folder whose name is not a runtime's; the
    // 40-day-old runtime and the leftover folder are gone.
    EXPECT_EQ(entries(cache),
              (QStringList{QStringLiteral("lessonview-123456"), QStringLiteral("runtime-held"),
                           QStringLiteral("runtime-recent")}));
}

TEST(CacheFolder, OnlyFoldersNoOtherUserCanChange)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    std::string error;

    // Made with mode 0700; a folder of the user's own with loose permissions is tightened.
    const QString made = base + QStringLiteral("/a/b/velunar");
    ASSERT_TRUE(CacheFolder::makeSafe(str(made), &error)) << error;
    struct stat st;
    ASSERT_EQ(stat(made.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Opening the folder to 0777 makes it unsafe, and makeSafe then succeeds by tightening a
    // folder the user owns.
    chmod(made.toLocal8Bit().constData(), 0777);
    EXPECT_FALSE(CacheFolder::isSafe(str(made), &error));
    EXPECT_TRUE(CacheFolder::makeSafe(str(made), &error)) << error;

    // A folder above that others may write to (not sticky) makes everything below unsafe; a
    // sticky one, as /tmp, does not.
    const QString open = base + QStringLiteral("/open");
    QDir().mkpath(open + QStringLiteral("/velunar"));
    chmod((open + QStringLiteral("/velunar")).toLocal8Bit().constData(), 0700);
    chmod(open.toLocal8Bit().constData(), 0777);
    EXPECT_FALSE(CacheFolder::isSafe(str(open + QStringLiteral("/velunar")), &error));
    EXPECT_NE(error.find("writable by other users"), std::string::npos) << error;
    chmod(open.toLocal8Bit().constData(), 01777);
    EXPECT_TRUE(CacheFolder::isSafe(str(open + QStringLiteral("/velunar")), &error)) << error;
    // The parent is made non-sticky again, so that the cache path set below lies under an unsafe
    // folder.
    chmod(open.toLocal8Bit().constData(), 0777);

    // A symbolic link is never taken for the folder.
    QFile::link(made, base + QStringLiteral("/link"));
    EXPECT_FALSE(CacheFolder::isSafe(str(base + QStringLiteral("/link")), &error));

    // The cache folder under an unsafe one gives way to the private temporary folder.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("XDG_CACHE_HOME", (open + QStringLiteral("/cache")).toLocal8Bit());
    const QString tmp = base + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", tmp.toLocal8Bit());
    // The unsafe cache location is passed over for TMPDIR/velunar-<uid>.
    EXPECT_EQ(QString::fromStdString(CacheFolder::locate(&error)),
              tmp + QStringLiteral("/velunar-%1").arg(getuid()));
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/home/.cache")).toLocal8Bit());
    EXPECT_EQ(QString::fromStdString(CacheFolder::locate(&error)),
              base + QStringLiteral("/home/.cache/velunar"));
    qputenv("XDG_CACHE_HOME", oldCache);
    qputenv("TMPDIR", oldTmp);
    chmod(open.toLocal8Bit().constData(), 0700);
}

TEST(CarriedRuntime, ProgramsThePlayerStartsGetTheUsersEnvironment)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QStringLiteral("/home/pupil"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral("/rt/fonts/fonts.conf"));
    env.insert(QStringLiteral("VELUNAR_RUNTIME_SAVED_FONTCONFIG_FILE"), QStringLiteral("/mine"));
    env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), QStringLiteral("/rt/gstreamer-1.0"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/share:/rt/share"));
    env.insert(QStringLiteral("VELUNAR_RUNTIME_SAVED_XDG_DATA_DIRS"), QStringLiteral("/usr/share"));
    env.insert(QStringLiteral("VELUNAR_PROGRAM_FILE"), QStringLiteral("/media/课件"));
    env.insert(QStringLiteral("VELUNAR_RUNTIME_VARS"),
               QStringLiteral("VELUNAR_PROGRAM_FILE FONTCONFIG_FILE GST_PLUGIN_PATH_1_0 "
                              "XDG_DATA_DIRS"));
    // Each variable named in VELUNAR_RUNTIME_VARS is removed or set back to its
    // VELUNAR_RUNTIME_SAVED_ copy; the list and the saved copies are dropped too, and HOME is
    // kept.
    const QProcessEnvironment child = velunar::platform::CarriedRuntime::childEnvironment(env);
    QStringList keys = child.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("FONTCONFIG_FILE"), QStringLiteral("HOME"),
                                 QStringLiteral("XDG_DATA_DIRS")}));
    EXPECT_EQ(child.value(QStringLiteral("FONTCONFIG_FILE")), QStringLiteral("/mine"));
    // GST_PLUGIN_PATH_1_0 had no saved copy, so it is gone rather than set back.
    EXPECT_EQ(child.value(QStringLiteral("XDG_DATA_DIRS")), QStringLiteral("/usr/share"));

    // Outside a carried runtime nothing changes.
    QProcessEnvironment plain;
    plain.insert(QStringLiteral("FONTCONFIG_FILE"), QStringLiteral("/mine"));
    // Without VELUNAR_RUNTIME_VARS the environment is returned unchanged, even though it sets
    // FONTCONFIG_FILE.
    EXPECT_EQ(velunar::platform::CarriedRuntime::childEnvironment(plain), plain);
}
