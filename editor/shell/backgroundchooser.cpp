/*
 * A dialog that picks a page or default background from twelve built-in pictures and one custom
 * picture file. Each choice has a radio tagged 1..13 and a thumbnail label tagged 100 plus that
 * number, and lookups find them by comparing the tag property with findChildren. fill() reads the
 * current value, selects the matching radio and keeps the value in m_remembered. select() keeps
 * exactly one radio checked and m_selection in step with it. confirm() turns the selection into a
 * value: in page mode it pushes an undoable page command and repaints the canvas, and in default
 * mode it writes the setting. The two free functions run the dialog through the state's modal
 * runner.
 */
#include "shell/backgroundchooser.h"
#include "ui/filefilter.h"

#include "carried/carriedfiles.h"
#include "document/defaulttextboxes.h"
#include "document/lesson.h"
#include "session/editorstate.h"
#include "session/pagebackgroundcommand.h"
#include "settings/settings.h"
#include "text/textvalues.h"
#include "ui/modalrunner.h"
#include "ui/prompter.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace velunar::editor {

namespace {

constexpr int clientWidth = 612 - 6;
constexpr int clientHeight = 400;
// The custom radio's tag. Thumbnails add 100, so the custom thumbnail is 113 and never collides
// with a radio tag.
constexpr int customTag = 13;
constexpr int thumbnailTagOffset = 100;

// The picture of built-in background n (1..12); null for any other n. A size decodes the JPEG
// straight to that size, which is much cheaper for the thumbnails.
QImage builtinBackground(int n, const QSize &size = QSize())
{
    // No carried bytes for n gives a null image. The reader decodes a local copy of the bytes
    // through a buffer.
    QByteArray bytes = carriedBackground(n);
    if (bytes.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "jpeg");
    if (size.isValid())
        reader.setScaledSize(size);
    return reader.read();
}

void showPicture(QLabel *label, const QImage &image)
{
    // A null image, such as a missing or unreadable file, leaves an empty framed box.
    if (image.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(image));
}

} // namespace

// The controls are built and filled inside the constructor, so a read-failure message appears
// before the dialog is shown.
BackgroundChooser::BackgroundChooser(EditorState &state, Mode mode, int pageNumber, QWidget *parent)
    : QDialog(parent), m_state(state), m_mode(mode), m_pageNumber(pageNumber)
{
    setWindowTitle(QStringLiteral("设置页面背景"));
    setObjectName(QStringLiteral("设置页面背景"));
    QFont dialogFont = font();
    dialogFont.setPixelSize(12);
    setFont(dialogFont);
    setFixedSize(clientWidth, clientHeight);
    buildControls();
    fill();
}

QString BackgroundChooser::pictureFilter()
{
    return ui::pictureFileFilter();
}

void BackgroundChooser::setCanvasPainter(CanvasPainter painter)
{
    m_painter = std::move(painter);
}

