#include "platform/fonts.h"
#include "platform_helper.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

using namespace velunar::platform;

TEST(Fonts, WindowsFacesResolveToInstalledChineseFaces)
{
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
        for (const QString &face : substitutes)
            EXPECT_TRUE(families.contains(face, Qt::CaseInsensitive)) << face.toStdString();
        if (families.contains(c.preferred)) {
            EXPECT_EQ(substitutes.first().compare(c.preferred, Qt::CaseInsensitive), 0)
                << substitutes.first().toStdString();
            EXPECT_EQ(QFontInfo(QFont(c.windowsFace, 18)).family(), c.preferred)
                << c.windowsFace.toStdString();
        }
    }
    // The project keeps the author's face name.
    EXPECT_EQ(QFont(QStringLiteral("宋体")).family(), QStringLiteral("宋体"));
    EXPECT_TRUE(fontSubstitutesFor(QStringLiteral("Arial")).isEmpty());
}
