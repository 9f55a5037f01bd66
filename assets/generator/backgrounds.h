#pragma once

#include <QImage>

// The built-in page backgrounds, numbered 1 to 12: eleven of 1024×768 and number 3 of
// 1004×610. Drawing is deterministic (fixed seeds), so every build makes the same pictures.
QImage drawBackground(int number);
