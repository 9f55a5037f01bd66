/*
 * Wraps libsodium's Ed25519 detached signatures for releases: it builds the signed statement,
 * parses base64 keys and signatures, signs, verifies, generates key pairs and wipes secrets. Every
 * entry that calls into libsodium first asks sodiumReady, which runs sodium_init once and caches
 * the answer. When that fails, each entry returns empty, nothing or false instead of calling the
 * library. The parse functions go through base64OfSize, which accepts only text that decodes to
 * exactly the expected byte count. Parsed input therefore always passes the size checks in
 * verifyRelease, signRelease and releasePublicKeyOf.
 */
#include "settings/releasesignature.h"

#include <sodium.h>

namespace velunar::settings {

namespace {

// A function-local static, so sodium_init runs once even when several threads call first; a
// negative result is remembered and never retried.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Returns the decoded bytes only when they are exactly size long; any other input gives nothing.
std::optional<QByteArray> base64OfSize(const QByteArray &text, qsizetype size)
{
    // Blanks and line ends around the text are dropped before any check, so a key pasted with a
    // trailing newline still parses.
    const QByteArray trimmed = text.trimmed();
    // Base64 of size bytes is never longer than this; anything longer is not one of ours.
    if (trimmed.isEmpty() || trimmed.size() > (size + 2) / 3 * 4)
        return std::nullopt;
    // AbortOnBase64DecodingErrors makes any character outside the alphabet fail the decode instead
    // of being skipped. A 32-byte key is 44 characters ending in one '=', which is exactly the cap
    // (32 + 2) / 3 * 4 = 44.
    const auto decoded =
        QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    // Valid base64 of another length is refused too, e.g. a 64-byte secret key handed in where a
    // 32-byte public key is expected.
    if (!decoded || decoded.decoded.size() != size)
        return std::nullopt;
    return decoded.decoded;
}

// libsodium takes unsigned char pointers; this views the array's own bytes without a copy.
const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

} // namespace

// The header's sizes must equal libsodium's, or the fixed-size buffers below would be the wrong
// length; a mismatch stops the build.
static_assert(releasekey::publicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(releasekey::secretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(releasekey::signatureBytes == crypto_sign_BYTES);

// Signer and verifier must build byte-identical text, final newline included. toHex writes
// lower-case hex, so a 32-byte SHA-256 becomes 64 characters.
QByteArray releaseStatement(const QString &productId, const QString &version,
                            const QByteArray &sha256)
{
    return "velunar release\nproduct: " + productId.toUtf8() + "\nversion: " + version.toUtf8() +
           "\nsha256: " + sha256.toHex() + "\n";
}

std::optional<QByteArray> parseReleaseKey(const QByteArray &text)
{
    return base64OfSize(text, releasekey::publicKeyBytes);
}

std::optional<QByteArray> parseReleaseSecretKey(const QByteArray &text)
{
    return base64OfSize(text, releasekey::secretKeyBytes);
}

std::optional<QByteArray> parseReleaseSignature(const QByteArray &text)
{
    return base64OfSize(text, releasekey::signatureBytes);
}

// toBase64 gives a single line with no breaks, the form the parse functions accept back.
QByteArray releaseText(const QByteArray &bytes)
{
    return bytes.toBase64();
}

// Sizes are checked before calling libsodium, which reads fixed-length signature and key buffers;
// the statement may be any length, empty included.
bool verifyRelease(const QByteArray &statement, const QByteArray &signature,
                   const QByteArray &publicKey)
{
    if (!sodiumReady() || signature.size() != releasekey::signatureBytes ||
        publicKey.size() != releasekey::publicKeyBytes)
        return false;
    return crypto_sign_verify_detached(bytesOf(signature), bytesOf(statement),
                                       static_cast<unsigned long long>(statement.size()),
                                       bytesOf(publicKey)) == 0;
}

// Both buffers are sized before libsodium writes into them. On failure the half-written secret is
// zeroed before the pair is dropped.
std::optional<ReleaseKeyPair> generateReleaseKeyPair()
{
    if (!sodiumReady())
        return std::nullopt;
    ReleaseKeyPair pair;
    pair.publicKey.resize(releasekey::publicKeyBytes);
    pair.secretKey.resize(releasekey::secretKeyBytes);
    if (crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                            reinterpret_cast<unsigned char *>(pair.secretKey.data())) != 0) {
        wipeSecret(pair.secretKey);
        return std::nullopt;
    }
    return pair;
}

// Extracts the public half stored inside the 64-byte secret key; an empty result means not ready,
// a wrong size or a library failure.
QByteArray releasePublicKeyOf(const QByteArray &secretKey)
{
    if (!sodiumReady() || secretKey.size() != releasekey::secretKeyBytes)
        return {};
    QByteArray publicKey(releasekey::publicKeyBytes, '\0');
    if (crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(publicKey.data()),
                                     bytesOf(secretKey)) != 0)
        return {};
    return publicKey;
}

// The signature is detached: only the 64 signature bytes come back. The length out-parameter is
// passed as nullptr because that length is fixed.
QByteArray signRelease(const QByteArray &statement, const QByteArray &secretKey)
{
    if (!sodiumReady() || secretKey.size() != releasekey::secretKeyBytes)
        return {};
    QByteArray signature(releasekey::signatureBytes, '\0');
    if (crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             bytesOf(statement), static_cast<unsigned long long>(statement.size()),
                             bytesOf(secretKey)) != 0)
        return {};
    return signature;
}

// sodium_memzero overwrites the bytes in a way the compiler may not drop as a dead store; clear
// then releases the array. An empty array is only cleared.
void wipeSecret(QByteArray &secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace velunar::settings
