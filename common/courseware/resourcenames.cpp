#include "resourcenames.h"

namespace velunar::courseware {

QString ResourceNames::numbered(const QString &name, int n)
{
    const QString mark = QStringLiteral("(%1)").arg(n);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + mark;
    return name.left(dot) + mark + name.mid(dot);
}

void ResourceNames::take(const QString &entry, const QString &wanted, const QString &name)
{
    m_byEntry.insert(entry, name);
    m_byWanted[folded(wanted)].append(name);
    m_stored.insert(folded(name), name);
}

ResourceNames::Placement ResourceNames::place(const QString &entry, const QString &wantedName,
                                              const SameContent &same)
{
    if (const auto known = m_byEntry.constFind(entry); known != m_byEntry.cend())
        return {known.value(), false};
    // Files stored for this name so far, in the order they came, and a file that was given
    // this name as its numbered one: one with the same bytes is shared.
    QStringList candidates = m_byWanted.value(folded(wantedName));
    if (const QString holder = m_stored.value(folded(wantedName));
        !holder.isEmpty() && !candidates.contains(holder))
        candidates.append(holder);
    for (const QString &stored : std::as_const(candidates)) {
        if (same && same(stored)) {
            m_byEntry.insert(entry, stored);
            return {stored, false};
        }
    }
    QString name = wantedName;
    for (int n = 2; m_stored.contains(folded(name)); ++n)
        name = numbered(wantedName, n);
    take(entry, wantedName, name);
    return {name, true};
}

} // namespace velunar::courseware
