#include "playerresources.h"

#include "playerwindow.h"

#include "media/mediaplayer.h"
#include "ui/modalrunner.h"
#include "widgets/attachedresourceswindow.h"
#include "widgets/resourceviewer.h"

namespace velunar::player {

namespace {

int openAttachedResources(PlayerWindow &player)
{
    const PlayerSeams &seams = player.seams();
    widgets::AttachedResourcesWindow::Context context;
    context.lesson = &player.lesson();
    context.page = player.currentPage();
    context.mode = widgets::AttachedResourcesWindow::Mode::Player;
    context.prompter = seams.prompter;
    // A package lists bare names: each is found in its category's resource folder.
    context.resolvePath = [&player](const QString &category, const QString &entry) {
        return player.resourcePath(category, entry);
    };
    // The videos of the viewer play through one player for as long as this window is open.
    media::MediaPlayer viewerPlayer;
    QWidget *viewerParent = &player;
    context.openViewer = [&player, &viewerParent, &viewerPlayer](const QString &kind,
                                                                 const QString &path) {
        widgets::ResourceViewer::Context viewer;
        viewer.kind = kind;
        viewer.path = path;
        viewer.screen = player.size();
        viewer.videoPlayer = &viewerPlayer;
        viewer.prompter = player.seams().prompter;
        widgets::ResourceViewer::open(viewer, player.seams().modalRunner, viewerParent);
    };
    widgets::AttachedResourcesWindow window(context, &player);
    viewerParent = &window;
    if (seams.modalRunner)
        return seams.modalRunner->run(window);
    return window.exec();
}

} // namespace

void installAttachedResources(PlayerWindow &window)
{
    window.setAttachedResourcesOpener([](PlayerWindow &player) { openAttachedResources(player); });
}

} // namespace velunar::player
