#pragma once

#include "ui/prompter.h"

namespace velunar::player {

// The prompter of an unattended self-test run: each message goes to stderr as one line, a
// question is answered No (go on unchanged), every dialog is cancelled.
class ConsolePrompter : public ui::Prompter {
public:
    Answer message(const Message &message) override;
    QString openFile(const FileDialog &) override { return {}; }
    QString saveFile(const FileDialog &) override { return {}; }
    QString browseFolder(const QString &, const QString &, QWidget *) override { return {}; }
    std::optional<QFont> chooseFont(const QFont &, QWidget *) override { return std::nullopt; }
    std::optional<QColor> chooseColor(const QColor &, QWidget *) override { return std::nullopt; }
};

} // namespace velunar::player
