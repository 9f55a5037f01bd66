// The media player object against a recording command sender: the exact command strings it
// sends, how it reads the "where" reply, and how it fits a video into a box.

#include "media/mcisender.h"
#include "media/mediaplayer.h"

#include "platform/tempnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using velunar::media::MciSender;
using velunar::media::MediaPlayer;

namespace {

// Records every command; answers through a script (by default: success, no reply).
class RecordingSender : public MciSender {
public:
    // Records before answering, so failed commands are listed too. The reply is cleared first, so
    // an answer that sets nothing leaves it empty.
    int send(const QString &command, QString *reply) override
    {
        commands.append(command);
        if (reply)
            reply->clear();
        // With no script set, every command succeeds with 0.
        return answer ? answer(command, reply) : 0;
    }

    QStringList commands;
    // Script for return codes and replies; tests set it before the player sends anything.
    std::function<int(const QString &, QString *)> answer;
};

// Accepts "open" only for the given device type; answers "where" with whereReply.
std::function<int(const QString &, QString *)> deviceAccepting(const QString &type,
                                                               const QString &whereReply)
{
    // Type and reply are captured by copy, so the lambda outlives the arguments. Only opens can
    // fail: they return 0 when " type <type> " appears and a nonzero code otherwise. "Where" is
    // matched with a capital W, as the player sends it.
    return [type, whereReply](const QString &command, QString *reply) {
        if (command.startsWith(QLatin1String("open ")))
            return command.contains(QLatin1String(" type ") + type + QLatin1Char(' ')) ? 0 : 263;
        if (command.startsWith(QLatin1String("Where ")) && reply)
            *reply = whereReply;
        if (command.startsWith(QLatin1String("status ")) && reply)
            *reply = QStringLiteral("playing");
        return 0;
    };
}

// Four bytes are written only so that the path names an existing file.
QString makeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("RIFF");
    return path;
}

// The sixteen device types in the order Open tries them; the search test checks each open command
// against this list.
const QStringList kTypes = {"digitalvideo", "AviVideo",  "MPEGVideo", "MPEGVideo2",
                            "ATIMPEGVIDEO", "DvdVideo",  "sequencer", "waveaudio",
                            "cdaudio",      "Animation", "Dat",       "Overlay",
                            "Scanner",      "vcr",       "videodisc", "other"};

} // namespace

TEST(MediaPlayer, RecordedSessionSendsTheExactCommands)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("clip.avi"));
    RecordingSender sender;
    // Only MPEGVideo accepts, so two opens fail before the third succeeds.
    sender.answer = deviceAccepting(QStringLiteral("MPEGVideo"), QStringLiteral("0 0 320 240"));
    MediaPlayer player(sender);

    ASSERT_TRUE(player.Open(path, nullptr));
    const QString a = player.GetAlias();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(player.openedType(), QStringLiteral("MPEGVideo"));
    ASSERT_TRUE(player.Play());
    EXPECT_EQ(player.GetStatus(), QStringLiteral("playing"));
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(player.Resume());
    ASSERT_TRUE(player.Stop());
    ASSERT_TRUE(player.Close());
    EXPECT_EQ(player.GetAlias(), a); // the alias outlives the device

    // Every open ends the same way: the alias, then "parent 0 style child".
    const QString tail = QStringLiteral(" Alias ") + a + QStringLiteral(" parent 0 style child");
    // Between play and status come two rounds of "set time format frames" and "Where destination";
    // the close is the last command sent.
    const QStringList expected = {
        "open " + path + " type digitalvideo" + tail,
        "open " + path + " type AviVideo" + tail,
        "open " + path + " type MPEGVideo" + tail,
        "play " + a,
        "set " + a + " time format frames",
        "Where " + a + " destination",
        "set " + a + " time format frames",
        "Where " + a + " destination",
        "status " + a + " mode",
        "pause " + a,
        "resume " + a,
        "stop " + a,
        "close " + a,
    };
    EXPECT_EQ(sender.commands, expected);
    // The size comes from the Where reply "0 0 320 240" and stays readable after close.
    EXPECT_EQ(player.naturalWidth(), 320);
    EXPECT_EQ(player.naturalHeight(), 240);
}

