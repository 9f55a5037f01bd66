#pragma once

#include "ui/prompter.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace velunar::testing {

// Records every message box and answers from a script in order; a message the script does not
// expect is answered with the box's default (OK / No) and counted in unexpected().
class TestPrompter : public ui::Prompter {
public:
    void answer(Answer answer) { m_script.append(answer); }
    // Called with each message before it is answered (to look at the windows at that moment).
    void onMessage(std::function<void(const Message &)> hook) { m_hook = std::move(hook); }

    const QList<Message> &messages() const { return m_messages; }
    QStringList texts() const;
    int unexpected() const { return m_unexpected; }

    Answer message(const Message &message) override;
    QString openFile(const FileDialog &) override { return {}; }
    QString saveFile(const FileDialog &) override { return {}; }
    QString browseFolder(const QString &, const QString &, QWidget *) override { return {}; }
    std::optional<QFont> chooseFont(const QFont &, QWidget *) override { return {}; }
    std::optional<QColor> chooseColor(const QColor &, QWidget *) override { return {}; }

private:
    QList<Answer> m_script;
    QList<Message> m_messages;
    std::function<void(const Message &)> m_hook;
    int m_unexpected = 0;
};

} // namespace velunar::testing
