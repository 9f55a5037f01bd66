/*
 * Tests the settings layer over epm.ini in the program folder, which each test points at its own
 * temporary folder. A missing file gives fixed defaults and is not created. Every getter reads the
 * file again, so outside edits show up at once. Option numbers are parsed into the range 1 to max.
 */
#include "settings/settings.h"

#include "platform/paths.h"
#include "text/gbk.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velunar;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // All settings paths resolve under the test's temporary folder; TearDown clears the override
    // so later tests get the usual program folder again.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::setProgramFolderOverride(m_dir.path());
    }
    void TearDown() override { platform::setProgramFolderOverride(QString()); }

    // Writes through settingsFilePath() encoded as GBK, replacing any earlier contents, just as an
    // outside editor might.
    void writeFile(const QString &text)
    {
        QFile file(settings::settingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text::toGbk(text));
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsTest, FileLivesInProgramFolder)
{
    EXPECT_EQ(settings::settingsFilePath(), m_dir.path() + QStringLiteral("/epm.ini"));
}

TEST_F(SettingsTest, MissingFileGivesDefaultsAndIsNotCreated)
{
    EXPECT_EQ(settings::projectOptionText(), QStringLiteral("1"));
    EXPECT_EQ(settings::projectAction(), settings::ProjectAction::OpenPageWindow);
    EXPECT_EQ(settings::buildOptionText(), QStringLiteral("2"));
    EXPECT_EQ(settings::packOptionTextForPackaging(), QStringLiteral("1"));
    EXPECT_EQ(settings::packOptionTextForDialog(), QStringLiteral("3"));
    EXPECT_EQ(settings::autoOpenText(), QStringLiteral("0"));
    EXPECT_TRUE(settings::autoOpenAfterPackaging());
    EXPECT_EQ(settings::defaultBackground(), QStringLiteral("#背景1"));
    EXPECT_EQ(settings::updateBaseUrl(), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(settings::downloadBaseUrl(), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_FALSE(QFile::exists(settings::settingsFilePath()));
}

TEST_F(SettingsTest, ValuesAreReadAfreshFromAGbkFile)
{
    writeFile(QStringLiteral("[系统设置]\r\n默认背景=D:\\图片\\春天.jpg\r\n项目选项=2\r\n"));
    EXPECT_EQ(settings::defaultBackground(), QStringLiteral("D:\\图片\\春天.jpg"));
    EXPECT_EQ(settings::projectAction(), settings::ProjectAction::StartPreview);

    // Changed behind the program's back: the next read sees it.
    writeFile(QStringLiteral("[系统设置]\r\n默认背景=#背景3\r\n项目选项=2.0\r\n"
                             "更新地址=http://update.example/\r\n"));
    EXPECT_EQ(settings::defaultBackground(), QStringLiteral("#背景3"));
    EXPECT_EQ(settings::projectAction(), settings::ProjectAction::Nothing);
    // The stored base address loses its trailing slash.
    EXPECT_EQ(settings::updateBaseUrl(), QStringLiteral("http://update.example"));
}

TEST_F(SettingsTest, WritesGoToTheSettingsSection)
{
    ASSERT_TRUE(settings::writeSetting(settings::keys::autoOpen, QStringLiteral("1")));
    // Writing "1" for autoOpen turns autoOpenAfterPackaging off, while the default "0" has it on.
    EXPECT_FALSE(settings::autoOpenAfterPackaging());
    QFile file(settings::settingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = text::fromGbk(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("[系统设置]"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("自动打开=1"))) << written.toStdString();
}

TEST(SettingsNumbers, OptionNumbers)
{
    struct Case {
        const char *text;
        int max;
        std::optional<int> expected;
    };
    // Text after a number is ignored ("3abc" gives 3), a fractional part is accepted only when it
    // is very close to whole ("2.00000001" but not "2.0001"), and values outside 1 to max give no
    // result.
    const Case cases[] = {
        {"1", 3, 1},       {"2.0", 3, 2}, {" 3", 3, 3}, {"3abc", 3, 3}, {"2.00000001", 3, 2},
        {"2.0001", 3, {}}, {"0", 3, {}},  {"", 3, {}},  {"abc", 3, {}}, {"3", 2, {}},
        {"-1", 3, {}},     {"1e0", 3, 1}, {".", 3, {}}, {"+2", 3, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(settings::optionNumber(QString::fromUtf8(c.text), c.max), c.expected)
            << "text " << c.text;
    }
}

} // namespace
