#pragma once

// Test doubles for the project lifecycle and the settings dialogs: a prompter that answers from a
// script and records every prompt, a modal runner that hands each dialog to the test, a screen of
// a fixed size and a main window view that records what it is told.

#include "document/mainwindowview.h"
#include "ui/modalrunner.h"
#include "ui/prompter.h"
#include "ui/screen.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

namespace velunar::lctest {

class TestPrompter : public ui::Prompter {
public:
    enum class Kind { Message, OpenFile, SaveFile, Other };

    struct Prompt {
        Kind kind = Kind::Message;
        QString text; // message text, or the file dialog's title
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        FileDialog dialog;
        bool escapeCancels = false;
    };

    void answerMessage(Answer answer) { m_script.append({Kind::Message, answer, {}}); }
    // Esc or the close button on the next message box: the box's own answer.
    void answerEscape() { m_script.append({Kind::Message, Answer::Cancel, {}, true}); }
    void answerOpenFile(const QString &path) { m_script.append({Kind::OpenFile, {}, path}); }
    void answerSaveFile(const QString &path) { m_script.append({Kind::SaveFile, {}, path}); }

    const QList<Prompt> &prompts() const { return m_prompts; }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Prompt &prompt : m_prompts) {
            if (prompt.kind == Kind::Message)
                texts << prompt.text;
        }
        return texts;
    }
    // Prompts nobody scripted, and scripted answers nobody asked for.
    QStringList problems() const
    {
        QStringList all = m_unexpected;
        for (int i = 0; i < m_script.size(); ++i)
            all << QStringLiteral("unused scripted answer %1").arg(i);
        return all;
    }
    void clear()
    {
        m_prompts.clear();
        m_script.clear();
        m_unexpected.clear();
    }

    Answer message(const Message &message) override
    {
        Prompt prompt{Kind::Message,   message.text, message.title,        message.icon,
                      message.buttons, {},           message.escapeCancels};
        m_prompts.append(prompt);
        if (const Reply *reply = take(Kind::Message, message.text))
            return reply->escape ? escapeAnswer(message) : reply->answer;
        return Answer::Cancel;
    }
    QString openFile(const FileDialog &dialog) override { return file(Kind::OpenFile, dialog); }
    QString saveFile(const FileDialog &dialog) override { return file(Kind::SaveFile, dialog); }
    QString browseFolder(const QString &title, const QString &, QWidget *) override
    {
        m_unexpected << QStringLiteral("folder browser: ") + title;
        return {};
    }
    std::optional<QFont> chooseFont(const QFont &, QWidget *) override
    {
        m_unexpected << QStringLiteral("font dialog");
        return std::nullopt;
    }
    std::optional<QColor> chooseColor(const QColor &, QWidget *) override
    {
        m_unexpected << QStringLiteral("colour dialog");
        return std::nullopt;
    }

private:
    struct Reply {
        Kind kind;
        Answer answer;
        QString path;
        bool escape = false;
    };

    QString file(Kind kind, const FileDialog &dialog)
    {
        Prompt prompt;
        prompt.kind = kind;
        prompt.text = dialog.title;
        prompt.dialog = dialog;
        m_prompts.append(prompt);
        if (const Reply *reply = take(kind, dialog.title))
            return reply->path;
        return {};
    }

    const Reply *take(Kind kind, const QString &what)
    {
        if (m_script.isEmpty() || m_script.first().kind != kind) {
            m_unexpected << QStringLiteral("unexpected prompt: ") + what;
            return nullptr;
        }
        m_current = m_script.takeFirst();
        return &m_current;
    }

    QList<Reply> m_script;
    Reply m_current{};
    QList<Prompt> m_prompts;
    QStringList m_unexpected;
};

// Shows each dialog, hands it to the next queued handler to drive by object names, and rejects it
// if the handler left it open.
class TestModalRunner : public ui::ModalRunner {
public:
    using Handler = std::function<void(QDialog &)>;

    void onNext(Handler handler) { m_handlers.append(std::move(handler)); }
    int runs() const { return m_runs; }

    int run(QDialog &dialog) override
    {
        ++m_runs;
        dialog.show();
        if (!m_handlers.isEmpty())
            m_handlers.takeFirst()(dialog);
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    }

private:
    QList<Handler> m_handlers;
    int m_runs = 0;
};

class TestScreen : public ui::Screen {
public:
    explicit TestScreen(QSize size = QSize(1024, 768)) : m_size(size) {}
    QSize size() const override { return m_size; }
    bool changeMode(const QSize &) override { return false; }
    void setSize(QSize size) { m_size = size; }

private:
    QSize m_size;
};

class TestMainWindowView : public editor::MainWindowView {
public:
    void setCaption(const QString &caption) override { m_caption = caption; }
    QString caption() const override { return m_caption; }
    void setStatusText(const QString &text) override { m_status = text; }
    QString statusText() const override { return m_status; }
    void showSideMenuGroup(int group) override { sideMenuGroups.append(group); }
    void restoreSystemMenu() override { ++systemMenuRestores; }
    QWidget *dialogOwner() override { return nullptr; }

    QList<int> sideMenuGroups;
    int systemMenuRestores = 0;

private:
    QString m_caption = QStringLiteral("Velunar");
    QString m_status;
};

} // namespace velunar::lctest
