/*
 * Checks the font helpers under a GUI application. installFontSubstitutions maps Windows Chinese
 * face names only to families that are installed, putting a listed family first when present.
 * addFontsOfFolder adds only the loadable fonts in a folder and returns their family names.
 */
#include "platform/fonts.h"
#include "platform_helper.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

using namespace velunar::platform;

TEST(Fonts, WindowsFacesResolveToInstalledChineseFaces)
{
    // QFontDatabase needs a GUI application, so one is ensured before any font query.
    ensureGuiApplication();
    installFontSubstitutions();
    const QStringList families = QFontDatabase::families();
    struct Case {
        QString windowsFace;
        QString preferred; // used when installed
    } cases[] = {
        {QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")},
        {QStringLiteral("新宋体"), QStringLiteral("AR PL UMing CN")},
        {QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN")},
        {QStringLiteral("仿宋"), QStringLiteral("AR PL UMing CN")},
        {QStringLiteral("黑体"), QStringLiteral("WenQuanYi Zen Hei")},
        {QStringLiteral("微软雅黑"), QStringLiteral("WenQuanYi Zen Hei")},
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Zen Hei")},
        {QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN")},
        {QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN")},
    };
    for (const Case &c : cases) {
        const QStringList substitutes = QFont::substitutes(c.windowsFace);
        ASSERT_FALSE(substitutes.isEmpty()) << c.windowsFace.toStdString();
        // Every substitute must be an installed family, so no mapping points at a missing face.
        for (const QString &face : substitutes)
            EXPECT_TRUE(families.contains(face, Qt::CaseInsensitive)) << face.toStdString();
        // Only when the preferred family is installed must it come first and be what QFontInfo
        // resolves the face to at size 18.
        if (families.contains(c.preferred)) {
            EXPECT_EQ(substitutes.first().compare(c.preferred, Qt::CaseInsensitive), 0)
                << substitutes.first().toStdString();
            EXPECT_EQ(QFontInfo(QFont(c.windowsFace, 18)).family(), c.preferred)
                << c.windowsFace.toStdString();
        }
    }
    // The project keeps the author's face name.
    EXPECT_EQ(QFont(QStringLiteral("宋体")).family(), QStringLiteral("宋体"));
    // A face with no mapping gets an empty list.
    EXPECT_TRUE(fontSubstitutesFor(QStringLiteral("Arial")).isEmpty());
}

// The courseware player adds the face it carries straight from its runtime's folder: other files
// there, damaged fonts and a missing folder add nothing.
TEST(Fonts, FontsOfAFolderAreAddedToTheApplication)
{
    ensureGuiApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real font file is copied into the folder. The test is skipped where that file is not
    // installed.
    const QString carried = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    if (!QFile::exists(carried))
        GTEST_SKIP() << "fonts-wqy-microhei is not installed";
    ASSERT_TRUE(QFile::copy(carried, dir.filePath(QStringLiteral("wqy-microhei.ttc"))));
    QFile damaged(dir.filePath(QStringLiteral("damaged.ttf")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a font");
    damaged.close();
    QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // An empty fonts.conf is one more non-font file the folder scan must pass over.
    conf.close();

    const QStringList added = addFontsOfFolder(dir.path());
    EXPECT_TRUE(added.contains(QStringLiteral("WenQuanYi Micro Hei")))
        << added.join(u',').toStdString();
    // A missing folder and an empty path both add nothing.
    EXPECT_TRUE(addFontsOfFolder(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(addFontsOfFolder(QString()).isEmpty());
}
