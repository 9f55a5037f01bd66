/*
 * Tests the temporary-name generator. A name is the lower-case hex of a tick count plus a counter,
 * followed by ".tmp". Names already taken by a file, a folder or a link are skipped, and nothing
 * is created for the name handed out. newTempPath puts its name directly in the private temporary
 * folder. Tests fix the ticks with setTempNameTicks, and TearDown clears that setting.
 */
#include "platform/paths.h"
#include "platform/tempnames.h"
#include "platform_helper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace velunar::platform;

namespace {

// Turns a name such as "abcde001.tmp" back into its number: chopped(4) drops ".tmp" and the rest
// is parsed as base 16. A name that does not parse adds a failure and gives 0.
quint64 numberOf(const QString &name)
{
    bool ok = false;
    const quint64 n = name.chopped(4).toULongLong(&ok, 16);
    EXPECT_TRUE(ok) << name.toStdString();
    return n;
}

// The inverse of numberOf: 0x1003 gives "1003.tmp", in lower case with no padding.
QString nameOf(quint64 n)
{
    return QString::number(n, 16) + QStringLiteral(".tmp");
}

} // namespace

class TempNamesTest : public IsolatedHomeTest {
protected:
    void TearDown() override
    {
        // Clears the tick source a test fixed, before the base class puts the environment back.
        setTempNameTicks({});
        IsolatedHomeTest::TearDown();
    }
};

TEST_F(TempNamesTest, NamesAreLowerCaseHexOfTicksPlusCounter)
{
    // A leading 0 is refused, so a name never carries padding digits.
    const QRegularExpression format(QStringLiteral("^[1-9a-f][0-9a-f]*\\.tmp$"));
    EXPECT_TRUE(format.match(newTempName(root())).hasMatch());

    // Within one millisecond every request still gets its own number.
    setTempNameTicks([] { return std::uint64_t(0xABCDE000); });
    const QString first = newTempName(root());
    const QString second = newTempName(root());
    EXPECT_TRUE(format.match(first).hasMatch()) << first.toStdString();
    // With the ticks fixed at 0xABCDE000 the number is still greater, so a counter is added on top
    // of the ticks. Two requests in the same tick differ by exactly one.
    EXPECT_GT(numberOf(first), 0xABCDE000u);
    EXPECT_EQ(numberOf(second), numberOf(first) + 1);
}

TEST_F(TempNamesTest, AdvancesPastFilesFoldersAndLinks)
{
    setTempNameTicks([] { return std::uint64_t(0x1000); });
    const quint64 n = numberOf(newTempName(root()));
    // The next request would give n + 1; occupy n + 1 .. n + 3 in three ways.
    ASSERT_TRUE(writeAll(root() + u'/' + nameOf(n + 1), "x"));
    ASSERT_TRUE(QDir(root()).mkdir(nameOf(n + 2)));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/nowhere"), root() + u'/' + nameOf(n + 3)));
    // Names n + 1 to n + 3 are taken, so three names are skipped and n + 4 comes back. The link at
    // n + 3 points at a missing file and still counts as taken.
    EXPECT_EQ(newTempName(root()), nameOf(n + 4));
    // Nothing was created for the name handed out.
    EXPECT_FALSE(QFile::exists(root() + u'/' + nameOf(n + 4)));
}

TEST_F(TempNamesTest, NewTempPathLiesInThePrivateFolder)
{
    const QString path = newTempPath();
    // section(u'/', 0, -2) drops the last part of the path, leaving the folder the name lies in.
    EXPECT_EQ(path.section(u'/', 0, -2), privateTempFolder());
    EXPECT_TRUE(path.endsWith(QStringLiteral(".tmp")));
}
