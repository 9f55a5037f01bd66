/*
 * Replays scripted answers for tests. The answer functions queue Reply entries. Each prompt method
 * fills a Prompt and passes it to take(), which logs it, checks that the next scripted reply is
 * for the same kind of prompt, and consumes it. On a mismatch or an empty script the reply stays
 * queued, a line goes into the unexpected list, and the prompt acts as cancelled. clear() empties
 * all three lists.
 */
#include "ui/scriptedprompter.h"

namespace velunar::ui {

namespace {

QString kindName(ScriptedPrompter::Kind kind)
{
    switch (kind) {
    case ScriptedPrompter::Kind::Message:
        return QStringLiteral("message");
    case ScriptedPrompter::Kind::OpenFile:
        return QStringLiteral("open file");
    case ScriptedPrompter::Kind::SaveFile:
        return QStringLiteral("save file");
    case ScriptedPrompter::Kind::Folder:
        return QStringLiteral("folder");
    case ScriptedPrompter::Kind::Font:
        return QStringLiteral("font");
    case ScriptedPrompter::Kind::Color:
        return QStringLiteral("colour");
    }
    return {};
}

} // namespace

void ScriptedPrompter::answerMessage(Answer answer)
{
    // Reply fields in order: kind, answer, escape flag, path, font and colour; fields this kind
    // does not use stay empty.
    m_script.append({Kind::Message, answer, false, {}, {}, {}});
}

void ScriptedPrompter::answerEscape()
{
    // For an escape reply the stored answer is unused: message() works out the answer from the
    // message's own buttons when the message is shown.
    m_script.append({Kind::Message, Answer::Cancel, true, {}, {}, {}});
}

void ScriptedPrompter::answerOpenFile(const QString &path)
{
    m_script.append({Kind::OpenFile, Answer::Ok, false, path, {}, {}});
}

void ScriptedPrompter::answerSaveFile(const QString &path)
{
    m_script.append({Kind::SaveFile, Answer::Ok, false, path, {}, {}});
}

void ScriptedPrompter::answerFolder(const QString &path)
{
    m_script.append({Kind::Folder, Answer::Ok, false, path, {}, {}});
}

void ScriptedPrompter::answerFont(const std::optional<QFont> &font)
{
    m_script.append({Kind::Font, Answer::Ok, false, {}, font, {}});
}

void ScriptedPrompter::answerColor(const std::optional<QColor> &color)
{
    m_script.append({Kind::Color, Answer::Ok, false, {}, {}, color});
}

QStringList ScriptedPrompter::messageTexts() const
{
    QStringList texts;
    for (const Prompt &prompt : m_prompts) {
        if (prompt.kind == Kind::Message)
            texts << prompt.text;
    }
    return texts;
}

void ScriptedPrompter::clear()
{
    m_script.clear();
    m_prompts.clear();
    m_unexpected.clear();
}

std::optional<ScriptedPrompter::Reply> ScriptedPrompter::take(const Prompt &prompt)
{
    m_prompts.append(prompt);
    // Only the kind is compared, not the text, so a scripted reply answers whichever prompt of
    // that kind comes next.
    if (m_script.isEmpty() || m_script.first().kind != prompt.kind) {
        const QString expected =
            m_script.isEmpty() ? QStringLiteral("nothing") : kindName(m_script.first().kind);
        // Example line: message "Save?" (title "信息：") while expecting open file.
        m_unexpected << QStringLiteral("%1 \"%2\" (title \"%3\") while expecting %4")
                            .arg(kindName(prompt.kind), prompt.text, prompt.title, expected);
        return std::nullopt;
    }
    return m_script.takeFirst();
}

Prompter::Answer ScriptedPrompter::message(const Message &message)
{
    Prompt prompt;
    prompt.kind = Kind::Message;
    prompt.text = message.text;
    // An empty title is recorded as the box would show it, so tests compare against the shown
    // title.
    prompt.title = message.title.isEmpty() ? defaultMessageTitle() : message.title;
    prompt.icon = message.icon;
    prompt.buttons = message.buttons;
    prompt.escapeCancels = message.escapeCancels;
    prompt.buttonTexts = message.buttonTexts;
    const std::optional<Reply> reply = take(prompt);
    if (!reply)
        return Answer::Cancel;
    return reply->escape ? escapeAnswer(message) : reply->answer;
}

QString ScriptedPrompter::fileDialog(Kind kind, const FileDialog &dialog)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.text = dialog.title;
    // File prompts use the title as their text too, so the unexpected-prompt line shows it twice.
    prompt.title = dialog.title;
    prompt.dialog = dialog;
    prompt.initialFolder = dialog.initialFolder;
    const std::optional<Reply> reply = take(prompt);
    return reply ? reply->path : QString();
}

QString ScriptedPrompter::openFile(const FileDialog &dialog)
{
    return fileDialog(Kind::OpenFile, dialog);
}

QString ScriptedPrompter::saveFile(const FileDialog &dialog)
{
    return fileDialog(Kind::SaveFile, dialog);
}

QString ScriptedPrompter::browseFolder(const QString &title, const QString &initialFolder,
                                       QWidget *)
{
    Prompt prompt;
    prompt.kind = Kind::Folder;
    prompt.text = title;
    prompt.title = title;
    prompt.initialFolder = initialFolder;
    const std::optional<Reply> reply = take(prompt);
    return reply ? reply->path : QString();
}

std::optional<QFont> ScriptedPrompter::chooseFont(const QFont &initial, QWidget *)
{
    Prompt prompt;
    prompt.kind = Kind::Font;
    // The text is the initial font's toString form, and for colours the initial colour's name, so
    // tests can check what the dialog started from.
    prompt.text = initial.toString();
    const std::optional<Reply> reply = take(prompt);
    // A scripted nullopt font reads as cancelled, the same as a mismatch.
    return reply ? reply->font : std::nullopt;
}

std::optional<QColor> ScriptedPrompter::chooseColor(const QColor &initial, QWidget *)
{
    Prompt prompt;
    prompt.kind = Kind::Color;
    prompt.text = initial.name();
    const std::optional<Reply> reply = take(prompt);
    return reply ? reply->color : std::nullopt;
}

} // namespace velunar::ui
