#pragma once

#include <QString>

namespace velunar::courseware {

// The user's private temporary folder: velunar-<uid> under $TMPDIR or /tmp, mode 0700, owned
// by the user and not a symbolic link, created on demand. Empty when no such folder can be
// had (another user's folder or a link in its place is never used).
QString privateTempFolder();

} // namespace velunar::courseware
