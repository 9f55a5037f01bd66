/*
 * Tests how INI values are read from and written to GBK-encoded files, using a fresh temporary
 * folder for each test. Reading matches section and key names case-insensitively and ignores
 * spaces around them, comments and lines without '='. Only the first matching section and the
 * first matching key count. Writing changes or adds exactly one line and keeps every other byte
 * and the file's line-end style. It refuses input that would add lines or sections, and puts the
 * new file in place by renaming it.
 */
#include "settings/inifile.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velunar::settings;
using velunar::text::toGbk;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Every helper defaults to the same settings file, so a test that names no file works on one
    // shared epm.ini.
    QString path(const QString &name = QStringLiteral("epm.ini")) const
    {
        return m_dir.path() + u'/' + name;
    }
    void put(const QByteArray &bytes, const QString &name = QStringLiteral("epm.ini"))
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const QString &name = QStringLiteral("epm.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Each test gets its own empty folder, which is removed when the fixture goes, so no file
    // carries over between tests.
    QTemporaryDir m_dir;
};

const QString kSystem = QStringLiteral("系统设置");

} // namespace

TEST_F(IniFileTest, ReadsValuesOrTheDefault)
{
    // Missing file.
    EXPECT_EQ(readIniValue(path(), kSystem, QStringLiteral("项目选项"), QStringLiteral("1")),
              QStringLiteral("1"));

    // The section header has spaces inside and outside its brackets and still matches; the value "
    // 2 " reads back as "2", so keys and values are trimmed.
    put(toGbk(QStringLiteral("; 注释 项目选项=9\r\n"
                             "[其他]\r\n"
                             "项目选项=7\r\n"
                             "  [ 系统设置 ]  \r\n"
                             "编译选项 = 2 \r\n"
                             "没有等号的行\r\n"
                             ";注释键=5\r\n"
                             "默认背景=#背景3\r\n"
                             "空值=\r\n"
                             "Name=a=b\r\n"
                             "name=second\r\n"
                             "[系统设置]\r\n"
                             "自动打开=1\r\n"
                             "[cx]\n"
                             "NAME=velunarapp")));
    // Each case reads with the default "dflt", so an expected "dflt" means the key was not found;
    // "空值=" gives an empty string instead, because an empty value still counts as found.
    struct Case {
        QString section, key, expected;
    } cases[] = {
        {kSystem, QStringLiteral("编译选项"), QStringLiteral("2")},
        {kSystem, QStringLiteral("默认背景"), QStringLiteral("#背景3")},
        {kSystem, QStringLiteral("空值"), QString()},
        {kSystem, QStringLiteral("NAME"), QStringLiteral("a=b")},      // first of two, any case
        {kSystem, QStringLiteral("项目选项"), QStringLiteral("dflt")}, // only in another section
        {kSystem, QStringLiteral("自动打开"), QStringLiteral("dflt")}, // second section ignored
        {kSystem, QStringLiteral("没有等号的行"), QStringLiteral("dflt")},
        {QStringLiteral("其他"), QStringLiteral("项目选项"), QStringLiteral("7")},
        {QStringLiteral("CX"), QStringLiteral("name"), QStringLiteral("velunarapp")}, // LF, no end
        {QStringLiteral("缺少"), QStringLiteral("name"), QStringLiteral("dflt")},
        {kSystem, QStringLiteral(";注释键"), QStringLiteral("dflt")}, // a comment is no entry
    };
    // Each lookup opens and parses the file again; nothing is cached between calls.
    for (const Case &c : cases) {
        EXPECT_EQ(readIniValue(path(), c.section, c.key, QStringLiteral("dflt")), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();
    }
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKeyInGbkWithCrlf)
{
    // The file does not exist yet: the write creates it, adds the section header and uses CRLF
    // line ends.
    ASSERT_TRUE(writeIniValue(path(), kSystem, QStringLiteral("默认背景"),
                              QStringLiteral("D:\\图片\\背景 1.jpg")));
    EXPECT_EQ(bytes(), toGbk(QStringLiteral("[系统设置]\r\n默认背景=D:\\图片\\背景 1.jpg\r\n")));
    EXPECT_EQ(readIniValue(path(), kSystem, QStringLiteral("默认背景"), QString()),
              QStringLiteral("D:\\图片\\背景 1.jpg"));

    ASSERT_TRUE(writeIniValue(path(), kSystem, QStringLiteral("项目选项"), QStringLiteral("3")));
    ASSERT_TRUE(writeIniValue(path(), QStringLiteral("s"), QStringLiteral("velunarapp"),
                              QStringLiteral("yes")));
    // Setting an existing key rewrites its line where it stands, before the later [s] section,
    // rather than adding a second entry.
    ASSERT_TRUE(writeIniValue(path(), kSystem, QStringLiteral("项目选项"), QStringLiteral("2")));
    EXPECT_EQ(bytes(), toGbk(QStringLiteral("[系统设置]\r\n"
                                            "默认背景=D:\\图片\\背景 1.jpg\r\n"
                                            "项目选项=2\r\n"
                                            "[s]\r\n"
                                            "velunarapp=yes\r\n")));

    // Text outside code page 936 still survives the round trip.
    const QString rare = QStringLiteral("𠮷野家");
    ASSERT_TRUE(writeIniValue(path(), kSystem, QStringLiteral("默认背景"), rare));
    EXPECT_EQ(readIniValue(path(), kSystem, QStringLiteral("默认背景"), QString()), rare);
}

TEST_F(IniFileTest, WriteKeepsEverythingElseAsItWas)
{
    // LF file with comments, a blank line at the end of the section, odd spacing and bytes that
    // are not valid GBK: all of it must survive byte for byte.
    const QByteArray before = "; settings\n"
                              "[Other]\n"
                              "k = v  \n"
                              "junk \xFF\xFF line\n"
                              "\n"
                              "[SYSTEM]\n"
                              "Key1=old\n"
                              "; trailing comment\n"
                              "\n"
                              "[Last]\n"
                              "x=1";
    // The section is matched without regard to case ("system" finds [SYSTEM]), and the key's line
    // keeps its stored spelling "Key1" with only the value replaced.
    put(before);
    ASSERT_TRUE(writeIniValue(path(), QStringLiteral("system"), QStringLiteral("KEY1"),
                              QStringLiteral("new")));
    // A new key goes after the section's last entry or comment and before the blank line that ends
    // the section, not at the end of the file.
    ASSERT_TRUE(writeIniValue(path(), QStringLiteral("System"), QStringLiteral("key2"),
                              QStringLiteral("added")));
    // The last line had no line end; rewriting it adds an LF, the style of the file's other lines.
    ASSERT_TRUE(
        writeIniValue(path(), QStringLiteral("Last"), QStringLiteral("x"), QStringLiteral("2")));
    EXPECT_EQ(bytes(), QByteArray("; settings\n"
                                  "[Other]\n"
                                  "k = v  \n"
                                  "junk \xFF\xFF line\n"
                                  "\n"
                                  "[SYSTEM]\n"
                                  "Key1=new\n"
                                  "; trailing comment\n"
                                  "key2=added\n"
                                  "\n"
                                  "[Last]\n"
                                  "x=2\n"));
}

TEST_F(IniFileTest, CrlfFileWithoutFinalLineEndStaysCrlf)
{
    // The line-end style comes from the existing text: appending a new section to this CRLF file
    // adds a CRLF after "x=1" first, then CRLF lines for the new section.
    put("[a]\r\nx=1");
    ASSERT_TRUE(
        writeIniValue(path(), QStringLiteral("b"), QStringLiteral("y"), QStringLiteral("2")));
    EXPECT_EQ(bytes(), QByteArray("[a]\r\nx=1\r\n[b]\r\ny=2\r\n"));
}

TEST_F(IniFileTest, RefusesWritesThatWouldBreakTheFile)
{
    put("[a]\r\nx=1\r\n");
    // Each case would add a line, split a key at '=', start a section in a key, or use an empty
    // name; each must be refused.
    struct Case {
        QString section, key, value;
    } cases[] = {
        {QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("1\r\n[b]\r\ny=2")},
        {QStringLiteral("a"), QStringLiteral("x\ny"), QStringLiteral("1")},
        {QStringLiteral("a]\r\n[b"), QStringLiteral("x"), QStringLiteral("1")},
        {QStringLiteral("a"), QStringLiteral("x=y"), QStringLiteral("1")},
        {QStringLiteral("a"), QStringLiteral("[b]"), QStringLiteral("1")},
        {QStringLiteral("a"), QStringLiteral(""), QStringLiteral("1")},
        {QStringLiteral(""), QStringLiteral("x"), QStringLiteral("1")},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(writeIniValue(path(), c.section, c.key, c.value)) << c.key.toStdString();
    // The refused writes leave the file byte for byte as it was.
    EXPECT_EQ(bytes(), QByteArray("[a]\r\nx=1\r\n"));

    // A missing folder is a failed write, not a crash or a stray file.
    EXPECT_FALSE(writeIniValue(m_dir.path() + QStringLiteral("/missing/pz.ini"),
                               QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
}

TEST_F(IniFileTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFiles)
{
    put("[a]\r\nx=1\r\n");
    // The 0640 mode is set so the test can check that the replacement file gets the same mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    // A hard link to the old file keeps the old contents: the new file was renamed into place
    // rather than written over the old one.
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(),
                     QFile::encodeName(path(QStringLiteral("old.ini"))).constData()),
              0);
    ASSERT_TRUE(
        writeIniValue(path(), QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("2")));
    EXPECT_EQ(bytes(), QByteArray("[a]\r\nx=2\r\n"));
    EXPECT_EQ(bytes(QStringLiteral("old.ini")), QByteArray("[a]\r\nx=1\r\n"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the file keeps its mode
    // Only epm.ini and old.ini remain, so no temporary file is left beside them after the rename.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
