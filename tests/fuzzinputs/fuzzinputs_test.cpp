// Inputs that once crashed a parser, hung it or made it allocate without bound (found with the
// harnesses in fuzz/ or in review of the code they reach), kept in fixtures/fuzz/<target>/. Each
// goes through the public entry point that failed on it and must now end cleanly: refused with a
// reason, or, for files that are valid, read and used without harm. A name starting "valid-"
// marks a file that must be accepted.

#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace velunar;

namespace {

// Result of one input: whether the entry point accepted it and the reason when it did not.
struct Outcome {
    bool accepted = false;
    QString error;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs every input of fixtures/fuzz/<target> through `run` and checks the outcome. Each input
// gets a fresh scratch folder. Ten seconds is far beyond what any of them needs, even in the
// sanitizer build; the limit catches the hangs they once caused.
void runInputs(const char *target,
               const std::function<Outcome(const QString &input, const QDir &scratch)> &run)
{
    const QDir folder(QStringLiteral(VELUNAR_FIXTURES "/fuzz/") + QLatin1String(target));
    const QStringList inputs = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty()) << "no inputs in " << folder.path().toStdString();
    for (const QString &name : inputs) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = run(folder.filePath(name), QDir(scratch.path()));
        EXPECT_LT(timer.elapsed(), 10000);
        if (name.startsWith(QLatin1String("valid-"))) {
            EXPECT_TRUE(outcome.accepted) << outcome.error.toStdString();
        } else {
            EXPECT_FALSE(outcome.accepted);
            EXPECT_FALSE(outcome.error.isEmpty());
        }
    }
}

} // namespace

TEST(FuzzInputs, SwfFilesConvertAndPlayOrFailWithAReason)
{
    // Text in a movie needs the font database of a GUI application.
    static int argc = 1;
    static char name[] = "test_fuzzinputs";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = qGuiApp ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
    runInputs("swf", [](const QString &input, const QDir &) {
        const swf::ConversionResult result = swf::SwfParser::parse(readAll(input));
        if (!result.movie)
            return Outcome{false, result.error};
        swf::SwfPlayer player(result.movie);
        swf::SwfRenderer renderer;
        for (int frame = 0; frame < 4; ++frame) {
            renderer.renderImage(player, QSize(80, 60));
            player.advance();
        }
        return Outcome{true, {}};
    });
}
