#pragma once

#include "ui/prompter.h"

namespace velunar::ui {

// The production prompter: Qt message boxes and Qt's file, folder, font and colour dialogs.
class QtPrompter : public Prompter {
public:
    Answer message(const Message &message) override;
    QString openFile(const FileDialog &dialog) override;
    QString saveFile(const FileDialog &dialog) override;
    QString browseFolder(const QString &title, const QString &initialFolder,
                         QWidget *owner = nullptr) override;
    std::optional<QFont> chooseFont(const QFont &initial, QWidget *owner = nullptr) override;
    std::optional<QColor> chooseColor(const QColor &initial, QWidget *owner = nullptr) override;
};

} // namespace velunar::ui
