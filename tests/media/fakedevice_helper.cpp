/*
 * Stands in for the real command sender without playing anything. send records each command, then
 * splits it on blanks and acts on its first word, compared in lower case. An "open" keeps the word
 * after the last "alias" in a hash from alias to mode, starting at "stopped". Every other verb
 * must name a known alias as its second word, and it then sets or reads that alias's mode.
 * finishAll and commandsStartingWith work afterwards on the same hash and the recorded list.
 */
#include "fakedevice_helper.h"

int FakeDevice::send(const QString &command, QString *reply)
{
    using namespace velunar::media;
    commands << command;
    if (reply)
        reply->clear();
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return MciUnrecognizedCommand;
    const QString verb = words.first().toLower();
    if (verb == QLatin1String("open")) {
        // The last "alias" wins when several appear. The word itself is matched in any case, but
        // the name after it is stored exactly as written.
        qsizetype at = -1;
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (words.at(k).compare(QLatin1String("alias"), Qt::CaseInsensitive) == 0)
                at = k;
        }
        if (!acceptOpen || at < 0 || at + 1 >= words.size())
            return MciInvalidFile;
        m_lastAlias = words.at(at + 1);
        m_modes.insert(m_lastAlias, QStringLiteral("stopped"));
        return MciOk;
    }
    // This check comes before the verb is looked at. A closed or never-opened alias fails with
    // MciInvalidDeviceId, and an unknown verb on a known alias returns MciOk.
    if (words.size() < 2 || !m_modes.contains(words.at(1)))
        return MciInvalidDeviceId;
    const QString alias = words.at(1);
    if (verb == QLatin1String("play") || verb == QLatin1String("resume"))
        m_modes[alias] = QStringLiteral("playing");
    else if (verb == QLatin1String("pause"))
        m_modes[alias] = QStringLiteral("paused");
    else if (verb == QLatin1String("stop"))
        m_modes[alias] = QStringLiteral("stopped");
    else if (verb == QLatin1String("close"))
        m_modes.remove(alias);
    else if (verb == QLatin1String("status") && reply)
        *reply = m_modes.value(alias);
    else if (verb == QLatin1String("where") && reply)
        *reply = naturalSize;
    return MciOk;
}

void FakeDevice::finishAll()
{
    for (auto it = m_modes.begin(); it != m_modes.end(); ++it)
        it.value() = QStringLiteral("stopped");
}

QStringList FakeDevice::commandsStartingWith(const QString &verb) const
{
    QStringList found;
    for (const QString &command : commands) {
        // The blank after the verb makes "stop" match "stop x" but not "stopped x".
        if (command.startsWith(verb + QLatin1Char(' ')))
            found << command;
    }
    return found;
}
