#pragma once

#include "runtimeformat.h"

#include <string>

namespace velunar::runtime {

// Puts the carried runtime into the cache folder, once per runtime, and checks it before use.
//
// The runtime lives in <cache>/runtime-<digest>. It is unpacked into a fresh temporary folder
// beside it (mode 0700), its digest checked, its manifest written, and only then renamed to its
// name, so a half-unpacked runtime is never used and two launchers starting at once agree on
// one copy. Before each use the folder's manifest must name the expected digest and every file
// must be there with its size; a runtime that fails this is removed and unpacked again.
//
// A running player holds a shared lock on its runtime folder (the descriptor stays open across
// exec), so runtimes unused for a while can be removed without pulling one from under a player.
class RuntimeInstaller {
public:
    RuntimeInstaller(std::string cacheFolder, const BlobHeader &header);

    std::string folder() const { return m_folder; }

    // The runtime folder, ready for use: checked, or unpacked from `source` (a descriptor of the
    // program file, the compressed archive at `archiveOffset`). false: error says why.
    bool install(int source, std::uint64_t archiveOffset, std::string *error);
    // Takes the shared lock for the life of the process and its exec'd successor; marks the
    // runtime as used now.
    bool lockForUse(std::string *error);
    // Removes the other runtimes of the cache folder that have not been used for `days` days and
    // that no player holds, and temporary folders of unpacking runs that died.
    void pruneOthers(int days) const;

    // Whether the runtime folder matches its manifest.
    bool verify(std::string *error) const;

    static const char *manifestName() { return ".manifest"; }

private:
    bool unpack(int source, std::uint64_t archiveOffset, const std::string &into,
                std::string *error) const;

    std::string m_cache;
    BlobHeader m_header;
    std::string m_digest;
    std::string m_folder;
};

// Removes a folder and everything in it without following symbolic links.
bool removeTree(const std::string &path);

} // namespace velunar::runtime
