#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace velunar::settings {

// What the editor and the updater agree on for an update: the updater info file next to the
// programs, and the addresses of the files on the update host and the download host.

// The updater info file "pz.ini" in the program folder, written by the editor and read by the
// updater. Each section holds one key named by the product id.
namespace updaterinfo {
inline const QString fileName = QStringLiteral("pz.ini");
inline const QString writtenOutSection = QStringLiteral("s"); // "yes" / "no"
inline const QString productSection = QStringLiteral("cx");   // key "name": the product id
inline const QString productKey = QStringLiteral("name");
inline const QString nameSection = QStringLiteral("name");  // the program name
inline const QString versionSection = QStringLiteral("bb"); // the installed version
inline const QString yes = QStringLiteral("yes");
inline const QString no = QStringLiteral("no");
} // namespace updaterinfo

// Base addresses of the update host ("更新地址") and the download host ("下载地址"), from the
// settings file "epm.ini" in the program folder, section "系统设置"; "http://127.0.0.1:8080"
// when unset. Trailing "/" are dropped.
QString updateBaseAddress();
QString downloadBaseAddress();

// Settings of the updater in the same file and section. "更新公钥": the base64 public key that
// signs the releases on the update host, for a school that hosts and signs its own updates;
// empty or missing means the maker's key built into the programs. "更新大小上限": the largest
// program the updater downloads, in MB (a positive whole number); anything else means the
// built-in cap.
namespace updatekeys {
inline const QString releaseKey = QStringLiteral("更新公钥");
inline const QString maxProgramMegabytes = QStringLiteral("更新大小上限");
} // namespace updatekeys
QString releaseKeyText();
// The cap in bytes from "更新大小上限", or defaultBytes.
qint64 maxProgramBytes(qint64 defaultBytes);

// Addresses, from a base address without a trailing "/" (e.g. "http://127.0.0.1:8080"). The
// product id and the version become single path segments: their characters are percent-encoded,
// so a "/" or "?" in them cannot reach another file.
QUrl versionFileUrl(const QString &updateBase, const QString &productId);
QUrl releaseNotesUrl(const QString &updateBase, const QString &productId, const QString &version);
// The hex SHA-256 of the new program, published beside the release notes.
QUrl digestUrl(const QString &updateBase, const QString &productId, const QString &version);
// The release signature of that version (see releasesignature.h), beside the digest.
QUrl signatureUrl(const QString &updateBase, const QString &productId, const QString &version);
// The new program: "/" + product id + the platform's executable suffix.
QUrl programUrl(const QString &downloadBase, const QString &productId);

// The text of a fetched version file: the bytes up to the first zero byte, in GBK. Empty when the
// body is not a version text: empty, longer than 64 characters, or holding markup ("<", ">") or
// control characters other than line ends at its end (an error page, a login portal).
QString versionTextOf(const QByteArray &body);

} // namespace velunar::settings
