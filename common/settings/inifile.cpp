/*
 * Reads and writes single values in a GBK-encoded INI file. Section and key names compare
 * case-insensitively for ASCII letters only, names and values lose surrounding blanks and tabs,
 * and lines starting with ";" are comments. Both functions split the bytes on "\n" and classify
 * each decoded line. readIniValue returns the first matching key within the first matching
 * section. writeIniValue rewrites the whole file: it replaces the key line, inserts a new entry
 * after the section's last non-blank line, or appends a new section. It then saves through
 * AtomicFile while holding a process-wide mutex.
 */
#include "inifile.h"

#include "platform/atomicfile.h"
#include "text/gbk.h"

#include <QFile>
#include <QList>

#include <mutex>
#include <optional>

namespace velunar::settings {

namespace {

// Only blanks and tabs surround names and values; a full-width blank is part of the text.
QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && (s[begin] == u' ' || s[begin] == u'\t'))
        ++begin;
    while (end > begin && (s[end - 1] == u' ' || s[end - 1] == u'\t'))
        --end;
    return s.mid(begin, end - begin);
}

QChar asciiLower(QChar c)
{
    // Only A to Z are folded, so "É" and "é" count as different names.
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

// One line of the file as the profile routines see it.
struct Line {
    enum Kind { Other, Section, Entry };
    Kind kind = Other;
    QString name;  // section name or key, trimmed
    QString value; // entry value, trimmed
};

Line classify(const QByteArray &raw)
{
    QByteArray bytes = raw;
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    const QString text = text::fromGbk(bytes);
    const QStringView t = trimBlanks(text);
    Line line;
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        line.kind = Line::Section;
        // A header missing its "]" takes the rest of the line as its name, so "[Main" reads as
        // section Main.
        line.name = trimBlanks(close < 0 ? t.mid(1) : t.mid(1, close - 1)).toString();
    } else if (!t.startsWith(u';')) {
        const qsizetype eq = t.indexOf(u'=');
        // A line with no "=" that is not a section header becomes Other and is skipped by both
        // readers.
        if (eq >= 0) {
            line.kind = Line::Entry;
            line.name = trimBlanks(t.left(eq)).toString();
            line.value = trimBlanks(t.mid(eq + 1)).toString();
        }
    }
    return line;
}

// The file's lines without their "\n"; a trailing "\r" stays with its line.
struct Lines {
    QList<QByteArray> lines;
    bool endsWithBreak = false;
};

Lines splitLines(const QByteArray &data)
{
    Lines result;
    if (data.isEmpty())
        return result;
    result.lines = data.split('\n');
    result.endsWithBreak = data.endsWith('\n');
    // split() yields an empty last piece after a final "\n". Dropping it keeps "a\nb\n" as two
    // lines, and the flag records that the break must come back.
    if (result.endsWithBreak)
        result.lines.removeLast();
    return result;
}

bool isBlank(const QByteArray &line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

bool breaksLine(const QString &s)
{
    // Any of these would split the entry over several lines, or cut the text short, once saved.
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

// Readers see either the old or the new file thanks to the rename; writers of this process
// are serialised so that two read-modify-write cycles cannot lose each other's key.
std::mutex &writeMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

QString readIniValue(const QString &filePath, const QString &section, const QString &key,
                     const QString &defaultValue)
{
    const QString wantedSection = trimBlanks(section).toString();
    const QString wantedKey = trimBlanks(key).toString();
    if (wantedSection.isEmpty() || wantedKey.isEmpty())
        return defaultValue;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return defaultValue;
    const Lines lines = splitLines(file.readAll());
    bool inSection = false;
    bool seenSection = false;
    for (const QByteArray &raw : lines.lines) {
        const Line line = classify(raw);
        if (line.kind == Line::Section) {
            if (seenSection && inSection)
                break; // only the first matching section counts
            inSection = sameName(line.name, wantedSection);
            seenSection = seenSection || inSection;
        } else if (inSection && line.kind == Line::Entry && sameName(line.name, wantedKey)) {
            return line.value;
        }
    }
    return defaultValue;
}

bool writeIniValue(const QString &filePath, const QString &section, const QString &key,
                   const QString &value)
{
    const QString wantedSection = trimBlanks(section).toString();
    const QString wantedKey = trimBlanks(key).toString();
    // These cannot be read back as the same key. A "]" ends the section name early, an "=" splits
    // the key, and a key starting with "[" or ";" reads as a section header or a comment.
    if (wantedSection.isEmpty() || wantedKey.isEmpty() || breaksLine(section) || breaksLine(key) ||
        breaksLine(value) || section.contains(u']') || key.contains(u'=') ||
        wantedKey.startsWith(u'[') || wantedKey.startsWith(u';')) {
        return false;
    }

    std::lock_guard lock(writeMutex());

    QByteArray data;
    {
        QFile file(filePath);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                return false;
            data = file.readAll();
        }
    }
    // The file's line ending is kept. Any "\r\n" in the file, or no line break at all (a new file
    // included), gives "\r\n"; only a file with bare "\n" breaks gets "\n".
    const QByteArray eol = data.contains("\r\n") || !data.contains('\n') ? "\r\n" : "\n";
    Lines lines = splitLines(data);

    std::optional<qsizetype> sectionLine;
    std::optional<qsizetype> keyLine;
    qsizetype lastContent = -1; // last non-blank line of the matching section
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        const Line line = classify(lines.lines[i]);
        if (line.kind == Line::Section) {
            // The header after the matching section ends the search, so a later duplicate section
            // is never changed.
            if (sectionLine)
                break;
            if (sameName(line.name, wantedSection)) {
                sectionLine = i;
                // Starting at the header line means an empty section gets its new entry directly
                // below the header.
                lastContent = i;
            }
        } else if (sectionLine) {
            if (!isBlank(lines.lines[i]))
                lastContent = i;
            if (line.kind == Line::Entry && sameName(line.name, wantedKey)) {
                keyLine = i;
                break;
            }
        }
    }

    // The last line gets a proper line end before anything is added after it.
    if (!lines.endsWithBreak && !lines.lines.isEmpty() && eol == "\r\n" &&
        !lines.lines.last().endsWith('\r')) {
        lines.lines.last() += '\r';
    }
    const auto withEol = [&](QByteArray bytes) {
        if (eol == "\r\n")
            bytes += '\r';
        return bytes;
    };
    const auto entryLine = [&](const QString &keyText) {
        return withEol(text::toGbk(keyText) + '=' + text::toGbk(value));
    };
    if (keyLine) {
        // Keep the key as the file spells it.
        lines.lines[*keyLine] = entryLine(classify(lines.lines[*keyLine]).name);
    } else if (sectionLine) {
        // For example, with the header at 2, entries at 3 and 4 and a blank line at 5, the entry
        // goes in at 5, and the blank line stays below it.
        lines.lines.insert(lastContent + 1, entryLine(wantedKey));
    } else {
        lines.lines.append(withEol('[' + text::toGbk(wantedSection) + ']'));
        lines.lines.append(entryLine(wantedKey));
    }

    QByteArray out;
    out.reserve(data.size() + 64);
    for (const QByteArray &line : std::as_const(lines.lines)) {
        out += line;
        // Every line gets its "\n" back, the last one included, so the saved file always ends with
        // a line break.
        out += '\n';
    }

    platform::AtomicFile file(filePath);
    file.setWriteThroughLink(true);
    // The checks stop at the first failing step, and any failure returns false.
    return file.open() && file.write(out) == out.size() && file.commit();
}

} // namespace velunar::settings
