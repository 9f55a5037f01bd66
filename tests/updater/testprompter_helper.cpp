/*
 * Logs each message, passes it to the hook, then answers from the script in order. Once the script
 * is used up, non-OK boxes count as unexpected and get No for yes/no, otherwise OK.
 */
#include "testprompter_helper.h"

namespace velunar::testing {

QStringList TestPrompter::texts() const
{
    QStringList texts;
    for (const Message &message : m_messages)
        texts.append(message.text);
    return texts;
}

ui::Prompter::Answer TestPrompter::message(const Message &message)
{
    m_messages.append(message);
    if (m_hook)
        m_hook(message);
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    if (message.buttons != Buttons::Ok)
        ++m_unexpected;
    return message.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}

} // namespace velunar::testing
