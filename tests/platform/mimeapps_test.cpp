/*
 * Tests the lookup of the default desktop application for a MIME type or a file name, using fake
 * application folders. SetUp points the XDG config and data search paths into the test root, so
 * user entries sit under the isolated home and system entries under root/share. app() writes a
 * minimal desktop entry with extra keys appended, and userList() writes the user's mimeapps.list.
 * Expectations are checked first without that list and then with default, added and removed
 * associations.
 */
#include "platform/mimeapps.h"
#include "platform_helper.h"

#include <QDir>
#include <QFileInfo>

using namespace velunar::platform;

class MimeAppsTest : public IsolatedHomeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, since root() and home() must already be prepared and
        // redirected.
        IsolatedHomeTest::SetUp();
        setEnv("XDG_CONFIG_DIRS", root() + QStringLiteral("/etc"));
        setEnv("XDG_DATA_DIRS", root() + QStringLiteral("/share"));
    }
    QString userApps() const { return home() + QStringLiteral("/.local/share/applications"); }
    QString systemApps() const { return root() + QStringLiteral("/share/applications"); }
    void app(const QString &path, const QByteArray &extra)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        // Every entry gets the same minimal keys plus whatever is passed, for example
        // "MimeType=video/mp4;" or a Hidden line.
        ASSERT_TRUE(writeAll(path, "[Desktop Entry]\nType=Application\nName=x\nExec=x %f\n" +
                                       extra + "\n"));
    }
    void userList(const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(config()));
        ASSERT_TRUE(writeAll(config() + QStringLiteral("/mimeapps.list"), content));
    }
};

TEST_F(MimeAppsTest, FindsTheDefaultApplicationOfAType)
{
    app(userApps() + QStringLiteral("/user-player.desktop"), "MimeType=video/mp4;");
    app(systemApps() + QStringLiteral("/sys-player.desktop"), "MimeType=video/mp4;audio/mpeg;");
    app(systemApps() + QStringLiteral("/kde/okular.desktop"), "MimeType=application/pdf;");
    app(systemApps() + QStringLiteral("/gone.desktop"), "MimeType=image/png;\nHidden=true");
    // The user's copy of an entry hides the system's, here without the type.
    app(systemApps() + QStringLiteral("/viewer.desktop"), "MimeType=image/gif;");
    app(userApps() + QStringLiteral("/viewer.desktop"), "MimeType=image/bmp;");

    // Without a user list, the user's mp4 player is preferred over the system's. An entry in the
    // kde subfolder is reported as kde-okular.desktop. A Hidden entry yields nothing. The user's
    // viewer.desktop hides the system copy, so gif finds nothing and bmp finds it. Unknown and
    // empty types give an empty name.
    struct Case {
        QString mimeType, expected;
    } before[] = {
        {QStringLiteral("video/mp4"), QStringLiteral("user-player.desktop")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("sys-player.desktop")},
        {QStringLiteral("application/pdf"), QStringLiteral("kde-okular.desktop")},
        {QStringLiteral("image/png"), QString()},
        {QStringLiteral("image/gif"), QString()},
        {QStringLiteral("image/bmp"), QStringLiteral("viewer.desktop")},
        {QStringLiteral("text/html"), QString()},
        {QString(), QString()},
    };
    for (const Case &c : before)
        EXPECT_EQ(defaultApplicationForMimeType(c.mimeType), c.expected)
            << c.mimeType.toStdString();

    // The first default, missing.desktop, does not exist, so the next one in the list is taken.
    // The added association gives png a handler whose entry does not list png. The removed
    // association leaves audio/mpeg with none. The pdf answer is unchanged.
    userList("[Default Applications]\n"
             "video/mp4=missing.desktop;sys-player.desktop;\n"
             "[Added Associations]\n"
             "image/png=sys-player.desktop;\n"
             "[Removed Associations]\n"
             "audio/mpeg=sys-player.desktop;\n");
    const Case after[] = {
        {QStringLiteral("video/mp4"), QStringLiteral("sys-player.desktop")},
        {QStringLiteral("image/png"), QStringLiteral("sys-player.desktop")},
        {QStringLiteral("audio/mpeg"), QString()},
        {QStringLiteral("application/pdf"), QStringLiteral("kde-okular.desktop")},
    };
    for (const Case &c : after)
        EXPECT_EQ(defaultApplicationForMimeType(c.mimeType), c.expected)
            << c.mimeType.toStdString();
}

TEST_F(MimeAppsTest, FindsTheTypeFromTheExtension)
{
    // The system's MIME database stays visible; the user's default decides.
    setEnv("XDG_DATA_DIRS", root() + QStringLiteral("/share:/usr/share"));
    // The file names below do not exist, so only their names can decide the type.
    app(systemApps() + QStringLiteral("/velunar-test-editor.desktop"), "MimeType=text/plain;");
    userList("[Default Applications]\ntext/plain=velunar-test-editor.desktop\n");
    // An upper-case extension still maps to text/plain. An unknown extension and a name without
    // one both give an empty result.
    EXPECT_EQ(defaultApplicationFor(QStringLiteral("/nowhere/笔记 1.TXT")),
              QStringLiteral("velunar-test-editor.desktop"));
    EXPECT_EQ(defaultApplicationFor(QStringLiteral("/nowhere/data.velunar-unknown-ext")),
              QString());
    EXPECT_EQ(defaultApplicationFor(QStringLiteral("/nowhere/no-extension")), QString());
}
