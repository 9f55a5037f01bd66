#pragma once

#include <QString>

namespace velunar::updater {

// The texts of the progress window. Real numbers read as printf's "%.13g" writes them (no
// trailing zeros: 2.50 reads "2.5"); amounts are in units of 1024 bytes rounded to 2 decimals.
QString realText(double value);
double roundedTo2Decimals(double value);
QString speedText(double bytesPerSecond); // "速度:" ... "kb/秒"
QString downloadedText(qint64 bytes);     // "已下载:" ... "KB"
QString totalSizeText(qint64 bytes);      // "总大小:" ... "KB"
// Whole percent of total received, 0..100; 0 while the total is unknown (total <= 0).
int percentOf(qint64 received, qint64 total);

} // namespace velunar::updater
