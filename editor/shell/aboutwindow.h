#pragma once

#include <QDialog>

namespace velunar::editor {

// "关于...": the program icon, name and the about text.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);
};

// The about text of `标签14`.
QString aboutText();

} // namespace velunar::editor
