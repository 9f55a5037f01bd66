/*
 * Formats the progress figures: byte counts are divided by 1024, rounded to two decimals and
 * printed by realText, and percentOf turns received and total counts into a clamped whole percent.
 */
#include "progresstexts.h"

#include <algorithm>
#include <cmath>

namespace velunar::updater {

QString realText(double value)
{
    return QString::asprintf("%.13g", value);
}

double roundedTo2Decimals(double value)
{
    // Example: 1.234 becomes 123.4, rounds to 123, and gives 1.23.
    return std::round(value * 100.0) / 100.0;
}

QString speedText(double bytesPerSecond)
{
    return QStringLiteral("速度:") + realText(roundedTo2Decimals(bytesPerSecond / 1024.0)) +
           QStringLiteral("kb/秒");
}

QString downloadedText(qint64 bytes)
{
    return QStringLiteral("已下载:") + realText(roundedTo2Decimals(double(bytes) / 1024.0)) +
           QStringLiteral("KB");
}

QString totalSizeText(qint64 bytes)
{
    return QStringLiteral("总大小:") + realText(roundedTo2Decimals(double(bytes) / 1024.0)) +
           QStringLiteral("KB");
}

int percentOf(qint64 received, qint64 total)
{
    if (total <= 0)
        return 0;
    const double percent = double(received) / double(total) * 100.0;
    // The cast truncates: 511 of 2048 bytes is 24.95 percent and shows 24.
    return std::clamp(int(percent), 0, 100);
}

} // namespace velunar::updater
