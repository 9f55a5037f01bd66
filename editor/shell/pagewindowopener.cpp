/*
 * Builds the page window the way the editor opens it. It installs handlers that send the page
 * window's preview, attached-resources and background buttons to the shell's routines. The
 * handlers capture the state and the window by reference, and the window itself is a local of
 * openPageWindow.
 */
#include "shell/pagewindowopener.h"

#include "page/pagewindow.h"
#include "session/editorstate.h"
#include "shell/backgroundchooser.h"
#include "shell/mediawiring.h"
#include "shell/preview.h"
#include "ui/modalrunner.h"

namespace velunar::editor {

void connectPageWindow(PageWindow &window, EditorState &state)
{
    // The page previewed is state.currentPage when the button is pressed.
    window.setPreviewHandler([&state, &window] { previewPage(state, state.currentPage, &window); });
    window.setAttachedResourcesHandler(
        [&state, &window] { openAttachedResources(state, &window); });
    window.setBackgroundHandler(
        [&state, &window](int pageNumber, const PageWindow::CanvasPainter &painter) {
            runPageBackgroundChooser(state, pageNumber, painter, &window);
        });
}

int openPageWindow(EditorState &state, QWidget *parent, std::function<void()> save)
{
    PageWindow window(state, parent);
    connectPageWindow(window, state);
    window.setSaveHandler(std::move(save));
    // Without a modal runner the window runs through QDialog::exec.
    if (state.modalRunner)
        return state.modalRunner->run(window);
    return window.exec();
}

} // namespace velunar::editor
