#pragma once

#include <QByteArray>
#include <QImage>

// The program icon: an open book on a rounded tile.
QImage drawIcon(int size);
// A Windows icon file with 16×16 and 32×32 images in 256 colours (3,638 bytes).
QByteArray iconFile();
