/*
 * Extracts a ZIP archive, possibly spread over byte spans of a file, into a target folder. open()
 * must run first: it reads the archive through a libzip function source over the spans, refuses
 * the whole archive on unsafe names, missing sizes or a total the budget disallows, creates every
 * folder and fills m_entries. Entries are then extracted by unpackAll, by a background thread in a
 * chosen order, or singly by ensure, in any mix. Each entry moves from Waiting to Busy through
 * claim under m_mutex, so only one thread extracts it, and settle marks it Done or Failed and
 * wakes waiters on m_settled.
 */
#include "resourceunpacker.h"

#include "document/lesson.h"
#include "text/gbk.h"
#include "text/textvalues.h"
#include "unpackbudget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <chrono>
#include <optional>

namespace velunar::courseware {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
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
    // Backslashes become separators before any check, so "..\x" is refused just like "../x".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return std::nullopt; // a drive name such as C:
    // Empty and "." segments are dropped, and any ".." refuses the whole name. Example: "a/./b//c"
    // becomes "a/b/c", while "./" becomes empty, meaning the target itself.
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

// The archive's bytes for libzip: the spans of a file, read as one.
struct SpanSource {
    QString path;
    QList<ResourceUnpacker::Span> spans;
    qint64 total = 0;
    QFile file;
    // The offset within the concatenated spans, not within the file.
    qint64 position = 0;
    // The last error, handed to libzip on ZIP_SOURCE_ERROR. It is initialised in openArchive and
    // finished on ZIP_SOURCE_FREE.
    zip_error_t error;

    zip_int64_t read(char *data, zip_uint64_t length)
    {
        // Walks the spans while accumulating their start offsets, copies from each span that
        // overlaps the requested range, and stops once `length` bytes are done. Past the last span
        // it returns fewer bytes, and 0 means end of data. Example: with spans {offset 100, size
        // 50} and {offset 400, size 30}, position 40 and length 20, it reads 10 bytes from file
        // offset 140, then 10 from offset 400, and returns 20.
        qint64 done = 0;
        qint64 start = 0;
        for (const ResourceUnpacker::Span &span : std::as_const(spans)) {
            if (done == qint64(length))
                break;
            if (position < start + span.size) {
                const qint64 within = position - start;
                const qint64 n = qMin<qint64>(span.size - within, qint64(length) - done);
                // Any seek failure or short read is reported to libzip as a read error.
                if (!file.seek(span.offset + within) || file.read(data + done, n) != n) {
                    zip_error_set(&error, ZIP_ER_READ, EIO);
                    return -1;
                }
                done += n;
                position += n;
            }
            start += span.size;
        }
        return done;
    }
};

zip_int64_t spanCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<SpanSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Each open restarts at offset 0; the file stays open from one open to the next.
        source->position = 0;
        if (!source->file.isOpen() &&
            !source->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            zip_error_set(&source->error, ZIP_ER_OPEN, ENOENT);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ:
        return source->read(static_cast<char *>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        // Reports the size of the concatenation, not the file, so libzip looks for the archive's
        // end at the end of the last span.
        stat->size = zip_uint64_t(source->total);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    // The source owns the state, and this final command deletes it.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        // The libzip helper applies the requested origin and offset and refuses positions outside
        // 0 to total.
        const zip_int64_t to = zip_source_seek_compute_offset(zip_uint64_t(source->position),
                                                              zip_uint64_t(source->total), data,
                                                              length, &source->error);
        if (to < 0)
            return -1;
        source->position = to;
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return source->position;
    case ZIP_SOURCE_SUPPORTS:
        // Declaring SEEK and TELL makes this a seekable read source, which opening an archive
        // needs.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

struct ResourceUnpacker::Archive {
    zip_t *zip = nullptr;
    ~Archive()
    {
        // zip_discard closes the archive without writing anything back.
        if (zip)
            zip_discard(zip);
    }
};

namespace {

bool openArchive(const QString &path, const QList<ResourceUnpacker::Span> &spans, zip_t **archive,
                 QString *error)
{
    // Ownership of the state: it is deleted here only if the source cannot be created. After that
    // the source owns it, and if opening the archive fails the source is freed explicitly, because
    // zip_open_from_source leaves a source it could not open to the caller.
    auto *state = new SpanSource;
    state->path = path;
    state->spans = spans;
    for (const ResourceUnpacker::Span &span : spans)
        state->total += span.size;
    state->file.setFileName(path);
    zip_error_init(&state->error);
    zip_error_t openError;
    zip_error_init(&openError);
    zip_source_t *source = zip_source_function_create(spanCallback, state, &openError);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
    }
    *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &openError) : nullptr;
    if (!*archive) {
        if (source)
            zip_source_free(source);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&openError));
        zip_error_fini(&openError);
        return fail(error, QStringLiteral("cannot open the archive %1: %2").arg(path, reason));
    }
    zip_error_fini(&openError);
    return true;
}

} // namespace

