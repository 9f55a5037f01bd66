/*
 * Finds a per-user cache folder and checks it before use. locate tries the XDG or home cache first
 * and a folder under the temporary directory second, passing each to makeSafe. makeSafe creates
 * any missing folders, tightens the last one and then runs isSafe. isSafe checks the folder itself
 * with lstat and leaves its ancestors to trustedAncestors, which walks the resolved path up to the
 * root.
 */
#include "cachefolder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

// Only an absolute value counts. Trailing slashes are dropped but a lone "/" is kept, so
// "/home/u/.cache//" gives "/home/u/.cache", and an unset or relative variable gives an empty
// string.
std::string absoluteEnv(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    std::string text = value;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Every folder above `path` (resolved) may be changed only by the user or root.
bool trustedAncestors(const std::string &path, std::string *error)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return fail(error, path + ": " + std::strerror(errno));
    std::string folder = resolved;
    const uid_t uid = getuid();
    // Walks up one name at a time. For "/home/u/.cache/velunar" it checks "/home/u/.cache", then
    // "/home/u", then "/home", and finally "/", because rfind then finds the leading slash and the
    // empty result is replaced by "/", which ends the loop.
    while (folder.size() > 1) {
        folder = folder.substr(0, folder.rfind('/'));
        if (folder.empty())
            folder = "/";
        struct stat st;
        if (stat(folder.c_str(), &st) != 0)
            return fail(error, folder + ": " + std::strerror(errno));
        if (st.st_uid != 0 && st.st_uid != uid)
            return fail(error, folder + " belongs to another user");
        // A folder that the group or others can write still passes if it has the sticky bit, since
        // others then cannot rename or remove entries they do not own.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return fail(error, folder + " is writable by other users");
    }
    return true;
}

bool makeFolders(const std::string &path)
{
    // Starting at 1 skips the leading slash, so the first mkdir is of "/home" and not of an empty
    // path. An existing entry of any kind is accepted here and left for isSafe to judge.
    std::size_t at = 1;
    while (true) {
        const std::size_t slash = path.find('/', at);
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
        at = slash + 1;
    }
}

} // namespace

bool CacheFolder::isSafe(const std::string &path, std::string *error)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return fail(error, path + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return fail(error, path + " is not a folder");
    if (st.st_uid != getuid())
        return fail(error, path + " belongs to another user");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return fail(error, path + " is writable by other users");
    return trustedAncestors(path, error);
}

bool CacheFolder::makeSafe(const std::string &path, std::string *error)
{
    if (!makeFolders(path))
        return fail(error, path + ": " + std::strerror(errno));
    struct stat st;
    // Only a folder the user owns is tightened, and all group and other bits are cleared, not just
    // the write bits that isSafe rejects.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 077))
        chmod(path.c_str(), 0700);
    return isSafe(path, error);
}

std::string CacheFolder::locate(std::string *error)
{
    std::string cacheHome = absoluteEnv("XDG_CACHE_HOME");
    if (cacheHome.empty()) {
        const std::string home = absoluteEnv("HOME");
        if (!home.empty())
            cacheHome = home + "/.cache";
    }
    std::string why;
    if (!cacheHome.empty()) {
        const std::string folder = cacheHome + "/velunar";
        if (makeSafe(folder, &why))
            return folder;
    }
    // The private temporary folder the programs use for their runs.
    std::string temp = absoluteEnv("TMPDIR");
    struct stat st;
    if (temp.empty() || stat(temp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        temp = "/tmp";
    const std::string folder = temp + "/velunar-" + std::to_string(getuid());
    std::string tempWhy;
    if (makeSafe(folder, &tempWhy))
        return folder;
    fail(error, "no safe cache folder: " + (why.empty() ? std::string("no home folder") : why) +
                    "; " + tempWhy);
    return {};
}

} // namespace velunar::runtime
