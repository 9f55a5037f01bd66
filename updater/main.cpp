/*
 * Starts the Qt application with font substitutions, builds the updater for this program with a Qt
 * prompter, starts it and runs the event loop, ignoring exec's result.
 */
#include "updater.h"
#include "updaterenvironment.h"

#include "platform/fonts.h"
#include "ui/qtprompter.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    velunar::platform::installFontSubstitutions();
    app.setQuitOnLastWindowClosed(false); // the updater ends itself, always with code 0
    velunar::ui::QtPrompter prompter;
    velunar::updater::Updater updater(
        velunar::updater::UpdaterEnvironment::forThisProgram(&prompter));
    updater.start();
    app.exec();
    return 0;
}
