// Finding children by name through the element's index: it must always give what a search of
// the children in document order gives, through appends, removals and renames.

#include "document/element.h"
#include "document/storedtext.h"
#include "document_helper.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ctime>

using namespace velunar::document;
using namespace velunar::document::testing;

namespace {

// Milliseconds of processor time since start: a busy machine does not count.
qint64 cpuMs(std::clock_t start)
{
    return qint64(std::clock() - start) * 1000 / CLOCKS_PER_SEC;
}

// The first child of that decoded name in document order, by plain search.
Element *searched(const Element &parent, const QString &name)
{
    for (qsizetype i = 0; i < parent.childCount(); ++i) {
        if (unescapeStored(parent.child(i)->storedName()) == name)
            return parent.child(i);
    }
    return nullptr;
}

} // namespace

TEST(ElementIndex, AgreesWithASearchThroughAppendsRemovalsAndRenames)
{
    // Few names, so most of them repeat; one is stored with an escape.
    const QStringList names{QStringLiteral("页面1"),    QStringLiteral("页面2"),
                            QStringLiteral("文本框1"),  QStringLiteral("a&b"),
                            QStringLiteral("附加资源"), QStringLiteral("x")};
    QRandomGenerator random(10);
    Element root(QStringLiteral("根"));
    bool indexed = false;
    for (int step = 0; step < 5000; ++step) {
        const qsizetype count = root.childCount();
        const int op = count < 4 ? 0 : int(random.bounded(3));
        const QString name = names.at(random.bounded(int(names.size())));
        if (op == 0 || count < 40) {
            root.appendChild(std::make_unique<Element>(escapeStored(name)));
        } else if (op == 1) {
            ASSERT_TRUE(root.removeChild(root.child(random.bounded(int(count)))));
        } else {
            root.child(random.bounded(int(count)))->setStoredName(escapeStored(name));
        }
        indexed = indexed || root.hasNameIndex();
        ASSERT_TRUE(root.nameIndexConsistent()) << "step " << step;
        for (const QString &n : names)
            ASSERT_EQ(root.findChild(n), searched(root, n)) << "step " << step;
        ASSERT_EQ(root.findChild(QStringLiteral("a&amp;b")), nullptr);
    }
    EXPECT_TRUE(indexed);

    // A copy has its own index over its own children.
    const Element copy(root);
    EXPECT_TRUE(copy.nameIndexConsistent());
    for (const QString &n : names) {
        EXPECT_EQ(copy.findChild(n) == nullptr, root.findChild(n) == nullptr);
        if (Element *found = copy.findChild(n)) {
            EXPECT_EQ(found->parent(), &copy);
        }
    }
}

// The page operations of the editor on a project of many pages: insert before page 1 renames
// every page upwards, delete renames them back; each path by name finds the page of that number.
TEST(ElementIndex, PagePathsFollowInsertAndDeleteInALargeProject)
{
    constexpr int pages = 20000;
    ProjectDocument doc;
    doc.newDocument(QStringLiteral("根"));
    for (int k = 1; k <= pages; ++k) {
        ASSERT_TRUE(doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面%1").arg(k),
                                    QStringLiteral("第%1页").arg(k)));
    }
    const auto page = [](int k) { return QStringLiteral("@1/页面%1").arg(k); };

    const std::clock_t started = std::clock();
    for (int k = pages; k >= 1; --k)
        ASSERT_TRUE(doc.renameElement(page(k), QStringLiteral("页面%1").arg(k + 1)));
    ASSERT_TRUE(
        doc.insertChild(QStringLiteral("@1"), QStringLiteral("页面1"), QStringLiteral("新")));
    for (int k = 1; k <= pages + 1; ++k)
        ASSERT_EQ(doc.text(page(k)),
                  k == 1 ? QStringLiteral("新") : QStringLiteral("第%1页").arg(k - 1));

    ASSERT_TRUE(doc.deleteElement(page(1)));
    for (int k = 2; k <= pages + 1; ++k)
        ASSERT_TRUE(doc.renameElement(page(k), QStringLiteral("页面%1").arg(k - 1)));
    for (int k = 1; k <= pages; ++k)
        ASSERT_EQ(doc.text(page(k)), QStringLiteral("第%1页").arg(k));
    EXPECT_FALSE(doc.text(page(pages + 1)));
    // Linear work; a search per lookup took seconds here.
    EXPECT_LT(cpuMs(started), 2000);
}
