// Writes the seed files the fixtures do not hold as they are: packed blocks, courseware
// executables of the three modes (also the seeds of the player's start), resource archives, and
// movies with scripts and input.
//   fuzz_makeseeds CORPUS_FOLDER PROJECT_FILE

#include "courseware/configurationblock.h"
#include "courseware/coursewareexecutable.h"
#include "courseware/coursewareformat.h"
#include "courseware/packedblock.h"
#include "courseware/resourcearchive.h"

#include "actionbuilder_helper.h"
#include "swfwriter_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace velunar::courseware;

namespace {

// Creates the parent folders first, so corpus subfolders such as "swf/" need not exist. It returns
// true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// An unreadable file yields an empty array; main treats an empty project as failure.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The low 16 bits of v as two bytes, low byte first. For example, 300 gives 0x2C, 0x01.
QByteArray u16(int v)
{
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff);
}

// function name(x) { return x + "!"; }
QByteArray defineFunction(const QByteArray &name)
{
    using namespace swftest;
    // The body is built first so that its length can go into the header on the next line.
    const QByteArray body =
        ActionBuilder().push({"x"}).op(op::getVariable).push({"!"}).op(op::add).op(0x3E).code();
    const QByteArray data = name + '\0' + u16(1) + "x" + '\0' + u16(int(body.size()));
    return ActionBuilder().op(0x9B, data).code() + body;
}