TEST(MediaPlayer, TriesAllSixteenTypesInOrderAndClearsTheAliasOnFailure)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("song.mid"));
    RecordingSender sender;
    bool accept = true;
    // A flag captured by reference lets the same sender accept the first Open and refuse every
    // command of the second.
    sender.answer = [&accept](const QString &, QString *) { return accept ? 0 : 263; };
    MediaPlayer player(sender);
    ASSERT_TRUE(player.Open(path, nullptr));
    const QString first = player.GetAlias();

    accept = false;
    sender.commands.clear();
    // With every type refused, Open sends exactly sixteen opens, then clears both the alias and
    // the type.
    EXPECT_FALSE(player.Open(path, nullptr));
    EXPECT_TRUE(player.GetAlias().isEmpty());
    EXPECT_TRUE(player.openedType().isEmpty());
    ASSERT_EQ(sender.commands.size(), 16);
    // Word 5 is the alias: the ten words are open, path, type, name, Alias, alias, parent, 0,
    // style, child.
    const QString alias = sender.commands.first().split(QLatin1Char(' ')).value(5);
    EXPECT_NE(alias, first); // every Open makes a fresh alias
    for (int i = 0; i < 16; ++i) {
        const QStringList words = sender.commands.at(i).split(QLatin1Char(' '));
        ASSERT_EQ(words.size(), 10) << sender.commands.at(i).toStdString();
        EXPECT_EQ(words.at(0), QStringLiteral("open"));
        EXPECT_EQ(words.at(1), path);
        EXPECT_EQ(words.at(3), kTypes.at(i));
        EXPECT_EQ(words.at(5), alias); // one alias for the whole search
    }
}

TEST(MediaPlayer, MissingFileSendsAnEmptyPathForEveryType)
{
    QTemporaryDir dir;
    RecordingSender sender;
    // A file element that is empty fails, as the interpreter does.
    sender.answer = [](const QString &command, QString *) {
        // A missing file is sent as an empty path, which leaves two blanks after "open"; the
        // script fails exactly those commands.
        return command.startsWith(QLatin1String("open  type ")) ? 273 : 0;
    };
    MediaPlayer player(sender);
    EXPECT_FALSE(player.Open(dir.filePath(QStringLiteral("gone.wav")), nullptr));
    EXPECT_TRUE(player.GetAlias().isEmpty());
    // Even with an empty path, all sixteen types are tried, from digitalvideo to other.
    ASSERT_EQ(sender.commands.size(), 16);
    EXPECT_TRUE(
        sender.commands.first().startsWith(QLatin1String("open  type digitalvideo Alias ")));
    EXPECT_TRUE(sender.commands.last().startsWith(QLatin1String("open  type other Alias ")));
}

