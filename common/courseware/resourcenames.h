#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace velunar::courseware {

// The names under which the files of one resource category are stored in the package's
// category folder. Each source is stored once under one name. Names that differ only in case
// count as the same name, because a package is often copied onto media that ignore case: a
// source whose name is taken by a file of other content gets the name with "(2)", "(3)", …
// before its extension ("pic.jpg", "pic(2).jpg"), while a source with the same bytes as a file
// already stored under that name shares it.
class ResourceNames {
public:
    // Whether the file stored under `storedName` holds the same bytes as the source at hand.
    using SameContent = std::function<bool(const QString &storedName)>;

    struct Placement {
        QString name;
        bool needsCopy = false; // false: the source is stored already under name
    };

    // The name for a source (known by its entry text) that wants `wantedName`.
    Placement place(const QString &entry, const QString &wantedName, const SameContent &same);
    // The name a source was given, empty when it was never placed.
    QString nameOf(const QString &entry) const { return m_byEntry.value(entry); }

    // "pic.jpg" with n = 2 is "pic(2).jpg"; a name without an extension gets the number at its
    // end.
    static QString numbered(const QString &name, int n);

private:
    static QString folded(const QString &name) { return name.toCaseFolded(); }
    void take(const QString &entry, const QString &wanted, const QString &name);

    QHash<QString, QString> m_byEntry;      // entry text -> stored name
    QHash<QString, QStringList> m_byWanted; // folded wanted name -> names stored for it
    QHash<QString, QString> m_stored;       // folded stored name -> stored name
};

} // namespace velunar::courseware
