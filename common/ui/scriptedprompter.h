#pragma once

#include "ui/prompter.h"

#include <QList>
#include <QStringList>

namespace velunar::ui {

// The test prompter: records every prompt and answers from a script, in order. A prompt the
// script does not expect (none left, or a different kind) is recorded in unexpectedPrompts() and
// answered with Cancel / an empty result, so the test can fail on it.
class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, OpenFile, SaveFile, Folder, Font, Color };

    struct Prompt {
        Kind kind = Kind::Message;
        QString text; // message text, or the dialog title for the other kinds
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        bool escapeCancels = false;
        QStringList buttonTexts;
        FileDialog dialog; // file dialogs: every field as configured by the caller
        QString initialFolder;
    };

    // Scripted answers, consumed in order.
    void answerMessage(Answer answer);
    // The user leaves the next message box with Esc or its close button: the answer is the
    // box's own (Prompter::escapeAnswer).
    void answerEscape();
    void answerOpenFile(const QString &path); // empty: cancel
    void answerSaveFile(const QString &path); // empty: cancel
    void answerFolder(const QString &path);   // empty: cancel
    void answerFont(const std::optional<QFont> &font);
    void answerColor(const std::optional<QColor> &color);

    const QList<Prompt> &prompts() const { return m_prompts; }
    // Texts of the messages shown, in order (the usual check of a test).
    QStringList messageTexts() const;
    QStringList unexpectedPrompts() const { return m_unexpected; }
    int pendingAnswers() const { return int(m_script.size()); }
    void clear();

    Answer message(const Message &message) override;
    QString openFile(const FileDialog &dialog) override;
    QString saveFile(const FileDialog &dialog) override;
    QString browseFolder(const QString &title, const QString &initialFolder,
                         QWidget *owner = nullptr) override;
    std::optional<QFont> chooseFont(const QFont &initial, QWidget *owner = nullptr) override;
    std::optional<QColor> chooseColor(const QColor &initial, QWidget *owner = nullptr) override;

private:
    struct Reply {
        Kind kind;
        Answer answer = Answer::Cancel;
        bool escape = false;
        QString path;
        std::optional<QFont> font;
        std::optional<QColor> color;
    };

    // The next reply if it is of the expected kind; otherwise records the prompt as unexpected.
    std::optional<Reply> take(const Prompt &prompt);
    QString fileDialog(Kind kind, const FileDialog &dialog);

    QList<Reply> m_script;
    QList<Prompt> m_prompts;
    QStringList m_unexpected;
};

} // namespace velunar::ui
