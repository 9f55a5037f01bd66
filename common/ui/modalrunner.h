#pragma once

#include <functional>

class QDialog;

namespace velunar::ui {

// Every modal window opens through the modal runner. Production runs the dialog's own event loop
// (QDialog::exec); tests install a runner that hands the open dialog to the test, lets it drive
// the window by object names, and then closes it.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Shows the dialog modally and returns its result code once it is closed.
    virtual int run(QDialog &dialog) = 0;
};

} // namespace velunar::ui