TEST(MediaPlayer, PathWithBlanksIsSentInItsBlankFreeForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my videos")));
    const QString path = makeFile(dir, QStringLiteral("my videos/first clip.avi"));
    RecordingSender sender;
    MediaPlayer player(sender);
    ASSERT_TRUE(player.Open(path, nullptr));
    ASSERT_EQ(sender.commands.size(), 1);
    const QStringList words = sender.commands.first().split(QLatin1Char(' '));
    // Ten words prove the sent path has no blanks, yet it must still resolve to the same file.
    ASSERT_EQ(words.size(), 10);
    EXPECT_EQ(QFileInfo(words.at(1)).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
}

TEST(MediaPlayer, TwoObjectsOpenedInTheSameMillisecondGetDifferentAliases)
{
    // Fixes the tick source so both aliases are made from the same value; they must still differ.
    velunar::platform::setTempNameTicks([] { return std::uint64_t(0x2f4b1c0); });
    QTemporaryDir dir;
    const QString path = makeFile(dir, QStringLiteral("a.wav"));
    RecordingSender sender;
    MediaPlayer one(sender), two(sender);
    ASSERT_TRUE(one.Open(path, nullptr));
    ASSERT_TRUE(two.Open(path, nullptr));
    // An empty function removes the fixed tick source for the tests that follow.
    velunar::platform::setTempNameTicks({});
    EXPECT_NE(one.GetAlias(), two.GetAlias());
    // Bare lower-case hexadecimal numbers, no folder and no ".tmp".
    for (const QString &alias : {one.GetAlias(), two.GetAlias()}) {
        bool ok = false;
        // Base-16 parsing must take the whole text, so any folder, dot or suffix makes ok false.
        alias.toULongLong(&ok, 16);
        EXPECT_TRUE(ok) << alias.toStdString();
        EXPECT_EQ(alias, alias.toLower());
    }
}

TEST(MediaPlayer, WhereReplyParsing)
{
    struct Case {
        const char *reply;
        int width;
        int height;
    };
    // Fields are split on single blanks, so "1 2  7" has an empty third field. The third field
    // gives the width and the fourth the height, each from its leading digits ("99x" reads 99).
    const Case cases[] = {
        {"0 0 320 240", 320, 240},
        {"", 0, 0},
        {"0 0 640 480     ", 640, 480}, // trailing blanks of the reply buffer
        {"0 0 320.9 240.6", 320, 240},  // truncated
        {"12 34 abc 99x", 0, 99},       // a field that is no number reads 0
        {"0 0 320", 0, 0},              // too few fields
        {"1 2  7", 0, 7},               // an empty width field
    };
    for (const Case &c : cases) {
        RecordingSender sender;
        // There is no Play here, so only GetWidth and GetHeight can send the Where that these
        // sizes come from.
        sender.answer = deviceAccepting(QStringLiteral("digitalvideo"), QString::fromUtf8(c.reply));
        MediaPlayer player(sender);
        QTemporaryDir dir;
        ASSERT_TRUE(player.Open(makeFile(dir, QStringLiteral("v.avi")), nullptr));
        EXPECT_EQ(player.GetWidth(), c.width) << c.reply;
        EXPECT_EQ(player.GetHeight(), c.height) << c.reply;
    }
}

TEST(MediaPlayer, FitWindowKeepsTheAspectRatioCentredInTheBox)
{
    struct Case {
        int videoWidth, videoHeight, boxWidth, boxHeight;
        const char *put; // X Y W H
    };
    // The scale is the smaller of box/video over both sides, and the result is centred. For
    // 640x240 in 400x300 the scale is 400/640 = 0.625, the height 150 and the top (300 - 150) / 2
    // = 75.
    const Case cases[] = {
        {320, 240, 400, 300, "0 0 400 300"},
        {640, 240, 400, 300, "0 75 400 150"},
        {240, 320, 400, 300, "88 0 225 300"}, // 87.5 rounds away from zero
        {640, 480, 1024, 747, "14 0 996 747"},
        {0, 0, 400, 300, "0 0 400 300"},   // no natural size (a sound): fill the box
        {320, 0, 400, 300, "0 0 400 300"}, // half a size is no size
        {320, 240, 0, 300, "0 0 0 300"},   // an empty box: nothing to divide by
    };
    for (const Case &c : cases) {
        RecordingSender sender;
        const QString where = QStringLiteral("0 0 %1 %2").arg(c.videoWidth).arg(c.videoHeight);
        sender.answer = deviceAccepting(QStringLiteral("digitalvideo"), where);
        MediaPlayer player(sender);
        QTemporaryDir dir;
        ASSERT_TRUE(player.Open(makeFile(dir, QStringLiteral("v.avi")), nullptr));
        ASSERT_TRUE(player.Play());
        EXPECT_TRUE(player.FitWindow(c.boxWidth, c.boxHeight));
        // FitWindow's last command must place the window at the computed X Y W H.
        EXPECT_EQ(sender.commands.last(),
                  "put " + player.GetAlias() + " window at " + QString::fromUtf8(c.put))
            << c.videoWidth << "x" << c.videoHeight;
    }
}

TEST(MediaPlayer, FailuresAreReportedByReturnValuesOnly)
{
    RecordingSender sender;
    // Every command but open fails, and every reply reads "junk".
    sender.answer = [](const QString &command, QString *reply) {
        if (reply)
            *reply = QStringLiteral("junk");
        return command.startsWith(QLatin1String("open ")) ? 0 : 257;
    };
    MediaPlayer player(sender);
    QTemporaryDir dir;
    ASSERT_TRUE(player.Open(makeFile(dir, QStringLiteral("v.avi")), nullptr));
    EXPECT_FALSE(player.Play());
    // A failed play reads no size and leaves the natural size at 0.
    EXPECT_EQ(player.naturalWidth(), 0);
    // The play command was the last sent, so the failed Play queried no size.
    EXPECT_EQ(sender.commands.last(), "play " + player.GetAlias());
    EXPECT_FALSE(player.Pause());
    EXPECT_FALSE(player.Stop());
    EXPECT_FALSE(player.Resume());
    EXPECT_FALSE(player.Close());
    EXPECT_FALSE(player.FitWindow(400, 300));
    // The status is the reply text, whatever it is.
    EXPECT_EQ(player.GetStatus(), QStringLiteral("junk"));
}
