#pragma once

#include <QString>

namespace velunar::editor {

// The maker's name and web site (the `官网` buttons and the about text).
inline QString makerName()
{
    return QStringLiteral("奥林思科技");
}

inline QString makerWebSite()
{
    return QStringLiteral("https://www.orinthtech.com");
}

} // namespace velunar::editor
