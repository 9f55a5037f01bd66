#include "resourcearchive.h"

#include "text/gbk.h"
#include "unpackbudget.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <optional>

namespace velunar::courseware {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

struct ProgressState {
    const std::function<void(int)> *report;
    int last = -1;
};

void reportProgress(zip_t *, double fraction, void *data)
{
    auto *state = static_cast<ProgressState *>(data);
    const int percent = qBound(0, int(fraction * 100.0), 100);
    if (percent != state->last) {
        state->last = percent;
        (*state->report)(percent);
    }
}

// The entry's name as Unicode: UTF-8 when the entry carries the UTF-8 flag (or is plain
// ASCII), otherwise GBK. libzip converts unflagged names from CP437 only in strict mode, so a
// strict name equal to the raw one means the raw bytes are UTF-8 or ASCII.
QString entryName(zip_t *archive, zip_uint64_t index)
{
    const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const char *strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
    if (!raw)
        return {};
    if (strict && qstrcmp(raw, strict) == 0)
        return QString::fromUtf8(raw);
    return text::fromGbk(QByteArray(raw));
}

// The entry's path below the target, "/"-separated; nullopt for a name that would land
// outside the target. An empty result is the target itself.
std::optional<QString> safeRelativePath(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return std::nullopt; // a drive name such as C:
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

struct Entry {
    zip_uint64_t index;
    QString path; // below the target
    bool folder;
    quint64 size; // declared uncompressed size
};

} // namespace

bool writeResourceArchive(const QString &folder, const QString &archivePath,
                          const std::function<void(int)> &progress, QString *error)
{
    // Absolute, so that the names below it come out relative even for a relative folder.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (!root.exists())
        return fail(error, QStringLiteral("no resource folder %1").arg(folder));
    QStringList files;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    files.sort();

    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return fail(error,
                    QStringLiteral("cannot create %1: %2").arg(archivePath, zipErrorText(code)));
    const auto abandon = [&](const QString &text) {
        zip_discard(archive);
        return fail(error, text);
    };
    for (const QString &name : files) {
        const QByteArray path = QFile::encodeName(root.filePath(name));
        zip_source_t *source = zip_source_file(archive, path.constData(), 0, 0);
        if (!source)
            return abandon(
                QStringLiteral("cannot read %1: %2")
                    .arg(root.filePath(name), QString::fromLocal8Bit(zip_strerror(archive))));
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return abandon(QStringLiteral("cannot add %1: %2")
                               .arg(name, QString::fromLocal8Bit(zip_strerror(archive))));
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }

    ProgressState state{&progress};
    if (progress) {
        progress(0);
        state.last = 0;
        zip_register_progress_callback_with_state(archive, 0.01, reportProgress, nullptr, &state);
    }
    if (files.isEmpty()) {
        // libzip writes no file for an archive without entries; an empty ZIP is 22 bytes.
        zip_discard(archive);
        QFile out(archivePath);
        const QByteArray emptyZip("PK\x05\x06" + QByteArray(18, '\0'));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(emptyZip) != emptyZip.size())
            return fail(error, QStringLiteral("cannot write %1").arg(archivePath));
    } else if (zip_close(archive) != 0) {
        return abandon(QStringLiteral("cannot write %1: %2")
                           .arg(archivePath, QString::fromLocal8Bit(zip_strerror(archive))));
    }
    if (progress && state.last != 100)
        progress(100);
    return true;
}

bool unpackResourceArchive(const QString &archivePath, const QString &targetFolder, QString *error,
                           UnpackBudget *budget)
{
    return unpackResourceArchive(archivePath, 0, -1, targetFolder, error, budget);
}