ResourceUnpacker::ResourceUnpacker(const QString &filePath, const QList<Span> &spans,
                                   const QString &targetFolder, UnpackBudget *budget)
    : m_filePath(filePath), m_spans(spans), m_target(targetFolder), m_budget(budget)
{
    if (!m_budget) {
        // Without a courseware to count against, the archive's own size is the measure.
        qint64 size = 0;
        for (const Span &span : spans)
            size += span.size;
        // m_ownBudget keeps the fallback alive as long as the unpacker does; m_budget is what
        // every other method uses, in either case.
        m_ownBudget = std::make_unique<UnpackBudget>(size);
        m_budget = m_ownBudget.get();
    }
}

ResourceUnpacker::~ResourceUnpacker()
{
    // Joins the background thread before the members it uses are destroyed.
    stop();
}

bool ResourceUnpacker::open(QString *error)
{
    // This handle serves only the scan. Each extraction path opens its own, so no two threads use
    // one zip_t at the same time.
    Archive archive;
    if (!openArchive(m_filePath, m_spans, &archive.zip, error))
        return false;
    // The whole archive is scanned, and refused at the first unsafe name, missing size or
    // overflowing total, before any folder or file is created.
    m_entries.clear();
    m_byPath.clear();
    quint64 declaredTotal = 0;
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = entryName(archive.zip, zip_uint64_t(i));
        const std::optional<QString> path = safeRelativePath(name);
        if (!path)
            return fail(error, QStringLiteral("refused: the entry \"%1\" would land outside "
                                              "the target folder")
                                   .arg(name));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.zip, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            return fail(error, QStringLiteral("damaged archive: no size for \"%1\"").arg(name));
        // A trailing separator, or a name that reduces to the target itself such as "./", marks a
        // folder. A folder counts 0 bytes and starts out Done, so no extraction path ever claims
        // it.
        const bool folder =
            name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')) || path->isEmpty();
        Entry entry;
        entry.index = zip_uint64_t(i);
        entry.path = *path;
        entry.folder = folder;
        entry.size = folder ? 0 : quint64(stat.size);
        if (folder)
            entry.state = Entry::State::Done;
        if (!addDeclared(declaredTotal, entry.size))
            return fail(error, QStringLiteral("refused: the declared sizes of the entries add up "
                                              "to more than can be counted"));
        m_entries.append(entry);
        // Indexed by safe path; when two entries share a path, the later one replaces the earlier
        // in this lookup.
        m_byPath.insert(entry.path, m_entries.size() - 1);
    }

    if (!QDir().mkpath(m_target))
        return fail(error, QStringLiteral("cannot create %1").arg(m_target));
    // The budget is checked against the declared total before anything is extracted; charging per
    // chunk in unpackEntry then counts what is actually written.
    if (!m_budget->begin(m_target, error) || !m_budget->allows(declaredTotal, error))
        return false;
    const QDir target(m_target);
    // Every folder is created here, so extraction only has to create files, whichever thread does
    // it.
    for (const Entry &entry : std::as_const(m_entries)) {
        const QString out = target.filePath(entry.path);
        if (!QDir().mkpath(entry.folder ? out : QFileInfo(out).absolutePath()))
            return fail(error, QStringLiteral("cannot create the folder of %1").arg(out));
    }
    return true;
}

// The caller holds m_mutex. Only a Waiting entry moves to Busy, so each entry is extracted by at
// most one thread; Busy, Done and Failed entries return false.
bool ResourceUnpacker::claim(qsizetype index)
{
    Entry &entry = m_entries[index];
    if (entry.state != Entry::State::Waiting)
        return false;
    entry.state = Entry::State::Busy;
    return true;
}

void ResourceUnpacker::settle(qsizetype index, bool ok, const QString &error)
{
    {
        // Only the first failure is kept in m_error. Waiters are woken after the lock is released.
        const std::lock_guard lock(m_mutex);
        m_entries[index].state = ok ? Entry::State::Done : Entry::State::Failed;
        if (!ok && m_error.isEmpty())
            m_error = error;
    }
    m_settled.notify_all();
}

