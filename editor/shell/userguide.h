#pragma once

#include <QString>

namespace velunar::editor {

// The user guide shown in the help window.
QString userGuideText();

} // namespace velunar::editor
