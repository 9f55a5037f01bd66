// Release signing for the maker: a key pair for signing updates, and the digest and signature
// files of one release, to be published on the update host beside the release notes.

#include "command.h"
#include "platform/fileops.h"
#include "platform/paths.h"
#include "settings/releasesignature.h"
#include "settings/updatechannel.h"
#include "text/gbk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace velunar::cli {

namespace {

using namespace velunar::settings;

int failWith(const QString &text)
{
    printError(QStringLiteral("velunar-cli: %1").arg(text));
    return 1;
}

// Reads errno at the moment of the call, so it must run before any call that may change errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the secret key into a new file that only its owner can read. An existing file is never
// replaced: it may hold the key every installed program trusts.
bool writeNewSecretFile(const QString &path, const QByteArray &text, QString *error)
{
    // O_EXCL makes the open fail when the path exists, O_NOFOLLOW refuses a symbolic link as the
    // last component, and 0600 gives read and write to the owner only, further narrowed by the
    // umask.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, systemError());
        return false;
    }
    qsizetype written = 0;
    // Partial writes continue from the offset reached; EINTR is retried, while any other error or
    // a zero-byte write stops the loop with written short of the size.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // fsync is required for success, so the key has reached storage before the command reports it;
    // the reason is taken before close can change errno.
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    const QString reason = systemError();
    // On any failure the new file is unlinked, so a failed run leaves no partial key and a rerun
    // can create the file again.
    if (::close(fd) != 0 || !ok) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
}

int keygenCommand(const QStringList &args)
{
    std::optional<ReleaseKeyPair> pair = generateReleaseKeyPair();
    if (!pair)
        return failWith(QStringLiteral("no random bytes for a key pair"));
    // The secret exists only in secretText after this; the pair's copy is wiped at once and the
    // text is wiped after the write, whether or not it succeeded.
    QByteArray secretText = releaseText(pair->secretKey) + '\n';
    wipeSecret(pair->secretKey);
    QString error;
    const bool written = writeNewSecretFile(args.at(0), secretText, &error);
    wipeSecret(secretText);
    if (!written)
        return failWith(error);
    printLine(QStringLiteral("secret key: %1 (keep it off the update hosts and out of any "
                             "repository)")
                  .arg(args.at(0)));
    printLine(
        QStringLiteral("public key: %1").arg(QString::fromLatin1(releaseText(pair->publicKey))));
    printLine(QStringLiteral("The updaters trust this key once it is the built-in release key, "
                             "or when epm.ini section [%1] has %2=<public key>.")
                  .arg(QStringLiteral("系统设置"), updatekeys::releaseKey));
    return 0;
}

std::optional<QByteArray> sha256OfFile(const QString &path, QString *error)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the file to its end; an open failure and a read failure are both reported with
    // the file's error string.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return hash.result();
}

// release-sign SECRET_KEY PROGRAM PRODUCT_ID VERSION [OUT_DIR]
int signCommand(const QStringList &args)
{
    const QString keyPath = args.at(0), program = args.at(1), productId = args.at(2),
                  version = args.at(3);
    const QString outDir = args.value(4, QStringLiteral("."));
    // The version names the files on the update host and is what bb.txt says.
    if (versionTextOf(text::toGbk(version)) != version || version.contains(QLatin1Char('/')) ||
        version.contains(QLatin1Char('\\')) || version.startsWith(QLatin1Char('.')) ||
        version.trimmed() != version)
        return failWith(QStringLiteral("not a usable version text: %1").arg(version));
    if (productId.isEmpty() || productId.contains(QLatin1Char('/')))
        return failWith(QStringLiteral("not a usable product id: %1").arg(productId));

    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("cannot read %1: %2").arg(keyPath, keyFile.errorString()));
    // At most 4096 bytes of the key file are read, and the raw text is wiped whether or not it
    // parses.
    QByteArray keyText = keyFile.read(4096);
    std::optional<QByteArray> secret = parseReleaseSecretKey(keyText);
    wipeSecret(keyText);
    if (!secret)
        return failWith(QStringLiteral("%1 holds no release secret key").arg(keyPath));

    QString error;
    const std::optional<QByteArray> digest = sha256OfFile(program, &error);
    if (!digest) {
        // The parsed secret is wiped on this early return as well as on the normal path.
        wipeSecret(*secret);
        return failWith(error);
    }
    const QByteArray statement = releaseStatement(productId, version, *digest);
    const QByteArray signature = signRelease(statement, *secret);
    const QByteArray publicKey = releasePublicKeyOf(*secret);
    wipeSecret(*secret);
    // The signature is checked against the public key derived from the same secret before anything
    // is written, so a bad signature never reaches OUT_DIR.
    if (signature.isEmpty() || !verifyRelease(statement, signature, publicKey))
        return failWith(QStringLiteral("signing failed"));

    const QString digestPath = QDir(outDir).filePath(version + QStringLiteral(".sha256"));
    const QString signaturePath = QDir(outDir).filePath(version + QStringLiteral(".sig"));
    // The digest file holds the hex digest, two spaces and the product id; unlike the secret key
    // file, these outputs replace any existing files.
    if (!platform::writeFileReplacing(digestPath,
                                      digest->toHex() + "  " + productId.toUtf8() + '\n'))
        return failWith(QStringLiteral("cannot write %1").arg(digestPath));
    if (!platform::writeFileReplacing(signaturePath, releaseText(signature) + '\n'))
        return failWith(QStringLiteral("cannot write %1").arg(signaturePath));
    printLine(QStringLiteral("digest: %1").arg(digestPath));
    printLine(QStringLiteral("signature: %1").arg(signaturePath));
    printLine(QStringLiteral("public key: %1").arg(QString::fromLatin1(releaseText(publicKey))));
    printLine(QStringLiteral("Publish both on the update host as /%1/%2.sha256 and /%1/%2.sig, "
                             "and the program on the download host as /%1%3.")
                  .arg(productId, version, platform::executableSuffix()));
    return 0;
}

// Both commands are registered from one array; main enforces 1 argument for keygen and 4 or 5 for
// sign.
const CommandRegistration registrations[] = {
    CommandRegistration(
        {QStringLiteral("release-keygen"), QStringLiteral("SECRET_KEY_FILE"), 1, 1, keygenCommand}),
    CommandRegistration({QStringLiteral("release-sign"),
                         QStringLiteral("SECRET_KEY_FILE PROGRAM PRODUCT_ID VERSION [OUT_DIR]"), 4,
                         5, signCommand}),
};

} // namespace

} // namespace velunar::cli