bool ResourceUnpacker::unpackEntry(Archive &archive, qsizetype index, QString *error)
{
    // The entry is copied under the lock because other threads update m_entries (its state and
    // written count) in the meantime.
    const Entry entry = [&] {
        const std::lock_guard lock(m_mutex);
        return m_entries.at(index);
    }();
    const QString outPath = QDir(m_target).filePath(entry.path);
    zip_file_t *in = zip_fopen_index(archive.zip, entry.index, 0);
    if (!in)
        return fail(error, QStringLiteral("cannot read \"%1\": %2")
                               .arg(entry.path, QString::fromLocal8Bit(zip_strerror(archive.zip))));
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        zip_fclose(in);
        return fail(error, QStringLiteral("cannot write %1").arg(outPath));
    }
    // Each read takes one chunk of between 1 byte and 256 KiB. Example: a 0-byte entry gets a
    // 1-byte buffer, and a 10 KB entry a 10 KB one.
    QByteArray buffer(qsizetype(qBound<quint64>(1, entry.size, 256 * 1024)), Qt::Uninitialized);
    quint64 written = 0;
    QString problem;
    for (;;) {
        // Checked before each chunk, so stop() ends an extraction on any thread within one chunk.
        if (m_stop) {
            problem = QStringLiteral("stopped");
            break;
        }
        // zip_fread inflates the entry and, at its end, reports a checksum mismatch as a negative
        // result.
        const zip_int64_t got = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
        if (got == 0)
            break;
        if (got < 0) {
            problem = QStringLiteral("damaged entry \"%1\": %2")
                          .arg(entry.path,
                               QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(in))));
            break;
        }
        written += quint64(got);
        // Checked before charging and writing, so bytes past the declared size never reach the
        // budget or the disk.
        if (written > entry.size) {
            problem = QStringLiteral("refused: the entry \"%1\" inflates beyond its declared %2 "
                                     "bytes")
                          .arg(entry.path)
                          .arg(entry.size);
            break;
        }
        bool charged = false;
        {
            // The budget is shared by every extracting thread. `written` is what ensure reports as
            // progress.
            const std::lock_guard lock(m_mutex);
            charged = m_budget->charge(got, &problem);
            m_entries[index].written = written;
        }
        if (!charged)
            break;
        if (out.write(buffer.constData(), got) != got) {
            problem = QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString());
            break;
        }
    }
    zip_fclose(in);
    // A stream that ends early without an error is still refused because of its short count.
    if (problem.isEmpty() && written != entry.size)
        problem = QStringLiteral("damaged entry \"%1\": %2 of %3 bytes")
                      .arg(entry.path)
                      .arg(written)
                      .arg(entry.size);
    if (problem.isEmpty() && !out.flush())
        problem = QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString());
    if (!problem.isEmpty()) {
        // A failed entry leaves no partial file behind.
        out.remove();
        return fail(error, problem);
    }
    return true;
}

bool ResourceUnpacker::unpackAll(QString *error)
{
    Archive archive;
    if (!openArchive(m_filePath, m_spans, &archive.zip, error))
        return false;
    // Entries claimed elsewhere are skipped here and waited for below. The first failure among the
    // entries this loop extracts stops it.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        {
            const std::lock_guard lock(m_mutex);
            if (!claim(i))
                continue;
        }
        QString problem;
        const bool ok = unpackEntry(archive, i, &problem);
        settle(i, ok, problem);
        if (!ok)
            return fail(error, problem);
    }
    // Entries another thread was unpacking.
    std::unique_lock lock(m_mutex);
    // Waits, in index order, for each entry still Busy on another thread. A Failed entry,
    // whichever thread settled it, returns the first recorded error, which may belong to a
    // different entry.
    for (const Entry &entry : std::as_const(m_entries)) {
        m_settled.wait(lock, [&] { return entry.state != Entry::State::Busy; });
        if (entry.state == Entry::State::Failed)
            return fail(error, m_error);
    }
    return true;
}

void ResourceUnpacker::startBackground(const QStringList &order)
{
    // A second call is ignored until stop() has joined the thread.
    if (m_thread.joinable())
        return;
    QList<qsizetype> indexes;
    QList<bool> queued(m_entries.size(), false);
    // The listed paths come first, each once, with unknown ones ignored; every other entry follows
    // by index. Example: entries a, b, c with the order c, x, c give the indexes 2, 0, 1.
    for (const QString &path : order) {
        const auto found = m_byPath.constFind(path);
        if (found != m_byPath.cend() && !queued.at(*found)) {
            queued[*found] = true;
            indexes.append(*found);
        }
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (!queued.at(i))
            indexes.append(i);
    }
    m_stop = false;
    m_thread = std::thread([this, indexes] { run(indexes); });
}

void ResourceUnpacker::run(QList<qsizetype> order)
{
    Archive archive;
    QString error;
    // If the archive cannot be opened, the error is recorded and the entries stay Waiting, free
    // for unpackAll or ensure to claim.
    if (!openArchive(m_filePath, m_spans, &archive.zip, &error)) {
        const std::lock_guard lock(m_mutex);
        if (m_error.isEmpty())
            m_error = error;
        return;
    }
    for (const qsizetype index : order) {
        // Checked between entries; unpackEntry also checks it between chunks.
        if (m_stop)
            return;
        {
            const std::lock_guard lock(m_mutex);
            if (!claim(index))
                continue;
        }
        QString problem;
        const bool ok = unpackEntry(archive, index, &problem);
        settle(index, ok, problem);
    }
}

