/*
 * Implements the shared test fixture. SetUp gives each test fresh HOME and TMPDIR folders inside
 * its temporary root and unsets the XDG config and data homes. Every environment change made
 * through setEnv is recorded once and undone by TearDown. The file also holds small file helpers
 * and a one-time, display-free QApplication for widget tests.
 */
#include "platform_helper.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <sys/stat.h>

void IsolatedHomeTest::SetUp()
{
    ASSERT_TRUE(m_root.isValid());
    ASSERT_TRUE(QDir().mkpath(home()));
    ASSERT_TRUE(QDir().mkpath(tmp()));
    setEnv("HOME", home());
    setEnv("TMPDIR", tmp());
    setEnv("XDG_CONFIG_HOME", QString());
    setEnv("XDG_DATA_HOME", QString());
}

void IsolatedHomeTest::TearDown()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->constData(), 1);
        else
            ::unsetenv(name.c_str());
    }
    m_saved.clear();
}

void IsolatedHomeTest::setEnv(const char *name, const QString &value)
{
    // Only the first change to a name records its value. TearDown therefore restores what the
    // variable held before the test, not an intermediate value. A null QString unsets the
    // variable.
    if (!m_saved.count(name)) {
        const char *old = std::getenv(name);
        m_saved[name] = old ? std::optional<QByteArray>(QByteArray(old)) : std::nullopt;
    }
    if (value.isNull())
        ::unsetenv(name);
    else
        ::setenv(name, QFile::encodeName(value).constData(), 1);
}

QByteArray IsolatedHomeTest::readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty file compare
    // alike.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool IsolatedHomeTest::writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    // The offscreen platform is used unless one is already chosen, so widget tests need no
    // display. argc and argv are static because QApplication keeps referring to them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_platform";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the program ends; widgets need one too
}

unsigned IsolatedHomeTest::modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return ~0u;
    return st.st_mode & 07777;
}
