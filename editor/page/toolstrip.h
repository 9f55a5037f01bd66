#pragma once

#include <QWidget>

#include <array>

class QButtonGroup;
class QToolButton;

namespace velunar::editor {

// The creation tools of the property panel, `工具条1`: six check buttons, left to right "取消选择"
// (index 0) and the five kinds of component (1 text box … 5 animation box). One of them is
// checked at a time; button 0 starts checked.
class ToolStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int buttonCount = 6;

    explicit ToolStrip(QWidget *parent = nullptr);

    QToolButton *button(int index) const;
    int checkedIndex() const;
    // Checks a button without reporting a choice.
    void check(int index);

signals:
    // The user clicked button index.
    void toolChosen(int index);

private:
    std::array<QToolButton *, buttonCount> m_buttons{};
    QButtonGroup *m_group = nullptr;
};

} // namespace velunar::editor
