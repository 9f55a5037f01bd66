#include "widgets/dialogfit.h"

#include <QWidget>

namespace velunar::widgets {

void fitClientHeight(QWidget &dialog, int wantedClientHeight)
{
    // A Qt widget's geometry is its client area, so the outer-height formula comes down to giving
    // the client area the wanted height; the frame around it is the window system's.
    const int outer = dialog.frameGeometry().height();
    const int client = dialog.height();
    const int newOuter = outer + wantedClientHeight - client;
    const int newClient = newOuter - (outer - client);
    dialog.setFixedSize(dialog.width(), newClient);
}

} // namespace velunar::widgets
