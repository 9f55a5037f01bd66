#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace velunar::ui {

// Every message box, question, file dialog, folder browser, font and colour dialog goes through
// the Prompter. Production shows Qt dialogs (QtPrompter); tests install a ScriptedPrompter that
// records each prompt and returns scripted answers.
class Prompter {
public:
    enum class Icon { None, Information, Question, Warning, Error };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Message {
        QString text;
        QString title; // empty: "信息："
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QWidget *owner = nullptr; // nullptr: owned by no window
        // Esc, or closing the box, answers Cancel also where the box has no Cancel button: for a
        // question whose No throws work away, leaving the box must not count as No.
        bool escapeCancels = false;
        // Texts for the buttons in their order, replacing the usual ones (a Yes/No question whose
        // answers are "恢复" and "放弃"); empty: the usual texts.
        QStringList buttonTexts = {};
    };

    struct FileDialog {
        QString title;
        // Windows form: display names and pattern lists alternating, separated by "|", e.g.
        // "课件项目文件(*.epm)|*.epm". Production turns it into Qt name filters.
        QString filter;
        QString defaultExtension; // without the dot, e.g. "epm"; appended when the name has none
        QString initialFolder;
        QString fileName; // initial file name (may be a full path)
        QWidget *owner = nullptr;
    };

    virtual ~Prompter() = default;

    virtual Answer message(const Message &message) = 0;
    // Empty when cancelled.
    virtual QString openFile(const FileDialog &dialog) = 0;
    virtual QString saveFile(const FileDialog &dialog) = 0;
    virtual QString browseFolder(const QString &title, const QString &initialFolder,
                                 QWidget *owner = nullptr) = 0;
    virtual std::optional<QFont> chooseFont(const QFont &initial, QWidget *owner = nullptr) = 0;
    virtual std::optional<QColor> chooseColor(const QColor &initial, QWidget *owner = nullptr) = 0;

    // What Esc, or closing the box, answers (as on Windows): Cancel where the box has a Cancel
    // button or the message asks for it, otherwise No for a Yes/No question, otherwise OK.
    static Answer escapeAnswer(const Message &message)
    {
        switch (message.buttons) {
        case Buttons::Ok:
            return message.escapeCancels ? Answer::Cancel : Answer::Ok;
        case Buttons::YesNo:
            return message.escapeCancels ? Answer::Cancel : Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            break;
        }
        return Answer::Cancel;
    }

    // Convenience: a plain message box with OK.
    Answer inform(const QString &text, const QString &title = QString(), Icon icon = Icon::None)
    {
        return message({text, title, icon, Buttons::Ok, nullptr});
    }
};

// The title of a message box that gives none of its own.
inline QString defaultMessageTitle()
{
    return QStringLiteral("信息：");
}

} // namespace velunar::ui
