#pragma once

#include "ui/screen.h"

#include <QList>

namespace velunar::ui {

// A test screen of a fixed size; records the mode changes asked for and accepts them when the
// test allows it.
class FixedScreen : public Screen {
public:
    explicit FixedScreen(QSize size = QSize(1024, 768)) : m_size(size) {}
    QSize size() const override { return m_size; }
    bool changeMode(const QSize &size) override
    {
        m_requests.append(size);
        if (!m_acceptsModes)
            return false;
        m_size = size;
        return true;
    }
    void setSize(QSize size) { m_size = size; }
    void setAcceptsModes(bool accepts) { m_acceptsModes = accepts; }
    const QList<QSize> &modeRequests() const { return m_requests; }

private:
    QSize m_size;
    bool m_acceptsModes = false;
    QList<QSize> m_requests;
};

} // namespace velunar::ui
