#pragma once

class QWidget;

namespace velunar::widgets {

// Fixes a dialog's client-area height when it is created, keeping its width: the outer height
// becomes the stored outer height plus the wanted client height minus the actual client height.
void fitClientHeight(QWidget &dialog, int wantedClientHeight);

} // namespace velunar::widgets
