#include "courseware/unpackbudget.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velunar::courseware;

// The budget of one courseware: twenty times its size in all, and per unpack the room its target
// had at the start less the reserve; declared sizes are checked first, written bytes as they come.
TEST(UnpackBudget, BoundsByTheRatioAndTheFreeSpace)
{
    constexpr qint64 mb = 1 << 20;
    qint64 free = 100 * mb;
    UnpackBudget budget(mb, [&free](const QString &) { return free; });
    EXPECT_EQ(budget.limit(), 20 * mb);
    ASSERT_TRUE(budget.begin(QStringLiteral("/t")));
    EXPECT_EQ(budget.room(), 20 * mb);
    EXPECT_TRUE(budget.allows(20 * mb));
    QString error;
    EXPECT_FALSE(budget.allows(20 * mb + 1, &error));
    EXPECT_TRUE(error.contains(QLatin1String("20 times"))) << error.toStdString();

    EXPECT_TRUE(budget.charge(15 * mb));
    EXPECT_FALSE(budget.charge(6 * mb));
    EXPECT_EQ(budget.written(), 15 * mb);
    // Another file of the courseware widens the bound.
    budget.addSource(mb);
    EXPECT_EQ(budget.room(), 25 * mb);

    // The next unpack goes to a disk with 20 MB free: 4 MB above the reserve.
    free = 20 * mb;
    ASSERT_TRUE(budget.begin(QStringLiteral("/u")));
    EXPECT_EQ(budget.room(), free - limits::freeSpaceReserve);
    EXPECT_TRUE(budget.charge(3 * mb));
    EXPECT_FALSE(budget.charge(2 * mb, &error));
    EXPECT_TRUE(error.contains(QLatin1String("free space"))) << error.toStdString();
    // A disk with no more than the reserve free takes nothing.
    free = limits::freeSpaceReserve;
    EXPECT_FALSE(budget.begin(QStringLiteral("/v"), &error));
    // Free space that cannot be measured leaves the ratio alone to bound.
    free = -1;
    ASSERT_TRUE(budget.begin(QStringLiteral("/w")));
    EXPECT_EQ(budget.room(), 40 * mb - 18 * mb);

    // Sizes near the top of the range neither overflow the limit nor the declared total.
    UnpackBudget huge(std::numeric_limits<qint64>::max() / 2, [](const QString &) { return -1; });
    EXPECT_EQ(huge.limit(), std::numeric_limits<qint64>::max());
    quint64 total = 4;
    EXPECT_TRUE(addDeclared(total, 0x7FFFFFFFFFFFFFF0ull));
    EXPECT_FALSE(addDeclared(total, 0x7FFFFFFFFFFFFFF0ull));
    EXPECT_FALSE(addDeclared(total, 0x10ull));
    EXPECT_EQ(total, 0x7FFFFFFFFFFFFFF4ull);
}
