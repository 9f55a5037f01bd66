#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velunar::settings {

// Signed releases. The maker signs, with an Ed25519 key that never leaves the maker's own
// machine, a short statement naming the product, the version and the SHA-256 of the program
// file, and publishes the signature as "<version>.sig" beside the digest on the update host.
// The updater rebuilds the statement from the file it downloaded and checks the signature
// against the release key built into it, or against the key named in the settings file by a
// school that hosts its own updates. Binding the version means a signed old program cannot be
// offered as a newer one.
//
// Keys and signatures travel as base64 text (one line; blanks and line ends around it are
// ignored): a public key is 32 bytes, a secret key 64 bytes, a signature 64 bytes.

namespace releasekey {
// The public half of the maker's release key. Its secret half is kept by the maker only (see
// the release-keygen command of velunar-cli); a new key pair means a new value here.
inline const QString builtIn = QStringLiteral("6cRPbJAnirGBmywkqbtuWI5XTfVTJTIjSViDjBb1RVI=");
inline constexpr qsizetype publicKeyBytes = 32;
inline constexpr qsizetype secretKeyBytes = 64;
inline constexpr qsizetype signatureBytes = 64;
} // namespace releasekey

// The signed text: "velunar release", then "product: ", "version: " and "sha256: " (lower-case
// hex) lines, each ended by "\n", in UTF-8.
QByteArray releaseStatement(const QString &productId, const QString &version,
                            const QByteArray &sha256);

// base64 text of exactly the given number of bytes; nothing for anything else.
std::optional<QByteArray> parseReleaseKey(const QByteArray &text);       // public key
std::optional<QByteArray> parseReleaseSecretKey(const QByteArray &text); // secret key
std::optional<QByteArray> parseReleaseSignature(const QByteArray &text); // "<version>.sig"
QByteArray releaseText(const QByteArray &bytes);                         // base64, one line

// True only for a signature of statement made with the secret half of publicKey.
bool verifyRelease(const QByteArray &statement, const QByteArray &signature,
                   const QByteArray &publicKey);

struct ReleaseKeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
// A fresh key pair; nothing when the random source fails.
std::optional<ReleaseKeyPair> generateReleaseKeyPair();
// The public half of a secret key; empty for a key of the wrong size.
QByteArray releasePublicKeyOf(const QByteArray &secretKey);
// The detached signature of statement; empty for a secret key of the wrong size.
QByteArray signRelease(const QByteArray &statement, const QByteArray &secretKey);
// Overwrites secret bytes before they are released.
void wipeSecret(QByteArray &secret);

} // namespace velunar::settings
