#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace velunar::editor {

struct EditorState;

// "系统配置": edits the project option, the build option and the two packaging ticks of the
// settings file. Confirming writes them; cancelling writes nothing.
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);

    // The maker's web site behind `官网`.
    static QString makerSiteAddress();

private:
    void buildControls();
    void loadSettings();
    void saveSettingsAndClose();

    QRadioButton *m_projectRadios[3] = {};
    QRadioButton *m_buildRadio1 = nullptr;
    QRadioButton *m_buildRadio2 = nullptr;
    QCheckBox *m_singleFileBox = nullptr;
    QCheckBox *m_autoOpenBox = nullptr;
};

// The System options command: opens the dialog modally through the state's modal runner.
void runOptionsDialog(EditorState &state, QWidget *parent);

} // namespace velunar::editor