void BackgroundChooser::buildControls()
{
    struct Slot {
        int pictureX, pictureY, radioX, radioY;
    };
    // Thumbnails and their radio buttons, built-in 1..12 and then the custom picture.
    static const Slot places[13] = {
        {16, 14, 28, 99},     {133, 14, 138, 99},   {251, 14, 264, 99},   {369, 14, 383, 99},
        {488, 14, 502, 99},   {16, 125, 28, 210},   {133, 125, 146, 210}, {251, 125, 264, 210},
        {369, 125, 383, 210}, {488, 125, 501, 210}, {16, 236, 27, 321},   {133, 236, 145, 321},
        {371, 236, 381, 321},
    };
    // Slot 13 (index 12 of places) is the custom picture.
    for (int i = 1; i <= 13; ++i) {
        const Slot &slot = places[i - 1];
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("图片框%1").arg(i));
        // Tags are stored as strings, and radioByTag() and thumbnailByTag() compare them as
        // strings.
        picture->setProperty("tag", QString::number(thumbnailTagOffset + i));
        picture->setGeometry(slot.pictureX, slot.pictureY, 102, 77);
        picture->setScaledContents(true);
        picture->setFrameShape(QFrame::Box);
        picture->setLineWidth(1);

        const QString text =
            i == customTag ? QStringLiteral("自定义背景") : QStringLiteral("背景图片%1").arg(i);
        auto *radio = new QRadioButton(text, this);
        radio->setObjectName(QStringLiteral("单选框%1").arg(i));
        radio->setProperty("tag", QString::number(i));
        radio->setGeometry(slot.radioX, slot.radioY, 80, 16);
        // The labels were laid out for a narrow bitmap face; a tighter gap keeps "背景图片12"
        // whole in the 80-pixel slot.
        radio->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
        // The chooser keeps exactly one radio selected itself.
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::clicked, this, &BackgroundChooser::radioClicked);
    }

    auto *customButton = new QPushButton(QStringLiteral("自定义背景"), this);
    customButton->setObjectName(QStringLiteral("自定按钮"));
    customButton->setGeometry(499, 288, 85, 25);
    customButton->setAutoDefault(false);
    connect(customButton, &QPushButton::clicked, this, &BackgroundChooser::chooseCustomPicture);

    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("分隔条1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(15, 345, 576, 3);

    m_globalBox = new QCheckBox(QStringLiteral("设置为全局背景 (应用于所有页面)"), this);
    m_globalBox->setObjectName(QStringLiteral("选择框1"));
    m_globalBox->setGeometry(19, 367, 216, 16);

    auto *okButton = new QPushButton(QStringLiteral("确 定(&Y)"), this);
    okButton->setObjectName(QStringLiteral("确定按钮"));
    okButton->setGeometry(395, 365, 85, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &BackgroundChooser::confirm);

    auto *cancelButton = new QPushButton(QStringLiteral("取 消(&C)"), this);
    cancelButton->setObjectName(QStringLiteral("取消按钮"));
    cancelButton->setGeometry(499, 365, 85, 25);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Linear search over all child radios. The result is null for a tag no radio has, such as 0 before
// the first selection.
QRadioButton *BackgroundChooser::radioByTag(int tag) const
{
    const QString wanted = QString::number(tag);
    for (QRadioButton *radio : findChildren<QRadioButton *>()) {
        if (radio->property("tag").toString() == wanted)
            return radio;
    }
    return nullptr;
}

QLabel *BackgroundChooser::thumbnailByTag(int tag) const
{
    const QString wanted = QString::number(tag);
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->property("tag").toString() == wanted)
            return label;
    }
    return nullptr;
}

// In page mode, nullopt when pageNumber names no page of the lesson. Default mode always returns
// the setting.
std::optional<QString> BackgroundChooser::currentValue() const
{
    if (m_mode == Mode::PageBackground) {
        if (const document::LessonPage *page = m_state.lesson.page(m_pageNumber))
            return page->background();
        return std::nullopt;
    }
    return settings::defaultBackground();
}

void BackgroundChooser::fill()
{
    // Decoded straight at the label's 102×77 size.
    for (int i = 1; i <= 12; ++i)
        showPicture(thumbnailByTag(thumbnailTagOffset + i), builtinBackground(i, QSize(102, 77)));

    // The global option applies only to a page, so default mode hides it.
    if (m_mode == Mode::DefaultBackground)
        m_globalBox->hide();

    const std::optional<QString> value = currentValue();
    if (!value) {
        // The dialog stays open, with nothing selected.
        m_state.prompter->message({QStringLiteral("项目文件读取失败!"), QStringLiteral("aaa"),
                                   ui::Prompter::Icon::None, ui::Prompter::Buttons::Ok, nullptr});
        return;
    }

    // A value naming built-in 5 selects radio 5. Any other value is treated as a picture path and
    // loaded into the custom thumbnail.
    if (const std::optional<int> n = text::builtinBackgroundNumber(*value)) {
        // A number that names no radio leaves every radio clear.
        select(*n);
    } else {
        select(customTag);
        showPicture(thumbnailByTag(thumbnailTagOffset + customTag), QImage(*value));
    }
    // Kept even for a built-in value, so choosing the custom radio without picking a file stores
    // the original value unchanged.
    m_remembered = *value;
    // Only a completed read lets confirm() store anything.
    m_filled = true;
}

