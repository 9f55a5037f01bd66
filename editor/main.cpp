#include "shell/application.h"
#include "shell/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunar"));
    // The main window ends the program through the Exit command or a confirmed close.
    QApplication::setQuitOnLastWindowClosed(true);
    velunar::editor::Application editor;
    if (!editor.start())
        return 0;
    editor.mainWindow().show();
    return app.exec();
}
