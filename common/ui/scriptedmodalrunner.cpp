/*
 * Runs a dialog without blocking, so a test handler can drive it, and returns its result as exec
 * would.
 */
#include "ui/scriptedmodalrunner.h"

#include <QCoreApplication>
#include <QDialog>

namespace velunar::ui {

int ScriptedModalRunner::run(QDialog &dialog)
{
    m_opened << (dialog.objectName().isEmpty() ? dialog.windowTitle() : dialog.objectName());
    // With a Rejected default, a handler that closes nothing, or no handler at all, yields
    // Rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QCoreApplication::processEvents();
    Handler handler = m_handlers.isEmpty() ? m_default : m_handlers.takeFirst();
    if (handler)
        handler(dialog);
    if (dialog.isVisible())
        dialog.reject();
    QCoreApplication::processEvents();
    return dialog.result();
}

} // namespace velunar::ui
