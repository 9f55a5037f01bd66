#pragma once

#include <QString>
#include <QStringList>

namespace velunar::ui {

// Turns a Windows filter ("name|patterns|name|patterns", patterns separated by ";") into Qt name
// filters ("name (patterns separated by blanks)"). A trailing name without patterns is dropped.
QStringList qtNameFilters(const QString &windowsFilter);

// The file dialogs' filters, in the Windows form. Each ends with "所有文件(*.*)|*.*".
QString projectFileFilter();
QString pictureFileFilter();
QString videoFileFilter();
QString audioFileFilter();
QString animationFileFilter();
QString documentFileFilter();

// The kind of file a filter is for, from the patterns of its first entry: "项目", "图片",
// "视频", "音乐", "动画", "文档", or "文件" for any other.
QString fileKindOfFilter(const QString &windowsFilter);

// Appends ".extension" to a chosen file name that has no suffix of its own.
QString withDefaultExtension(const QString &path, const QString &extension);

} // namespace velunar::ui
