/*
 * Shows Prompter requests as Qt dialogs. message() builds a QMessageBox from a button table and
 * maps the clicked button back to an Answer, falling back to escapeAnswer. openFile and saveFile
 * share configure(), which sets filters, default suffix, folder and initial name before the modal
 * run. Folder, font and colour prompts use Qt's static helpers, and a cancelled prompt gives an
 * empty string or nullopt.
 */
#include "ui/qtprompter.h"

#include "ui/filefilter.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace velunar::ui {

namespace {

QMessageBox::Icon qtIcon(Prompter::Icon icon)
{
    switch (icon) {
    case Prompter::Icon::Information:
        return QMessageBox::Information;
    case Prompter::Icon::Question:
        return QMessageBox::Question;
    case Prompter::Icon::Warning:
        return QMessageBox::Warning;
    case Prompter::Icon::Error:
        return QMessageBox::Critical;
    case Prompter::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    Prompter::Answer answer;
    const char16_t *text;
};

// Order matters: message() lays buttonTexts onto these entries by index and makes the first entry
// the default button.
QList<ButtonSpec> buttonSpecs(Prompter::Buttons buttons)
{
    using A = Prompter::Answer;
    switch (buttons) {
    case Prompter::Buttons::Ok:
        return {{QMessageBox::Ok, A::Ok, u"确定"}};
    case Prompter::Buttons::OkCancel:
        return {{QMessageBox::Ok, A::Ok, u"确定"}, {QMessageBox::Cancel, A::Cancel, u"取消"}};
    case Prompter::Buttons::YesNo:
        return {{QMessageBox::Yes, A::Yes, u"是(&Y)"}, {QMessageBox::No, A::No, u"否(&N)"}};
    case Prompter::Buttons::YesNoCancel:
        return {{QMessageBox::Yes, A::Yes, u"是(&Y)"},
                {QMessageBox::No, A::No, u"否(&N)"},
                {QMessageBox::Cancel, A::Cancel, u"取消"}};
    }
    return {};
}

void configure(QFileDialog &box, const Prompter::FileDialog &dialog)
{
    box.setWindowTitle(dialog.title);
    const QStringList filters = qtNameFilters(dialog.filter);
    // An empty list, from an empty or pattern-less filter, leaves the dialog's own filters in
    // place.
    if (!filters.isEmpty())
        box.setNameFilters(filters);
    if (!dialog.defaultExtension.isEmpty())
        box.setDefaultSuffix(dialog.defaultExtension);
    QString folder = dialog.initialFolder;
    QString name = dialog.fileName;
    // A file name given with a path chooses the folder too.
    const int slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) {
        if (folder.isEmpty())
            folder = name.left(slash);
        name = name.mid(slash + 1);
    }
    // A folder that does not exist is skipped, so the dialog opens in its default directory.
    if (!folder.isEmpty() && QDir(folder).exists())
        box.setDirectory(folder);
    if (!name.isEmpty())
        box.selectFile(name);
}

} // namespace

Prompter::Answer QtPrompter::message(const Message &message)
{
    QMessageBox box(message.owner);
    box.setWindowTitle(message.title.isEmpty() ? defaultMessageTitle() : message.title);
    box.setText(message.text);
    box.setIcon(qtIcon(message.icon));
    const QList<ButtonSpec> specs = buttonSpecs(message.buttons);
    QList<QPair<QAbstractButton *, Answer>> buttons;
    for (qsizetype i = 0; i < specs.size(); ++i) {
        const ButtonSpec &entry = specs[i];
        QPushButton *button = box.addButton(entry.button);
        // value(i, …) falls back to the table's text when buttonTexts is shorter, so {"恢复"} on a
        // Yes/No box renames only Yes.
        button->setText(message.buttonTexts.value(i, QString::fromUtf16(entry.text)));
        buttons.append({button, entry.answer});
    }
    // Each of the four Buttons values yields at least one spec, so first() always has an entry.
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first().first));
    const Answer escape = escapeAnswer(message);
    const bool hasCancel = std::any_of(specs.begin(), specs.end(), [](const ButtonSpec &entry) {
        return entry.answer == Answer::Cancel;
    });
    // Only Ok and YesNo with escapeCancels get here, because the other button sets already contain
    // Cancel.
    if (escape == Answer::Cancel && !hasCancel) {
        // The box would take its No (or OK) button for Esc and the close button; a hidden Cancel
        // button takes both instead, and the box keeps the buttons it shows.
        QPushButton *cancel = box.addButton(QMessageBox::Cancel);
        cancel->hide();
        box.setEscapeButton(cancel);
    }
    box.exec();
    // The hidden Cancel button is not in this list, so Esc or closing the box falls through to
    // escape.
    for (const auto &[button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    return escape;
}

QString QtPrompter::openFile(const FileDialog &dialog)
{
    QFileDialog box(dialog.owner);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    configure(box, dialog);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().first();
}

QString QtPrompter::saveFile(const FileDialog &dialog)
{
    QFileDialog box(dialog.owner);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    configure(box, dialog);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    // Where the chosen path still has no suffix, the default extension is added here as well as by
    // the dialog.
    return withDefaultExtension(box.selectedFiles().first(), dialog.defaultExtension);
}

QString QtPrompter::browseFolder(const QString &title, const QString &initialFolder, QWidget *owner)
{
    return QFileDialog::getExistingDirectory(owner, title, initialFolder);
}

std::optional<QFont> QtPrompter::chooseFont(const QFont &initial, QWidget *owner)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, owner);
    if (!ok)
        return std::nullopt;
    return font;
}

std::optional<QColor> QtPrompter::chooseColor(const QColor &initial, QWidget *owner)
{
    const QColor color = QColorDialog::getColor(initial, owner);
    // QColorDialog::getColor returns an invalid colour when cancelled, and that becomes nullopt.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

} // namespace velunar::ui