// Movies for the SWF harness: scripts over several frames and buttons, each followed by the
// input the harness plays (see swf_fuzzer.cpp).
bool writeSwfSeeds(const QDir &corpus)
{
    using namespace swftest;
    // Appends the input the harness plays after the literal marker "EVTS", behind the movie's
    // bytes.
    const auto withEvents = [](const QByteArray &swf, const QByteArray &events) {
        return swf + "EVTS" + events;
    };
    const QRect box(0, 0, 2000, 2000);
    // Every write is folded into ok with &=, so one failure still lets the other seeds be written
    // but makes the run fail.
    bool ok = true;

    // Functions, arrays, objects, string built-ins, a text field made by a script, labels.
    ActionBuilder first;
    first.push({"v", 0, "Array"}).op(op::newObject).op(op::setVariable);
    first.push({"o", "a", 1, 1}).op(0x43).op(op::setVariable);
    first.push({"s", "abc"}).op(op::setVariable).push({"i", 0}).op(op::setVariable);
    first.push({"t", 0, "s"}).op(op::getVariable).push({"toUpperCase"});
    first.op(op::callMethod).op(op::setVariable);
    first.push({"u", 1, 1, "t"}).op(op::getVariable).push({"substr"});
    first.op(op::callMethod).op(op::setVariable);
    // Sets w = f(s): the argument, then the count 1, then the function name, which is the order
    // callFunction takes them from the stack.
    first.push({"w", "s"}).op(op::getVariable).push({1, "f"}).op(op::callFunction);
    first.op(op::setVariable);
    // The six arguments of createTextField go on in reverse order, ahead of their count 6 and the
    // target _root. The returned value is then popped.
    first.push({20, 100, 0, 0, 5, "tf", 6, "_root"}).op(op::getVariable);
    first.push({"createTextField"}).op(op::callMethod).op(op::pop);
    first.push({"tf"}).op(op::getVariable).push({"text", "w"}).op(op::getVariable);
    first.op(op::setMember).push({"o"}).op(0x46);
    ActionBuilder step;
    // Each pass of this frame increments i and stores t + i into v[i]. The test on i against 3
    // then decides whether the script branches to "on" or pushes "end", the label of the third
    // frame.
    step.increment("i").push({"v"}).op(op::getVariable).push({"i"}).op(op::getVariable);
    step.push({"t"}).op(op::getVariable).push({"i"}).op(op::getVariable).op(op::add);
    step.op(op::setMember).push({"i"}).op(op::getVariable).push({3}).op(0x67);
    step.op(op::logicalNot).branchIf("on").push({"end"}).op(0x9F, QByteArray(1, '\0'));
    step.label("on");
    // Frame 1 defines f, runs the first script and places the red square. Frame 2 runs the step
    // script. Frame 3, labelled "end", goes back to frame 0 and plays, so the movie loops.
    const QByteArray frames =
        movie({backgroundColor(Qt::white), solidRect(1, box, Qt::red),
               doAction(defineFunction("f") + first.code()), placeObject2({1, 1}), showFrame(),
               doAction(step.code()), showFrame(), frameLabel("end"),
               doAction(actGotoFrame(0) + actPlay()), showFrame()});
    // Each input literal carries an explicit length because it contains NUL bytes, which would
    // otherwise end the array early.
    ok &= writeFile(corpus.filePath("swf/script-frames.swf"),
                    withEvents(frames, QByteArray("\0\0\0\0\0\0\0\0\x05\0\0\0\0\0", 14)));

    // Buttons on the stage and in a clip, for the mouse and for keys (Enter, "a").
    const QByteArray buttons = movie(
        {backgroundColor(Qt::white), solidRect(1, box, Qt::red), solidRect(2, box, Qt::green),
         solidRect(3, box, Qt::blue),
         button2(4, 1, 2, 3, 1,
                 {{0x0001, actPushString("over") + actPushInt(1) + actSetVariable()},
                  {0x0004, actPushString("down") + actPushInt(1) + actSetVariable()},
                  {0x0008, actGotoFrame(1) + actStop()},
                  {13 << 9, actGotoFrame(0) + actPlay()}}),
         button2(5, 2, 3, 1, 2, {{97 << 9, actSetTarget("/") + actNextFrame()}}),
         sprite(6, {placeObject2({1, 5, false, 3000, 0}), showFrame()}),
         placeObject2({1, 4, false, 1000, 1000}), placeObject2({2, 6}), showFrame(), showFrame()});
    ok &= writeFile(corpus.filePath("swf/script-buttons.swf"),
                    withEvents(buttons, QByteArray("\x01\x33\x02\x33\x03\x33\x01\xff\x04\x0d"
                                                   "\x04\x61\x00\x00\x05\x00\x00\x00",
                                                   18)));

    // Upper-case copies of a long string kept in an array over the frames.
    ActionBuilder build;
    // s starts as "a" and is doubled while i < 16, so it ends at 2^16 = 65536 characters with i
    // left at 16.
    build.push({"s", "a"}).op(op::setVariable).push({"i", 0}).op(op::setVariable);
    build.label("double").push({"i"}).op(op::getVariable).push({16}).op(op::less);
    build.op(op::logicalNot).branchIf("built");
    build.push({"s", "s"}).op(op::getVariable).push({"s"}).op(op::getVariable).op(op::add);
    build.op(op::setVariable).increment("i").jump("double").label("built");
    build.push({"v", 0, "Array"}).op(op::newObject).op(op::setVariable);
    ActionBuilder grow;
    // This script jumps back to "top" with no exit test. Each pass stores one more upper-cased
    // copy of s in v, starting at index 16.
    grow.label("top").push({"v"}).op(op::getVariable).push({"i"}).op(op::getVariable);
    grow.push({0, "s"}).op(op::getVariable).push({"toUpperCase"}).op(op::callMethod);
    grow.op(op::setMember).increment("i").jump("top");
    const QByteArray growth =
        movie({doAction(build.code()), showFrame(), doAction(grow.code()), showFrame()});
    ok &= writeFile(corpus.filePath("swf/script-growth.swf"),
                    withEvents(growth, QByteArray("\0\0\0\0\0\0\0\0", 8)));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_makeseeds CORPUS_FOLDER PROJECT_FILE\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    const QByteArray project = readFile(QString::fromLocal8Bit(argv[2]));
    // An empty or unreadable project stops the run before any seed is written.
    if (project.isEmpty())
        return 1;

    bool ok = true;
    // The three packed seeds hold an empty input, a short text and the whole project.
    ok &= writeFile(corpus.filePath("packedblock/empty"), packBlock({}));
    ok &= writeFile(corpus.filePath("packedblock/text"), packBlock("hello, packed world"));
    ok &= writeFile(corpus.filePath("packedblock/project"), packBlock(project));

    // A resource folder with a nested file, packed as an archive.
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("res");
    ok &= writeFile(folder + "/a.txt", "first resource");
    ok &= writeFile(folder + "/sub/b.bin", QByteArray(40, '\x01'));
    const QString archivePath = scratch.filePath("item.dat");
    // The archive is read back into memory because it serves both as a seed itself and as the
    // resources inside the single-file executable.
    ok &= writeResourceArchive(folder, archivePath);
    const QByteArray archive = readFile(archivePath);
    ok &= !archive.isEmpty();
    ok &= writeFile(corpus.filePath("resourcearchive/two-files.zip"), archive);

    const QByteArray marker = trailerMarker().toByteArray();
    // The image bytes contain the trailer marker twice: once after the leading text and once again
    // before "trailer".
    const QByteArray player = QByteArray("\x7f"
                                         "ELF image ") +
                              marker + QByteArray("end") + 'Z' + marker + "trailer";
    for (const char *mode : {modeResourceFolder, modeResourceFile, modeSingleFile}) {
        Configuration c;
        c.resolution = QStringLiteral("800*600");
        c.mode = QString::fromLatin1(mode);
        c.project = project;
        const bool single = c.mode == QLatin1String(modeSingleFile);
        // Only the single-file mode carries the archive inside its configuration block; the other
        // modes get an empty archive.
        const QByteArray block = configurationBlock(c, single ? archive : QByteArray());
        const auto exe = coursewareExecutable(player, packBlock(block));
        // A mode whose executable cannot be built marks the run as failed, but the loop still goes
        // on to the remaining modes.
        ok &= exe.has_value();
        if (exe)
            ok &= writeFile(corpus.filePath("coursewareexecutable/mode" + c.mode), *exe);
        // The player's start takes the same files; mode "2" would need "item.dat" beside it.
        if (exe && c.mode != QLatin1String(modeResourceFile))
            ok &= writeFile(corpus.filePath("playerstart/mode" + c.mode), *exe);
    }
    ok &= writeSwfSeeds(corpus);
    return ok ? 0 : 1;
}
