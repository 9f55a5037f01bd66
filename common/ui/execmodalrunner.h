#pragma once

#include "ui/modalrunner.h"

namespace velunar::ui {

// The production modal runner: the dialog's own modal event loop.
class ExecModalRunner : public ModalRunner {
public:
    int run(QDialog &dialog) override;
};

} // namespace velunar::ui
