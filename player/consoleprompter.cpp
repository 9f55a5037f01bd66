/*
 * Writes each message's text to stderr as one UTF-8 line, then answers a yes/no question with No
 * and any other message with Ok.
 */
#include "consoleprompter.h"

#include <cstdio>

namespace velunar::player {

ui::Prompter::Answer ConsolePrompter::message(const Message &message)
{
    const QByteArray line = message.text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    switch (message.buttons) {
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::Ok:
        return Answer::Ok;
    }
    return Answer::Ok;
}

} // namespace velunar::player
