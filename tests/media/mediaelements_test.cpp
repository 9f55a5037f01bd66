// Media that cannot play at all (GStreamer without the elements every player needs): the player
// says so once and shows its page; it never crashes.

#include "media/mediaelements.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One second of silence as a RIFF WAVE file.
QByteArray silentWave()
{
    // 8000 one-byte samples at 8000 per second make the one second.
    const int samples = 8000;
    QByteArray wav("RIFF");
    auto put32 = [&wav](quint32 v) {
        for (int i = 0; i < 4; ++i)
            wav.append(char(v >> (8 * i)));
    };
    auto put16 = [&wav](quint16 v) {
        wav.append(char(v & 0xff));
        wav.append(char(v >> 8));
    };
    // The RIFF size counts everything after this field: "WAVE" (4), the format chunk with its
    // header (24) and the data header (8) make 36, plus the samples.
    put32(36 + samples);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    // Sample rate and byte rate are equal because each sample is one byte in one channel.
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    wav.append("data");
    put32(samples);
    // 0x80 is the midpoint of unsigned 8-bit samples, so every sample is silence.
    wav.append(QByteArray(samples, char(0x80)));
    return wav;
}

} // namespace

TEST(MediaElements, PlayerWithoutGStreamerPluginsTellsOnceAndShowsThePage)
{
    QTemporaryDir dir;
    // Non-ASCII file names make the player resolve a path written into a GBK project.
    const QString wav = dir.filePath(QStringLiteral("一.wav"));
    QFile wavFile(wav);
    ASSERT_TRUE(wavFile.open(QIODevice::WriteOnly));
    wavFile.write(silentWave());
    wavFile.close();
    // Two music boxes that start by themselves.
    const QString project = dir.filePath(QStringLiteral("课件.epm"));
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<无插件课件>\r\n"
                       "\t<页面1 顺序=\"1\">\r\n"
                       "\t\t<音乐框1 左边=\"0\" 顶边=\"0\" 宽度=\"32\" 高度=\"32\" "
                       "播放方式=\"自动播放\" 播放次数=\"1\" 全局播放=\"假\">%1</音乐框1>\r\n"
                       "\t\t<音乐框2 左边=\"40\" 顶边=\"0\" 宽度=\"32\" 高度=\"32\" "
                       "播放方式=\"自动播放\" 播放次数=\"1\" 全局播放=\"假\">%1</音乐框2>\r\n"
                       "\t</页面1>\r\n</无插件课件>\r\n")
            .arg(wav);
    QFile projectFile(project);
    ASSERT_TRUE(projectFile.open(QIODevice::WriteOnly));
    // The bytes are GBK, to match the gb2312 encoding the XML header declares.
    projectFile.write(velunar::text::toGbk(text));
    projectFile.close();

    struct Case {
        const char *name;
        bool hidePlugins;
    };
    // The project runs twice and only the first run hides the plugins, so the message is shown to
    // depend on their absence.
    for (const Case c : {Case{"no plugins", true}, Case{"all plugins", false}}) {
        SCOPED_TRACE(c.name);
        // The folder is created but left empty; mkpath on an existing folder is harmless on the
        // second pass.
        const QString noPlugins = dir.filePath(QStringLiteral("no-plugins"));
        QDir().mkpath(noPlugins);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VELUNAR_PLAYER_SELFTEST"), QStringLiteral("1"));
        // Temporary files of the player land in the test folder, which QTemporaryDir removes.
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        if (c.hidePlugins) {
            // GStreamer finds no plugin at all: as a system without gstreamer1.0-plugins-base.
            env.insert(QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), noPlugins);
            env.insert(QStringLiteral("GST_PLUGIN_PATH_1_0"), noPlugins);
            // A fresh registry file keeps GStreamer from reusing a registry that lists the
            // system's plugins.
            env.insert(QStringLiteral("GST_REGISTRY_1_0"),
                       dir.filePath(QStringLiteral("registry.bin")));
        }
        QProcess player;
        player.setProcessEnvironment(env);
        player.start(QStringLiteral(VELUNAR_BIN_DIR "/lessonview"),
                     {project, QStringLiteral("run"), QStringLiteral("1")});
        // The player must exit on its own within a minute, so a hang fails here.
        ASSERT_TRUE(player.waitForFinished(60000));
        const QString out = QString::fromUtf8(player.readAllStandardOutput());
        const QString err = QString::fromUtf8(player.readAllStandardError());
        EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(player.exitCode(), 0) << err.toStdString();
        // Both runs must show page 1 of 1, whether sound can play or not.
        EXPECT_TRUE(out.contains(QStringLiteral("page: 第 1 页共 1 页"))) << out.toStdString();
        const QString message = QStringLiteral("无法播放声音和视频：缺少 GStreamer 组件");
        // The self-test's prompter writes messages to the standard error.
        EXPECT_EQ(err.count(message), c.hidePlugins ? 1 : 0) << err.toStdString();
        // Only without plugins must the standard error name uridecodebin, a base-plugins element
        // GStreamer then cannot find.
        if (c.hidePlugins)
            EXPECT_TRUE(err.contains(QStringLiteral("uridecodebin"))) << err.toStdString();
    }
}