bool ResourceUnpacker::ensure(const QString &relativePath, const Progress &progress)
{
    const auto found = m_byPath.constFind(relativePath);
    if (found == m_byPath.cend())
        return false;
    const qsizetype index = *found;
    std::unique_lock lock(m_mutex);
    const Entry::State state = m_entries.at(index).state;
    if (state == Entry::State::Done || state == Entry::State::Failed)
        return state == Entry::State::Done;
    std::thread demand;
    // A Waiting entry is claimed by this call. A Busy one belongs to another thread and is only
    // waited for below.
    if (state == Entry::State::Waiting) {
        claim(index);
        const auto unpack = [this, index] {
            // Demand extractions share one lazily opened archive under m_demandMutex. A failed
            // open is dropped so that the next demand tries again.
            const std::lock_guard demandLock(m_demandMutex);
            QString problem;
            bool ok = false;
            if (!m_demand) {
                m_demand = std::make_unique<Archive>();
                if (!openArchive(m_filePath, m_spans, &m_demand->zip, &problem))
                    m_demand.reset();
            }
            if (m_demand)
                ok = unpackEntry(*m_demand, index, &problem);
            settle(index, ok, problem);
        };
        // Without progress, the entry is extracted on the calling thread; the recursive call then
        // finds it Done or Failed and returns at once.
        if (!progress) {
            lock.unlock();
            unpack();
            return ensure(relativePath);
        }
        // With progress, the extraction runs on its own thread so that this one can report while
        // it works.
        demand = std::thread(unpack);
    }
    while (m_entries.at(index).state == Entry::State::Busy) {
        if (!progress) {
            m_settled.wait(lock);
            continue;
        }
        // Every 50 ms, or sooner when an entry settles, the written count is reported with the
        // lock released.
        m_settled.wait_for(lock, std::chrono::milliseconds(50));
        const Entry entry = m_entries.at(index);
        lock.unlock();
        progress(entry.written, entry.size);
        lock.lock();
    }
    const Entry entry = m_entries.at(index);
    lock.unlock();
    // Joined only after the wait, by which time the thread has settled the entry.
    if (demand.joinable())
        demand.join();
    if (progress)
        progress(entry.written, entry.size);
    return entry.state == Entry::State::Done;
}

void ResourceUnpacker::stop()
{
    // unpackEntry also reads this flag, so an extraction in progress on any thread ends with
    // "stopped"; only the background thread is joined here.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool ResourceUnpacker::finished() const
{
    // Failed entries count as finished; only Waiting or Busy entries do not.
    const std::lock_guard lock(m_mutex);
    for (const Entry &entry : m_entries) {
        if (entry.state == Entry::State::Waiting || entry.state == Entry::State::Busy)
            return false;
    }
    return true;
}

QString ResourceUnpacker::errorString() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

QStringList ResourceUnpacker::pageOrder(const document::Lesson &lesson)
{
    // Builds entry paths of the form "category/file name", page by page: the background, each
    // component's file by its kind, then each attached list, whose name serves as the category and
    // whose text holds entries separated by ";". Empty names and the text 无 are skipped.
    // Duplicates remain in the list, and startBackground drops them.
    QStringList order;
    const auto add = [&order](const QString &category, const QString &text) {
        const QString name = text::fileNameOfPath(text);
        if (!name.isEmpty() && name != QStringLiteral("无"))
            order.append(category + QLatin1Char('/') + name);
    };
    for (const document::LessonPage *page : lesson.pages()) {
        add(QStringLiteral("图片"), page->background());
        for (const document::LessonComponent *component : page->components()) {
            switch (component->kind()) {
            case document::ComponentKind::PictureBox:
                add(QStringLiteral("图片"), component->text());
                break;
            case document::ComponentKind::VideoBox:
                add(QStringLiteral("视频"), component->text());
                break;
            case document::ComponentKind::MusicBox:
                add(QStringLiteral("音乐"), component->text());
                break;
            case document::ComponentKind::AnimationBox:
                add(QStringLiteral("动画"), component->text());
                break;
            case document::ComponentKind::TextBox:
                break;
            }
        }
        if (const document::AttachedResources *resources = page->resources()) {
            for (const QString &list : resources->listNames()) {
                const std::optional<QString> entries = resources->listText(list);
                if (!entries)
                    continue;
                for (const QString &entry : entries->split(QLatin1Char(';')))
                    add(list, entry);
            }
        }
    }
    return order;
}

} // namespace velunar::courseware
