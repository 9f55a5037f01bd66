#pragma once

#include "ui/prompter.h"

namespace velunar::editor {

// The editor's prompter: passes every prompt on to the one it wraps, and lets each file dialog
// start in the folder last chosen from for its kind of file (the kind its filter is for:
// projects, pictures, videos, music, animations, documents), kept in the settings file. A dialog
// given a file name with a folder of its own (the file a row names now) starts there instead.
class FolderMemoryPrompter : public ui::Prompter {
public:
    explicit FolderMemoryPrompter(ui::Prompter &inner) : m_inner(inner) {}

    Answer message(const Message &message) override { return m_inner.message(message); }
    QString openFile(const FileDialog &dialog) override;
    QString saveFile(const FileDialog &dialog) override;
    QString browseFolder(const QString &title, const QString &initialFolder,
                         QWidget *owner = nullptr) override;
    std::optional<QFont> chooseFont(const QFont &initial, QWidget *owner = nullptr) override
    {
        return m_inner.chooseFont(initial, owner);
    }
    std::optional<QColor> chooseColor(const QColor &initial, QWidget *owner = nullptr) override
    {
        return m_inner.chooseColor(initial, owner);
    }

    // The dialog as it is shown: its starting folder set from the remembered one.
    static FileDialog withRememberedFolder(const FileDialog &dialog);
    // Keeps the chosen file's folder for the dialog's kind.
    static void remember(const FileDialog &dialog, const QString &chosen);

private:
    ui::Prompter &m_inner;
};

} // namespace velunar::editor
