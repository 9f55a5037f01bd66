#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>

// Points HOME, TMPDIR and the XDG folders at a fresh temporary folder for the life of a test,
// so nothing touches the real desktop or settings, and puts the old values back afterwards.
class IsolatedHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString root() const { return m_root.path(); }
    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString tmp() const { return m_root.path() + QStringLiteral("/tmp"); }
    QString config() const { return home() + QStringLiteral("/.config"); }

    static QByteArray readAll(const QString &path);
    static bool writeAll(const QString &path, const QByteArray &bytes);
    // The permission bits of path (not following a symlink); ~0u when it cannot be read.
    static unsigned modeOf(const QString &path);

    // Sets (or, for a null text, unsets) a variable until the end of the test.
    void setEnv(const char *name, const QString &value);

private:
    QTemporaryDir m_root;
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// The one application object of the test program (offscreen, able to make widgets), created on
// first use.
void ensureGuiApplication();

// Readable failure messages for Qt texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}
