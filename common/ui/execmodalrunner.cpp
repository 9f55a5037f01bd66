/*
 * Runs the dialog's own blocking exec loop and returns its result.
 */
#include "ui/execmodalrunner.h"

#include <QDialog>

namespace velunar::ui {

int ExecModalRunner::run(QDialog &dialog)
{
    return dialog.exec();
}

} // namespace velunar::ui
