#pragma once

#include <string>

namespace velunar::runtime {

// The folder that holds the unpacked runtimes of one user: $XDG_CACHE_HOME/velunar (by default
// ~/.cache/velunar), or, when that cannot be made safe, the private temporary folder
// velunar-<uid> under $TMPDIR or /tmp.
//
// A folder is safe when it is a real folder (not a symbolic link), owned by the user, with no
// write permission for anyone else, and every folder above it is owned by the user or root and
// writable by nobody else unless it is sticky (as /tmp is). So no other user can put, change or
// swap a file the launcher runs.
class CacheFolder {
public:
    // Finds or makes the folder; empty when none is safe (error says why).
    static std::string locate(std::string *error);

    // Makes `path` (and missing folders above it, mode 0700) and checks it is safe; a folder of
    // the user's own with loose permissions is tightened to 0700.
    static bool makeSafe(const std::string &path, std::string *error);
    // Whether `path` is a safe folder as it is now.
    static bool isSafe(const std::string &path, std::string *error);
};

} // namespace velunar::runtime
