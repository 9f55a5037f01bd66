/*
 * Wires the editor's media features to the application: a services object owned by the application
 * holds two media players and the music command, and the application receives callbacks that
 * toggle the music or open the resource viewer. The viewer and attached-resources windows are
 * built from a context struct and run modally, through the state's modal runner when there is one.
 * Resource changes made in the attached-resources window go onto the undo stack as ResourceCommand
 * steps.
 */
#include "shell/mediawiring.h"

#include "media/mediaplayer.h"
#include "session/editorstate.h"
#include "session/resourcecommand.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/musiccommand.h"
#include "ui/modalrunner.h"
#include "ui/screen.h"
#include "widgets/attachedresourceswindow.h"
#include "widgets/resourceviewer.h"

#include <QGuiApplication>
#include <QScreen>

namespace velunar::editor {

namespace {

// The media objects that live as long as the editor, owned by the application object.
class MediaServices : public QObject {
public:
    // Parented to the application, so it is deleted with it; the player members already exist when
    // the body runs, so the music command can take the address of musicPlayer.
    MediaServices(Application &app) : QObject(&app)
    {
        MusicCommand::Hooks hooks;
        hooks.prompter = app.state().prompter;
        hooks.owner = &app.mainWindow();
        MainWindow *window = &app.mainWindow();
        hooks.showPlaying = [window](bool playing) { window->setMusicPlaying(playing); };
        music = new MusicCommand(hooks, &musicPlayer, this);
    }
    // Without the explicit delete, the music command, a child of this object, would only be
    // deleted by the QObject base destructor after both player members are gone, and its
    // destructor would then stop a destroyed player.
    ~MediaServices() override
    {
        delete music; // stops the music while its player still exists
        music = nullptr;
    }

    media::MediaPlayer musicPlayer;
    media::MediaPlayer viewerPlayer;
    MusicCommand *music = nullptr;
};

// Prefers the state's own screen, then the primary screen; with neither it returns an empty size.
QSize screenSize(const EditorState &state)
{
    if (state.screen)
        return state.screen->size();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->size();
    return {};
}

} // namespace

void installMediaCommands(Application &app)
{
    auto *services = new MediaServices(app);
    app.setMusicCommand([services] { services->music->toggle(); });
    // The demonstration's kind and path are read at each call, not when the opener is installed.
    app.setResourceViewerOpener([&app, services] {
        openResourceViewer(app.state(), app.demonstration().kind, app.demonstration().path,
                           &app.mainWindow(), &services->viewerPlayer);
    });
}

int openResourceViewer(EditorState &state, const QString &kind, const QString &path,
                       QWidget *parent, media::MediaPlayer *player)
{
    widgets::ResourceViewer::Context context;
    context.kind = kind;
    context.path = path;
    context.screen = screenSize(state);
    context.videoPlayer = player;
    context.prompter = state.prompter;
    return widgets::ResourceViewer::open(context, state.modalRunner, parent);
}

int openAttachedResources(EditorState &state, QWidget *parent)
{
    widgets::AttachedResourcesWindow::Context context;
    context.lesson = &state.lesson;
    context.page = state.currentPage;
    context.mode = widgets::AttachedResourcesWindow::Mode::Editor;
    context.prompter = state.prompter;
    // Every add and delete is a step of the project's history.
    context.change = [&state](const QString &category, const QString &path, bool add) {
        state.undoStack.push(new ResourceCommand(
            state.lesson, state.currentPage,
            add ? ResourceCommand::Change::Add : ResourceCommand::Change::Delete, category, path));
    };
    // The viewer player of this window lives as long as the window: the viewer stops and closes
    // it each time it closes on a video.
    media::MediaPlayer viewerPlayer;
    // Starts as the caller's parent and becomes the attached-resources window once it exists, so
    // viewers opened from that window are owned by it; the lambda holds it by reference, which
    // stays valid because the window runs modally inside this function.
    QWidget *viewerParent = parent;
    context.openViewer = [&state, &viewerParent, &viewerPlayer](const QString &kind,
                                                                const QString &path) {
        openResourceViewer(state, kind, path, viewerParent, &viewerPlayer);
    };
    widgets::AttachedResourcesWindow window(context, parent);
    viewerParent = &window;
    if (state.modalRunner)
        return state.modalRunner->run(window);
    return window.exec();
}

} // namespace velunar::editor
