#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>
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

    // Sets (or, for a null text, unsets) a variable until the end of the test.
    void setEnv(const char *name, const QString &value);

private:
    QTemporaryDir m_root;
    std::map<std::string, std::optional<QByteArray>> m_saved;
};
