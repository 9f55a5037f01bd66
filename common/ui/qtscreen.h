#pragma once

#include "ui/screen.h"

namespace velunar::ui {

// The primary screen as Qt reports it; mode changes go through the xrandr tool where the
// display offers the mode.
class QtScreen : public Screen {
public:
    QSize size() const override;
    bool changeMode(const QSize &size) override;
};

} // namespace velunar::ui