bool unpackResourceArchive(const QString &filePath, qint64 offset, qint64 length,
                           const QString &targetFolder, QString *error, UnpackBudget *budget)
{
    zip_error_t openError;
    zip_error_init(&openError);
    // A length of -1 reaches to the end of the file (libzip's own convention).
    zip_source_t *source =
        zip_source_file_create(QFile::encodeName(filePath).constData(), zip_uint64_t(offset),
                               zip_int64_t(length), &openError);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &openError) : nullptr;
    if (!archive) {
        if (source)
            zip_source_free(source);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&openError));
        zip_error_fini(&openError);
        return fail(error, QStringLiteral("cannot open the archive %1: %2").arg(filePath, reason));
    }
    zip_error_fini(&openError);
    struct Closer {
        zip_t *archive;
        ~Closer() { zip_discard(archive); }
    } closer{archive};

    // Without a courseware to count against, the archive's own size is the measure.
    UnpackBudget ownBudget(length >= 0 ? length : QFileInfo(filePath).size() - offset);
    if (!budget)
        budget = &ownBudget;

    // Check every name and size before anything is written.
    QList<Entry> entries;
    quint64 declaredTotal = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = entryName(archive, zip_uint64_t(i));
        const std::optional<QString> path = safeRelativePath(name);
        if (!path)
            return fail(error, QStringLiteral("refused: the entry \"%1\" would land outside "
                                              "the target folder")
                                   .arg(name));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            return fail(error, QStringLiteral("damaged archive: no size for \"%1\"").arg(name));
        const bool folder =
            name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')) || path->isEmpty();
        entries.append({zip_uint64_t(i), *path, folder, folder ? 0 : quint64(stat.size)});
        if (!addDeclared(declaredTotal, folder ? 0 : quint64(stat.size)))
            return fail(error, QStringLiteral("refused: the declared sizes of the entries add up "
                                              "to more than can be counted"));
    }

    if (!QDir().mkpath(targetFolder))
        return fail(error, QStringLiteral("cannot create %1").arg(targetFolder));
    if (!budget->begin(targetFolder, error) || !budget->allows(declaredTotal, error))
        return false;

    const QDir target(targetFolder);
    // Entries are read through one buffer, no larger than the largest declared entry needs.
    quint64 largest = 1;
    for (const Entry &entry : entries)
        largest = qMax(largest, entry.size);
    QByteArray buffer(qsizetype(qMin<quint64>(largest, 256 * 1024)), Qt::Uninitialized);
    for (const Entry &entry : entries) {
        const QString outPath = target.filePath(entry.path);
        if (entry.folder) {
            if (!QDir().mkpath(outPath))
                return fail(error, QStringLiteral("cannot create %1").arg(outPath));
            continue;
        }
        if (!QDir().mkpath(QFileInfo(outPath).absolutePath()))
            return fail(error, QStringLiteral("cannot create the folder of %1").arg(outPath));
        zip_file_t *in = zip_fopen_index(archive, entry.index, 0);
        if (!in)
            return fail(error, QStringLiteral("cannot read \"%1\": %2")
                                   .arg(entry.path, QString::fromLocal8Bit(zip_strerror(archive))));
        QFile out(outPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            zip_fclose(in);
            return fail(error, QStringLiteral("cannot write %1").arg(outPath));
        }
        quint64 written = 0;
        QString problem;
        for (;;) {
            const zip_int64_t got = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
            if (got == 0)
                break;
            if (got < 0) {
                problem =
                    QStringLiteral("damaged entry \"%1\": %2")
                        .arg(entry.path,
                             QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(in))));
                break;
            }
            written += quint64(got);
            if (written > entry.size) {
                problem = QStringLiteral("refused: the entry \"%1\" inflates beyond its "
                                         "declared %2 bytes")
                              .arg(entry.path)
                              .arg(entry.size);
                break;
            }
            if (!budget->charge(got, &problem))
                break;
            if (out.write(buffer.constData(), got) != got) {
                problem = QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString());
                break;
            }
        }
        zip_fclose(in);
        if (problem.isEmpty() && written != entry.size)
            problem = QStringLiteral("damaged entry \"%1\": %2 of %3 bytes")
                          .arg(entry.path)
                          .arg(written)
                          .arg(entry.size);
        if (!problem.isEmpty()) {
            out.remove();
            return fail(error, problem);
        }
    }
    return true;
}

} // namespace velunar::courseware
