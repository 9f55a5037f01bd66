#pragma once

#include <QString>
#include <QWidget>

namespace velunar::widgets {

// Names a control (its object name, by which code and tests find it) and puts it at its place
// in the parent's client area. Returns the control for further set-up.
template <typename Control>
Control *placeControl(Control *control, const char16_t *name, int x, int y, int w, int h)
{
    control->setObjectName(QString::fromUtf16(name));
    control->setGeometry(x, y, w, h);
    return control;
}

} // namespace velunar::widgets
