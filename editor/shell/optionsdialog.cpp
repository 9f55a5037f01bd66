/*
 * Builds the fixed-size options dialog by hand at absolute positions, loads its choices from the
 * settings on construction and writes them back only when OK is pressed. Three project radios map
 * to project option values 1 to 3 and two build radios to build option 1 or 2, while the two check
 * boxes store inverted flags: a ticked box is written as "0" and an unticked one as "1". Cancel
 * rejects without writing anything.
 */
#include "shell/optionsdialog.h"

#include "platform/process.h"
#include "session/editorstate.h"
#include "settings/settings.h"
#include "ui/modalrunner.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace velunar::editor {

namespace {

// The layout was drawn for a 535-pixel wide window with a thin frame; the client area keeps
// that width less the frame and the fixed client height.
constexpr int clientWidth = 535 - 6;
// With the width constant this gives a 529 by 292 client area, passed to setFixedSize.
constexpr int clientHeight = 292;

// Creates a widget of type T from its text and parent, names it and sets its absolute geometry; T
// needs a (text, parent) constructor, which the group box, radio button, check box and push button
// used here all have.
template <typename T>
T *place(QWidget *parent, const QString &name, const QString &text, int x, int y, int w, int h)
{
    auto *widget = new T(text, parent);
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

} // namespace

OptionsDialog::OptionsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统配置"));
    setObjectName(QStringLiteral("系统配置"));
    QFont dialogFont = font();
    dialogFont.setPixelSize(12);
    setFont(dialogFont);
    setFixedSize(clientWidth, clientHeight);
    buildControls();
    loadSettings();
}

QString OptionsDialog::makerSiteAddress()
{
    return QStringLiteral("https://velunar.example.org/");
}

void OptionsDialog::buildControls()
{
    auto *projectGroup = place<QGroupBox>(this, QStringLiteral("分组框1"),
                                          QStringLiteral("项目选项"), 16, 8, 392, 104);
    const QString projectTexts[3] = {
        QStringLiteral("新建或打开项目时,自动进入编辑模式"),
        QStringLiteral("新建或打开项目时,自动进入预览模式"),
        QStringLiteral("新建或打开项目时,不执行任何自动操作"),
    };
    // Radio i sits at y = 24 + 24 * i inside the group, so the three radios land at 24, 48 and 72;
    // its name carries the number i + 1.
    for (int i = 0; i < 3; ++i) {
        m_projectRadios[i] =
            place<QRadioButton>(projectGroup, QStringLiteral("项目单选框%1").arg(i + 1),
                                projectTexts[i], 16, 24 + 24 * i, 240, 16);
    }

    auto *buildGroup = place<QGroupBox>(this, QStringLiteral("分组框2"), QStringLiteral("编译选项"),
                                        16, 128, 392, 136);
    m_buildRadio1 = place<QRadioButton>(
        buildGroup, QStringLiteral("编译单选框1"),
        QStringLiteral("编译为独立可执行文件 (当资源文件体积较大时不推荐)"), 16, 24, 320, 16);
    m_buildRadio2 = place<QRadioButton>(
        buildGroup, QStringLiteral("编译单选框2"),
        QStringLiteral("资源文件以文件形式存放至指定的项目文件夹中"), 16, 48, 336, 16);
    m_singleFileBox =
        place<QCheckBox>(buildGroup, QStringLiteral("选择框单文件打包"),
                         QStringLiteral("所有资源文件打包成单个文件"), 32, 71, 304, 16);
    auto *line = new QFrame(buildGroup);
    line->setObjectName(QStringLiteral("外形框1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(20, 96, 352, 2);
    m_autoOpenBox =
        place<QCheckBox>(buildGroup, QStringLiteral("选择框自动打开文件夹"),
                         QStringLiteral("打包结束后,自动打开所在文件夹"), 18, 108, 304, 16);

    auto *okButton = place<QPushButton>(this, QStringLiteral("确定按钮"),
                                        QStringLiteral("确 定(&Y)"), 427, 19, 85, 25);
    auto *cancelButton = place<QPushButton>(this, QStringLiteral("取消按钮"),
                                            QStringLiteral("取 消(&C)"), 427, 71, 85, 25);
    auto *siteButton =
        place<QPushButton>(this, QStringLiteral("官网"), QStringLiteral("官网"), 432, 120, 85, 25);
    // OK is the default button, so Enter accepts the dialog; the other buttons are kept from
    // becoming default when they take focus.
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    cancelButton->setAutoDefault(false);
    siteButton->setAutoDefault(false);

    // The single-file box only means something for the executable-plus-resources build; its
    // tick is kept either way.
    connect(m_buildRadio1, &QRadioButton::clicked, this,
            [this] { m_singleFileBox->setEnabled(false); });
    // clicked fires only on user clicks, not on setChecked, so loadSettings sets the box's enabled
    // state itself.
    connect(m_buildRadio2, &QRadioButton::clicked, this,
            [this] { m_singleFileBox->setEnabled(true); });
    connect(okButton, &QPushButton::clicked, this, &OptionsDialog::saveSettingsAndClose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(siteButton, &QPushButton::clicked, this,
            [] { platform::openWithDesktop(makerSiteAddress()); });
}

void OptionsDialog::loadSettings()
{
    // A stored project option of 2 checks the second radio, index 1; when optionNumber yields
    // nothing, no radio is checked.
    if (const auto project = settings::optionNumber(settings::projectOptionText(), 3))
        m_projectRadios[*project - 1]->setChecked(true);

    // With no stored build option neither radio is checked and the single-file box keeps its
    // default enabled state.
    if (const auto build = settings::optionNumber(settings::buildOptionText(), 2)) {
        m_buildRadio1->setChecked(*build == 1);
        m_buildRadio2->setChecked(*build == 2);
        m_singleFileBox->setEnabled(*build == 2);
    }

    // Any stored text other than "1" ticks the box, matching the "0" or "1" that
    // saveSettingsAndClose writes.
    m_singleFileBox->setChecked(settings::packOptionTextForDialog() != QLatin1String("1"));
    m_autoOpenBox->setChecked(settings::autoOpenText() != QLatin1String("1"));
}

void OptionsDialog::saveSettingsAndClose()
{
    // Only the first checked radio is written; with none checked the stored project option is left
    // as it was.
    for (int i = 0; i < 3; ++i) {
        if (m_projectRadios[i]->isChecked()) {
            settings::writeSetting(settings::keys::projectOption, QString::number(i + 1));
            break;
        }
    }
    // With neither build radio checked, the build option is not written.
    if (m_buildRadio1->isChecked())
        settings::writeSetting(settings::keys::buildOption, QStringLiteral("1"));
    else if (m_buildRadio2->isChecked())
        settings::writeSetting(settings::keys::buildOption, QStringLiteral("2"));
    settings::writeSetting(settings::keys::packOption, m_singleFileBox->isChecked()
                                                           ? QStringLiteral("0")
                                                           : QStringLiteral("1"));
    settings::writeSetting(settings::keys::autoOpen,
                           m_autoOpenBox->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    accept();
}

// The settings are written by the dialog itself, so the result of the run is not needed here.
void runOptionsDialog(EditorState &state, QWidget *parent)
{
    OptionsDialog dialog(parent);
    state.modalRunner->run(dialog);
}

} // namespace velunar::editor
