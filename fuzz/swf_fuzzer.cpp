// SWF files: convert, then play and render the first frames offscreen as the animation frame
// does, clicking the middle of the stage once.

#include "fuzzsupport.h"

#include "swf/swfparser.h"
#include "swf/swfplayer.h"
#include "swf/swfrenderer.h"

#include <QGuiApplication>

using namespace velunar::swf;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    new QGuiApplication(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ConversionResult result = SwfParser::parse(fuzzsupport::bytes(data, size));
    if (!result.movie)
        return 0;
    SwfPlayer player(result.movie);
    SwfRenderer renderer;
    const QPointF middle = result.movie->frameRect.center();
    for (int frame = 0; frame < 4; ++frame) {
        renderer.renderImage(player, QSize(80, 60));
        if (frame == 1) {
            player.mouseMove(middle);
            player.mousePress(middle);
            player.mouseRelease(middle);
        }
        player.advance();
    }
    return 0;
}
