#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velunar::settings {

// The editor's user settings: the file "epm.ini" in the program folder, section "系统设置".
// Every reader goes to the file again, so a change made by another dialog (or by hand) is seen at
// once; nothing is cached. A missing file or key yields the default given by the reader.

namespace keys {
inline const QString projectOption = QStringLiteral("项目选项");
inline const QString buildOption = QStringLiteral("编译选项");
inline const QString packOption = QStringLiteral("是否打包");
inline const QString autoOpen = QStringLiteral("自动打开");
inline const QString defaultBackground = QStringLiteral("默认背景");
inline const QString updateAddress = QStringLiteral("更新地址");
inline const QString downloadAddress = QStringLiteral("下载地址");
inline const QString autosaveMinutes = QStringLiteral("自动保存");
// "最近项目1" … "最近项目8", the most recent first; an empty value is an empty place.
inline const QString recentProjectPrefix = QStringLiteral("最近项目");
// Kind of file + "文件夹" ("图片文件夹", "项目文件夹", …): the folder last used for it.
inline const QString lastFolderSuffix = QStringLiteral("文件夹");
} // namespace keys

QString settingsFilePath();
QString settingsSection();

QString readSetting(const QString &key, const QString &defaultValue);
// Creates the file, section and key as needed. Callers generally ignore a failed write.
bool writeSetting(const QString &key, const QString &value);

// "项目选项": what New and Open do afterwards, compared as text.
enum class ProjectAction { OpenPageWindow, StartPreview, Nothing };
QString projectOptionText(); // default "1"
ProjectAction projectAction();

// "编译选项": "1" one self-contained executable, "2" executable plus resources.
QString buildOptionText(); // default "2"

// "是否打包": "0" packs the resources into one data file, "1" keeps separate files. Packaging and
// the options dialog read it with different defaults.
QString packOptionTextForPackaging(); // default "1"
QString packOptionTextForDialog();    // default "3"

// "自动打开": "0" opens the output folder after a successful packaging.
QString autoOpenText(); // default "0"
bool autoOpenAfterPackaging();

// "默认背景": the background value of new projects and pages.
QString defaultBackground(); // default "#背景1"

// "自动保存": minutes between two autosaves of a modified project (fractions allowed). Missing
// or not a number: 3. Zero or less turns autosave off (returns 0).
double autosaveMinutes();

// The recent projects, most recent first, at most limits::recentProjects of them.
namespace limits {
inline constexpr int recentProjects = 8;
}
QStringList recentProjects();
// Writes the list (cut to the limit); the places beyond it are emptied.
void setRecentProjects(const QStringList &paths);

// The folder a file dialog for that kind of file ("图片", "项目", …) last chose from; empty when
// none was kept.
QString lastFolder(const QString &kind);
void setLastFolder(const QString &kind, const QString &folder);

// Base addresses of the update host and the download host, without a trailing "/".
QString updateBaseUrl();
QString downloadBaseUrl();

// The leading decimal number of a text the way the option dialog compares it ("2.0" is 2,
// " 3x" is 3, "" and "abc" are 0).
double leadingNumber(const QString &text);
// The option number 1..maxOption a text stands for when compared numerically (within 1e-7).
std::optional<int> optionNumber(const QString &text, int maxOption);

} // namespace velunar::settings
