/*
 * Reads and writes the editor's user settings through readIniValue and writeIniValue, always on
 * one file and one section. It turns the raw text of particular keys into typed answers. Every
 * accessor reads the file anew. Most option values are compared as exact text, and leadingNumber
 * and optionNumber give the numeric reading of the same text. The recent-project list lives in
 * numbered keys that are read and written slot by slot.
 */
#include "settings/settings.h"

#include "platform/paths.h"
#include "settings/inifile.h"

#include <cmath>

namespace velunar::settings {

namespace {

// The fallback for both the update and the download address when its key is unset.
const QString defaultHost = QStringLiteral("http://127.0.0.1:8080");

QString withoutTrailingSlashes(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

QString settingsFilePath()
{
    return platform::programFolder() + QStringLiteral("/epm.ini");
}

QString settingsSection()
{
    return QStringLiteral("系统设置");
}

QString readSetting(const QString &key, const QString &defaultValue)
{
    return readIniValue(settingsFilePath(), settingsSection(), key, defaultValue);
}

bool writeSetting(const QString &key, const QString &value)
{
    return writeIniValue(settingsFilePath(), settingsSection(), key, value);
}

QString projectOptionText()
{
    return readSetting(keys::projectOption, QStringLiteral("1"));
}

// Compared as text: '2' previews, '1' (also the default) opens the page window, and any other
// text, '1.0' or '01' included, does nothing.
ProjectAction projectAction()
{
    const QString option = projectOptionText();
    if (option == QLatin1String("2"))
        return ProjectAction::StartPreview;
    if (option == QLatin1String("1"))
        return ProjectAction::OpenPageWindow;
    return ProjectAction::Nothing;
}

QString buildOptionText()
{
    return readSetting(keys::buildOption, QStringLiteral("2"));
}

QString packOptionTextForPackaging()
{
    return readSetting(keys::packOption, QStringLiteral("1"));
}

// Same key as packOptionTextForPackaging, but a missing key reads '3' here instead of '1'.
QString packOptionTextForDialog()
{
    return readSetting(keys::packOption, QStringLiteral("3"));
}

QString autoOpenText()
{
    return readSetting(keys::autoOpen, QStringLiteral("0"));
}

// True only for exactly '0', which is also the default, so a missing key opens the folder.
bool autoOpenAfterPackaging()
{
    return autoOpenText() == QLatin1String("0");
}

QString defaultBackground()
{
    return readSetting(keys::defaultBackground, QStringLiteral("#背景1"));
}

QString updateBaseUrl()
{
    return withoutTrailingSlashes(readSetting(keys::updateAddress, defaultHost));
}

QString downloadBaseUrl()
{
    return withoutTrailingSlashes(readSetting(keys::downloadAddress, defaultHost));
}

// Unparseable text, NaN and infinities fall back to 3. A finite value of zero or less gives 0,
// which means off. For example, '1.5' gives 1.5, 'abc' gives 3 and '-5' gives 0.
double autosaveMinutes()
{
    bool ok = false;
    const double minutes = readSetting(keys::autosaveMinutes, QStringLiteral("3")).toDouble(&ok);
    if (!ok || !std::isfinite(minutes))
        return 3.0;
    return minutes > 0 ? minutes : 0.0;
}

// Reads slots 1 to 8 in order and skips empty ones and later duplicates. A file with 最近项目1=a,
// 最近项目2 empty, 最近项目3=a and 最近项目4=b yields [a, b].
QStringList recentProjects()
{
    QStringList paths;
    for (int k = 1; k <= limits::recentProjects; ++k) {
        const QString path = readSetting(keys::recentProjectPrefix + QString::number(k), QString());
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

// Slot k takes paths[k-1], and value() yields empty past the list's end. Entries beyond 8 are
// ignored and the remaining slots are emptied. Write failures are ignored.
void setRecentProjects(const QStringList &paths)
{
    for (int k = 1; k <= limits::recentProjects; ++k) {
        const QString key = keys::recentProjectPrefix + QString::number(k);
        const QString path = paths.value(k - 1);
        // An empty place is written only where the file names one, so a fresh file stays short.
        if (!path.isEmpty() || !readSetting(key, QString()).isEmpty())
            writeSetting(key, path);
    }
}

QString lastFolder(const QString &kind)
{
    return readSetting(kind + keys::lastFolderSuffix, QString());
}

// Writes only when both texts are non-empty and the stored folder differs, so choosing the same
// folder again does not rewrite the file.
void setLastFolder(const QString &kind, const QString &folder)
{
    if (!kind.isEmpty() && !folder.isEmpty() && lastFolder(kind) != folder)
        writeSetting(kind + keys::lastFolderSuffix, folder);
}

// Takes the longest numeric prefix after spaces and tabs. For example, ' -2.5e3x' reads '-2.5e3'
// and gives -2500, and '4e+' reads '4' and gives 4.
double leadingNumber(const QString &text)
{
    // Blanks, an optional sign, digits, an optional fraction and an optional exponent; whatever
    // follows is ignored.
    int i = 0;
    const int n = text.size();
    auto isDigit = [&](int at) { return at < n && text.at(at) >= u'0' && text.at(at) <= u'9'; };
    while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    bool digits = false;
    while (isDigit(i)) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            digits = true;
        }
    }
    // A sign or point with no digit on either side, like '-.' or '+', is not a number.
    if (!digits)
        return 0.0;
    // The exponent is consumed only when at least one digit follows it; otherwise i stays before
    // the 'e'.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        int j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    // Text too large for a double, such as '1e999', ends as 0 through one of the two checks.
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Compares the numeric reading with each whole option in turn. '2.0' and '2abc' give 2, while
// '2.5' and '0' give nothing. A maxOption of 0 or less always gives nothing.
std::optional<int> optionNumber(const QString &text, int maxOption)
{
    const double value = leadingNumber(text);
    for (int option = 1; option <= maxOption; ++option) {
        if (std::fabs(value - option) < 1e-7)
            return option;
    }
    return std::nullopt;
}

} // namespace velunar::settings
