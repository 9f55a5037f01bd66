// What the updater reads from the update host and the download host: the version text, the
// release notes, the digest line, the release signature (and, in the settings file, the key),
// and the Content-Range header of a resumed download. Each reader must refuse what it cannot
// use and give only well-formed values for what it takes.

#include "fuzzsupport.h"

#include "platform/httpclient.h"
#include "settings/releasesignature.h"
#include "settings/updatechannel.h"
#include "sha256digest.h"

#include <cstdio>

using namespace velunar;

namespace {

void fault(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::warmUpGbk();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzsupport::bytes(data, size);

    // The version file: one short line of text (its line end kept, for the byte-for-byte
    // comparison with the running version), or nothing.
    const QString version = settings::versionTextOf(body);
    qsizetype end = version.size();
    while (end > 0 && (version.at(end - 1) == u'\n' || version.at(end - 1) == u'\r'))
        --end;
    if (end > 64 || version.contains(QLatin1Char('<')) || version.contains(QLatin1Char('>')))
        fault("a version text the updater should have refused");
    for (qsizetype i = 0; i < end; ++i) {
        if (version.at(i).unicode() < 0x20)
            fault("a control character inside a version text");
    }
    if (!version.isEmpty()) {
        // It becomes one path segment of the notes, digest and signature addresses.
        const QUrl notes =
            settings::releaseNotesUrl(QStringLiteral("http://127.0.0.1:8080"), "p", version);
        if (!notes.isValid() || !notes.path(QUrl::FullyEncoded).startsWith("/p/") ||
            notes.path(QUrl::FullyEncoded).count(QLatin1Char('/')) != 2)
            fault("a version text leaves its path segment");
    }
    text::fromGbk(body); // the release notes

    const std::optional<QByteArray> digest = updater::parseSha256Digest(body);
    if (digest && digest->size() != 32)
        fault("a digest that is not 32 bytes");

    const std::optional<QByteArray> signature = settings::parseReleaseSignature(body);
    if (signature) {
        if (signature->size() != settings::releasekey::signatureBytes ||
            settings::parseReleaseSignature(settings::releaseText(*signature)) != signature)
            fault("a signature that does not read back");
        // Checked as the updater checks it; a signature made without the key never holds.
        static const QByteArray key =
            *settings::parseReleaseKey(settings::releasekey::builtIn.toLatin1());
        const QByteArray statement = settings::releaseStatement(
            QStringLiteral("velunarapp"), version, digest.value_or(QByteArray(32, '\0')));
        settings::verifyRelease(statement, *signature, key);
    }
    const std::optional<QByteArray> key = settings::parseReleaseKey(body);
    if (key && key->size() != settings::releasekey::publicKeyBytes)
        fault("a key that is not 32 bytes");

    const std::optional<platform::ContentRange> range = platform::parseContentRange(body);
    if (range && (range->first < 0 || range->last < range->first ||
                  (range->total >= 0 && range->last >= range->total)))
        fault("a Content-Range the download would trust");
    return 0;
}
