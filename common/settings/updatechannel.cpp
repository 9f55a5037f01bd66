/*
 * Builds the addresses of update and download files from the base addresses in the user settings.
 * It also picks the release key text and the download size cap, and checks that a fetched version
 * file is short plain text. Every URL goes through addressOf, which appends percent-encoded
 * segments to the base's existing path. The settings readers go to the settings file on each call.
 */
#include "settings/updatechannel.h"

#include "platform/paths.h"
#include "settings/releasesignature.h"
#include "settings/settings.h"
#include "text/gbk.h"

namespace velunar::settings {

namespace {

// base + "/" + each segment, the segments percent-encoded; the suffix is appended to the last.
QUrl addressOf(const QString &base, const QStringList &segments, const QString &suffix)
{
    QUrl url(base, QUrl::TolerantMode);
    QString path = url.path(QUrl::FullyEncoded);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString segment = segments.at(i);
        if (i == segments.size() - 1)
            segment += suffix;
        // toPercentEncoding leaves only unreserved characters as they are, so '/', '?' and '#'
        // become %2F, %3F and %23.
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

} // namespace

QString updateBaseAddress()
{
    return updateBaseUrl();
}

QString downloadBaseAddress()
{
    return downloadBaseUrl();
}

// A value made only of blanks counts as unset and falls back to the built-in key. The text is
// returned unparsed; parseReleaseKey decides whether it is a key.
QString releaseKeyText()
{
    const QString configured = readSetting(updatekeys::releaseKey, QString()).trimmed();
    return configured.isEmpty() ? releasekey::builtIn : configured;
}

// '100' gives 104857600 bytes. '0', '-5', '1.5', 'abc', an empty value or anything above 1048576
// gives defaultBytes.
qint64 maxProgramBytes(qint64 defaultBytes)
{
    bool ok = false;
    const qint64 megabytes =
        readSetting(updatekeys::maxProgramMegabytes, QString()).trimmed().toLongLong(&ok);
    // Up to a terabyte, far past any program, so the product cannot overflow.
    if (!ok || megabytes <= 0 || megabytes > (qint64(1) << 20))
        return defaultBytes;
    return megabytes * 1024 * 1024;
}

QUrl versionFileUrl(const QString &updateBase, const QString &productId)
{
    return addressOf(updateBase, {productId, QStringLiteral("bb.txt")}, QString());
}

QUrl releaseNotesUrl(const QString &updateBase, const QString &productId, const QString &version)
{
    return addressOf(updateBase, {productId, version}, QStringLiteral(".txt"));
}

QUrl digestUrl(const QString &updateBase, const QString &productId, const QString &version)
{
    return addressOf(updateBase, {productId, version}, QStringLiteral(".sha256"));
}

QUrl signatureUrl(const QString &updateBase, const QString &productId, const QString &version)
{
    return addressOf(updateBase, {productId, version}, QStringLiteral(".sig"));
}

QUrl programUrl(const QString &downloadBase, const QString &productId)
{
    return addressOf(downloadBase, {productId}, platform::executableSuffix());
}

QString versionTextOf(const QByteArray &body)
{
    // Only the bytes before the first zero byte are decoded; without a zero byte the whole body
    // is.
    const qsizetype zero = body.indexOf('\0');
    const QString text = text::fromGbk(zero < 0 ? body : body.left(zero));
    // Trailing CR and LF are left out of the length and character checks, but the returned text
    // still carries them. A line end anywhere else counts as a control character and rejects the
    // body. A body of only line ends gives end 0 and is rejected.
    qsizetype end = text.size();
    while (end > 0 &&
           (text.at(end - 1) == QLatin1Char('\n') || text.at(end - 1) == QLatin1Char('\r')))
        --end;
    if (end == 0 || end > 64)
        return QString();
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') ||
            c == QLatin1Char('>'))
            return QString();
    }
    return text;
}

} // namespace velunar::settings
