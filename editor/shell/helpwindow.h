#pragma once

#include <QDialog>

#include <functional>

namespace velunar::editor {

// "使用帮助": the user guide, with a button to the maker's web site.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    // openWebSite opens an address in the default browser.
    explicit HelpWindow(std::function<void(const QString &)> openWebSite,
                        QWidget *parent = nullptr);

private:
    std::function<void(const QString &)> m_openWebSite;
};

} // namespace velunar::editor
