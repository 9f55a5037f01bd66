// The conformance movies that already trace what a Flash player traces, as a regression net:
// each must go on printing exactly its expected lines. The movies are read from the shared
// suite beside the source tree; the list of those that pass is kept in the fixtures and
// rewritten by `scripts/swf-conformance --passing-list`.
#include "swf/swftracerunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velunar::swf;

namespace {

QString suiteFolder()
{
    const QByteArray env = qgetenv("VELUNAR_SHARED");
    const QString shared =
        env.isEmpty() ? QStringLiteral(VELUNAR_SHARED) : QString::fromLocal8Bit(env);
    return shared + QStringLiteral("/swf-conformance/avm1");
}

QStringList passingMovies()
{
    QFile list(QStringLiteral(VELUNAR_FIXTURES "/swf/conformance-passing.txt"));
    QStringList names;
    if (!list.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#')))
            names.append(name);
    }
    return names;
}

int framesOf(const QString &folder)
{
    QFile toml(folder + QStringLiteral("/test.toml"));
    if (!toml.open(QIODevice::ReadOnly))
        return 1;
    static const QRegularExpression frames(
        QStringLiteral("^\\s*num_(?:frames|ticks)\\s*=\\s*(\\d+)"),
        QRegularExpression::MultilineOption);
    const auto m = frames.match(QString::fromUtf8(toml.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

QString normalised(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

TEST(SwfConformance, PassingMoviesTraceWhatFlashTraces)
{
    const QString suite = suiteFolder();
    if (!QDir(suite).exists())
        GTEST_SKIP() << "the conformance suite is not at " << suite.toStdString();
    const QStringList movies = passingMovies();
    ASSERT_FALSE(movies.isEmpty()) << "tests/fixtures/swf/conformance-passing.txt lists no movies";
    for (const QString &name : movies) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = suite + QLatin1Char('/') + name;
        const QString input = folder + QStringLiteral("/input.json");
        // What the movies trace, not how fast: a slow build (the sanitizers, a busy machine)
        // must not have a tick's scripts cut short by the time limit.
        ScriptLimits roomy;
        roomy.millisPerTick = 60 * 1000;
        const auto result =
            SwfTraceRunner::run(folder + QStringLiteral("/test.swf"), framesOf(folder),
                                QFile::exists(input) ? input : QString(), roomy);
        ASSERT_TRUE(result.loaded) << result.error.toStdString();
        QFile expected(folder + QStringLiteral("/output.txt"));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        EXPECT_EQ(normalised(result.lines.join(QLatin1Char('\n'))).toStdString(),
                  normalised(QString::fromUtf8(expected.readAll())).toStdString());
    }
}
