#pragma once

#include "ui/modalrunner.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace velunar::ui {

// The test modal runner: shows the dialog, hands it to the next queued handler (or the default
// one) so the test can drive it by object names, then closes it (reject) if it is still open.
class ScriptedModalRunner : public ModalRunner {
public:
    using Handler = std::function<void(QDialog &)>;

    void onNext(Handler handler) { m_handlers.append(std::move(handler)); }
    void setDefaultHandler(Handler handler) { m_default = std::move(handler); }

    // Object names (window titles where a dialog has no object name) of the dialogs run, in order.
    QStringList opened() const { return m_opened; }
    int pendingHandlers() const { return int(m_handlers.size()); }

    int run(QDialog &dialog) override;

private:
    QList<Handler> m_handlers;
    Handler m_default;
    QStringList m_opened;
};

} // namespace velunar::ui