void BackgroundChooser::select(int tag)
{
    // Because auto-exclusivity is off, the previous radio has to be unchecked here. Clicking the
    // radio that is already checked first unchecks it through Qt, then this unchecks and re-checks
    // it, so it stays selected.
    if (QRadioButton *current = radioByTag(m_selection))
        current->setChecked(false);
    if (QRadioButton *radio = radioByTag(tag))
        radio->setChecked(true);
    m_selection = tag;
}

void BackgroundChooser::radioClicked()
{
    // Null when the slot is not called from a radio, in which case nothing changes.
    auto *radio = qobject_cast<QRadioButton *>(sender());
    if (radio)
        select(radio->property("tag").toString().toInt());
}

void BackgroundChooser::chooseCustomPicture()
{
    ui::Prompter::FileDialog dialog;
    dialog.title = QStringLiteral("请选择图片:");
    dialog.filter = pictureFilter();
    dialog.owner = this;
    // The dialog starts at the stored value only while the custom radio is checked.
    if (radioByTag(customTag)->isChecked())
        dialog.fileName = currentValue().value_or(QString());

    const QString chosen = m_state.prompter->openFile(dialog);
    // A cancelled dialog returns an empty name, which keeps the previous picture, but the custom
    // radio is still selected.
    if (!chosen.isEmpty()) {
        showPicture(thumbnailByTag(thumbnailTagOffset + customTag), QImage(chosen));
        m_remembered = chosen;
    }
    select(customTag);
}

QString BackgroundChooser::newValue() const
{
    // Only 1..12 map to built-in values. Tag 13, or 0 when nothing is selected, falls through to
    // m_remembered.
    if (m_selection >= 1 && m_selection <= 12)
        return text::builtinBackgroundValue(m_selection);
    // The custom picture; a value that named no built-in background stays as it was.
    return m_remembered;
}

void BackgroundChooser::confirm()
{
    if (!m_filled) {
        // Nothing was read, so there is nothing sound to store.
        reject();
        return;
    }
    const QString value = newValue();
    if (m_mode == Mode::PageBackground) {
        // QUndoStack::push applies the command at once through its redo(), so the page change and
        // its undo step happen together.
        m_state.undoStack.push(new PageBackgroundCommand(m_state.lesson, m_pageNumber, value,
                                                         m_globalBox->isChecked()));
        if (m_painter) {
            // A custom or out-of-range selection is loaded from the remembered file path. A
            // built-in one is decoded at full size rather than thumbnail size.
            const QImage picture = m_selection == customTag || m_selection < 1 || m_selection > 12
                                       ? QImage(m_remembered)
                                       : builtinBackground(m_selection);
            m_painter(picture);
        }
    } else {
        // Default mode writes the setting directly and pushes no undo step.
        settings::writeSetting(settings::keys::defaultBackground, value);
        // The open project follows the new default without counting as modified.
        if (m_state.hasProject())
            m_state.lesson.setDefaultBackground(value);
    }
    accept();
}

void runDefaultBackgroundChooser(EditorState &state, QWidget *parent)
{
    // Page number 0 is not read in default mode, and the dialog's result is ignored.
    BackgroundChooser chooser(state, BackgroundChooser::Mode::DefaultBackground, 0, parent);
    state.modalRunner->run(chooser);
}

bool runPageBackgroundChooser(EditorState &state, int pageNumber,
                              BackgroundChooser::CanvasPainter painter, QWidget *parent)
{
    BackgroundChooser chooser(state, BackgroundChooser::Mode::PageBackground, pageNumber, parent);
    chooser.setCanvasPainter(std::move(painter));
    // True only when the dialog ended with OK, and false for Cancel and for an unread page.
    return state.modalRunner->run(chooser) == QDialog::Accepted;
}

} // namespace velunar::editor
