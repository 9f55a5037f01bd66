/*
 * Builds and drives the property panel of the page window: a draggable frame holding a component
 * chooser, a two-column table of captions and values, and overlay editors (a number line, a colour
 * picker, a list box, a "…" button) moved over the current row. refresh() takes the chooser's
 * component as the window's selection, loads that kind's rows and fills their values from the live
 * control and the lesson component. Each editor changes the live control first, then records the
 * value through PageWindow::changeComponent as one undoable step named by changeText(). A number
 * being typed waits in m_numericEdit, tied to its component, until it is applied.
 */
#include "page/propertypanel.h"

#include "document/lessoncomponent.h"
#include "page/pagewindow.h"
#include "page/propertycolorpicker.h"
#include "page/propertyrows.h"
#include "platform/regularfile.h"
#include "session/editorstate.h"
#include "text/textvalues.h"
#include "ui/filefilter.h"
#include "ui/prompter.h"
#include "widgets/flashframe.h"
#include "widgets/pagerenderer.h"
#include "widgets/picturebox.h"
#include "widgets/picturebutton.h"
#include "widgets/texteditor.h"
#include "widgets/videoboard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace velunar::editor {

namespace {

using document::ComponentProperty;
using widgets::ComponentKind;
using SelectedKind = PageWindowState::SelectedKind;

// The caption column's background, colour value 0xE3DED0.
constexpr qint64 captionColorValue = 14933712;
// Numbers typed into the table are kept within what a widget geometry can hold.
constexpr double largestCoordinate = 16777215;

// A cell opens the numeric editor when its text is a number other than (nearly) zero, or "0".
bool opensNumericEditor(const QString &text)
{
    // "12" and "-3.5" open it; "0.0" parses to zero and is not the exact text "0", so it does not;
    // "" and "abc" fail to parse and do not either.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return (ok && std::abs(value) > 0.0000001) || text == QLatin1String("0");
}

// A cell's text as a coordinate: anything that is not a number reads as 0.
int coordinateOf(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // NaN and infinities read as 0 too; finite values are clamped to ±16777215 and then truncated
    // toward zero, so "12.9" gives 12, "-3.9" gives -3 and "1e9" gives 16777215.
    if (!ok || !std::isfinite(value))
        return 0;
    return int(std::clamp(value, -largestCoordinate, largestCoordinate));
}

int alignmentIndex(Qt::Alignment alignment)
{
    // Centre is tested before right, so an alignment carrying both bits gives 1; left, justified
    // or no horizontal flag gives 0.
    if (alignment & Qt::AlignHCenter)
        return 1;
    if (alignment & Qt::AlignRight)
        return 2;
    return 0;
}

Qt::Alignment alignmentOfIndex(int index)
{
    // The inverse of alignmentIndex for 1 and 2; any other index, negative ones included, gives
    // left.
    switch (index) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

int pointSizeOf(const QFont &font)
{
    // A font sized in pixels reports a point size of -1, so the point size the font actually
    // resolves to is used instead.
    if (font.pointSize() > 0)
        return font.pointSize();
    return QFontInfo(font).pointSize();
}

text::FontText fontTextOf(const QFont &font)
{
    return {font.family(), pointSizeOf(font), font.bold(),
            font.italic(), font.underline(),  font.strikeOut()};
}

// The six properties the font text stores, and nothing else of the dialog's font.
QFont storedFont(const QFont &font)
{
    QFont result(font.family());
    // At least 1 point, so a font whose resolved size is 0 or less still gives setPointSize a
    // valid value.
    result.setPointSize(std::max(1, pointSizeOf(font)));
    result.setBold(font.bold());
    result.setItalic(font.italic());
    result.setUnderline(font.underline());
    result.setStrikeOut(font.strikeOut());
    return result;
}

QString nameAt(const QStringList &names, int index)
{
    // An out-of-range index, such as a stored border style beyond the list of names, gives an
    // empty cell rather than an error.
    return index >= 0 && index < names.size() ? names[index] : QString();
}

struct FileDialogText {
    QString title;
    QString filter;
};

FileDialogText fileDialogText(ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::PictureBox:
        return {QStringLiteral("请选择图片:"), ui::pictureFileFilter()};
    case ComponentKind::VideoBox:
        return {QStringLiteral("请选择视频文件:"), ui::videoFileFilter()};
    case ComponentKind::MusicBox:
        return {QStringLiteral("请选择音频文件:"), ui::audioFileFilter()};
    case ComponentKind::AnimationBox:
        return {QStringLiteral("请选择矢量动画文件:"), ui::animationFileFilter()};
    // Text boxes choose a font, not a file, so they get an empty title and filter.
    case ComponentKind::TextBox:
        break;
    }
    return {};
}

// A 12×12 grey cross on the given plate colour; the close button is given three of these, each on
// a different plate.
QPixmap closePicture(const QColor &plate)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(plate);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawLine(QPointF(3, 3), QPointF(9, 9));
    painter.drawLine(QPointF(9, 3), QPointF(3, 9));
    return pixmap;
}

} // namespace

// The panel has a fixed size and a 9-point font; buildControls() places every child at fixed
// coordinates inside it.
PropertyPanel::PropertyPanel(PageWindow &window, QWidget *parent) : QFrame(parent), m_window(window)
{
    setObjectName(QStringLiteral("属性画板"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    resize(panelWidth, panelHeight);
    QFont small = font();
    small.setPointSize(9);
    setFont(small);
    buildControls();
}

// The grip, the number line, the swatch and (in buildTable) the table and its viewport all send
// their events to this panel's eventFilter().
void PropertyPanel::buildControls()
{
    m_grip = new QLabel(QStringLiteral("━━━━━━━━━━"), this);
    m_grip->setObjectName(QStringLiteral("移动标签"));
    m_grip->setGeometry(0, -1, 118, 12);
    m_grip->setAlignment(Qt::AlignCenter);
    m_grip->setCursor(Qt::SizeAllCursor);
    m_grip->setToolTip(QStringLiteral("按住拖动属性面板"));
    m_grip->installEventFilter(this);

    auto *close = new widgets::PictureButton(this);
    close->setObjectName(QStringLiteral("关闭按钮"));
    close->setPictures(closePicture(palette().color(QPalette::Window)),
                       closePicture(QColor(0xE3, 0xDE, 0xD0)),
                       closePicture(QColor(0xC0, 0xC0, 0xC0)));
    close->setGeometry(120, 0, 12, 12);
    close->setFocusPolicy(Qt::NoFocus);
    close->setToolTip(QStringLiteral("隐藏属性面板（F4 显示）"));
    connect(close, &QAbstractButton::clicked, this, [this] { setPanelShown(false); });
    m_closeButton = close;

    // While the panel is hidden a small tab in its corner, or F4, brings it back; F4 also hides it.
    if (QWidget *page = parentWidget()) {
        // The tab and the F4 shortcut live on the parent rather than on the panel, so they keep
        // working while the panel is hidden; without a parent neither is made.
        m_showButton = new QPushButton(QStringLiteral("属性面板 (F4)"), page);
        m_showButton->setObjectName(QStringLiteral("属性面板按钮"));
        m_showButton->setFocusPolicy(Qt::NoFocus);
        m_showButton->setCursor(Qt::PointingHandCursor);
        m_showButton->adjustSize();
        m_showButton->hide();
        connect(m_showButton, &QAbstractButton::clicked, this, [this] { setPanelShown(true); });
        auto *toggle = new QShortcut(QKeySequence(Qt::Key_F4), page);
        toggle->setObjectName(QStringLiteral("属性面板快捷键"));
        // setPanelShown(isHidden()) flips the state: a hidden panel is shown and a shown one
        // hidden.
        connect(toggle, &QShortcut::activated, this, [this] { setPanelShown(isHidden()); });
    }

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("组件组合框"));
    m_chooser->setGeometry(0, 82, 134, 20);
    // Only a choice by the user reloads the table; the program refreshes after its own changes.
    connect(m_chooser, &QComboBox::activated, this, [this] { m_window.refreshSelection(); });

    buildTable();

    m_numericEditor = new QLineEdit(this);
    m_numericEditor->setObjectName(QStringLiteral("属性编辑框"));
    m_numericEditor->setGeometry(62, 125, 70, 19);
    m_numericEditor->hide();
    m_numericEditor->installEventFilter(this);

    m_colorPicker = new PropertyColorPicker(this);
    m_colorPicker->setObjectName(QStringLiteral("颜色选择器1"));
    m_colorPicker->setGeometry(62, 146, 71, 20);
    m_colorPicker->hide();
    // With no prompter installed the dialog yields nothing, so "其他颜色…" then changes nothing.
    m_colorPicker->setColorDialog([this](const QColor &initial) -> std::optional<QColor> {
        if (!m_window.editorState().prompter)
            return std::nullopt;
        return m_window.editorState().prompter->chooseColor(initial, &m_window);
    });
    connect(m_colorPicker, &PropertyColorPicker::colorChosen, this, &PropertyPanel::applyColor);

    auto *ellipsis = new QPushButton(QStringLiteral("…"), this);
    ellipsis->setObjectName(QStringLiteral("属性按钮"));
    ellipsis->setGeometry(114, 166, 17, 17);
    ellipsis->hide();
    connect(ellipsis, &QAbstractButton::clicked, this, &PropertyPanel::openDialog);
    m_ellipsis = ellipsis;

    m_swatch = new QWidget(this);
    m_swatch->setObjectName(QStringLiteral("颜色画板"));
    m_swatch->setGeometry(64, 188, 40, 15);
    m_swatch->setAutoFillBackground(true);
    m_swatch->installEventFilter(this);

    m_listEditor = new QComboBox(this);
    m_listEditor->setObjectName(QStringLiteral("属性组合框"));
    m_listEditor->setGeometry(61, 206, 71, 20);
    m_listEditor->hide();
    // activated fires only on a choice by the user, so refilling the list in showEditorForRow()
    // never writes a value.
    connect(m_listEditor, &QComboBox::activated, this, &PropertyPanel::applyListValue);
}

void PropertyPanel::buildTable()
{
    // Cells are never edited in place (no edit triggers); values change only through the overlay
    // editors, which are positioned by row from the fixed row height, relying on the table never
    // scrolling.
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("高级表格1"));
    m_table->setGeometry(0, 104, 136, 187);
    m_table->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setTabKeyNavigation(false);
    m_table->setWordWrap(false);
    m_table->installEventFilter(this);
    // The viewport receives the mouse events of the cells, so it is filtered apart from the table,
    // which receives the keys and focus.
    m_table->viewport()->installEventFilter(this);
    // currentCellChanged passes the new row first and the lambda takes only that, so a change of
    // column within one row also re-places the editors.
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row) { showEditorForRow(row); });
    setValueColumnWidth(72);
}

void PropertyPanel::setValueColumnWidth(int width)
{
    // The caption column takes what is left of the inner width: with the 136-pixel table, frame
    // width f and a value width of 72, it gets 64 − 2f.
    m_table->setColumnWidth(1, width);
    m_table->setColumnWidth(0, m_table->width() - 2 * m_table->frameWidth() - width);
}

std::optional<ComponentKind> PropertyPanel::chooserKind() const
{
    // Nothing chosen, or a chooser text that is not a component name, gives no kind, and the
    // editors then do nothing.
    if (m_chooser->currentIndex() < 0)
        return std::nullopt;
    const auto name = widgets::parseComponentName(m_chooser->currentText());
    if (!name)
        return std::nullopt;
    return name->kind;
}

QString PropertyPanel::changeText(const QString &name,
                                  std::optional<ComponentProperty> property) const
{
    QString caption;
    // For "图片框2" and a property whose row caption is C the step is named "修改 图片框2 C"; with no
    // property, an unparsable name or an empty caption it is just "修改 图片框2".
    if (const auto parsed = widgets::parseComponentName(name); parsed && property) {
        const PropertyRows &rows = PropertyRows::of(parsed->kind);
        caption = rows.caption(rows.rowOf(*property));
    }
    return QStringLiteral("修改 ") + name + (caption.isEmpty() ? QString() : u' ' + caption);
}

QString PropertyPanel::cellText(int row, int column) const
{
    const QTableWidgetItem *item = m_table->item(row, column);
    return item ? item->text() : QString();
}

void PropertyPanel::setCellText(int row, int column, const QString &text)
{
    // Items are made on first use with enabled and selectable flags only, so the table's own
    // editor never opens on them.
    QTableWidgetItem *item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, column, item);
    }
    item->setText(text);
    // Any file path kept by setFileCell() is dropped here, so filePathCell() then falls back to
    // the shown text.
    item->setData(Qt::UserRole, QVariant());
    // A value wider than its cell shows whole in the tooltip.
    const int room =
        m_table->columnWidth(column) -
        2 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) - 4;
    // The room is the column width less the focus margins on both sides and 4 pixels; a text that
    // fits clears any earlier tooltip.
    const bool cut = m_table->fontMetrics().horizontalAdvance(text) > room;
    item->setToolTip(cut ? text : QString());
}

void PropertyPanel::setFileCell(int row, const QString &path)
{
    // The file's name tells the files apart; the whole path is in the tooltip and is what the
    // file dialog opens with.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // With no separator lastIndexOf gives -1 and mid(0) keeps the whole text; "pics/a.png" shows
    // as "a.png", and whichever kind of separator comes last wins.
    setCellText(row, 1, path.mid(slash + 1));
    QTableWidgetItem *item = m_table->item(row, 1);
    // Set after setCellText(), which clears the user data and the tooltip.
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
}

QString PropertyPanel::filePathCell(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, 1);
    if (!item)
        return {};
    const QVariant path = item->data(Qt::UserRole);
    // A cell filled without setFileCell() has no path data, so its text is taken as the path.
    return path.isValid() ? path.toString() : item->text();
}

void PropertyPanel::setValueCell(const PropertyRows &rows, ComponentProperty property,
                                 const QString &text)
{
    // A kind whose rows lack the property has rowOf() below zero, and the value is skipped.
    if (const int row = rows.rowOf(property); row >= 0)
        setCellText(row, 1, text);
}

int PropertyPanel::rowTop(int row) const
{
    // Row tops are in panel coordinates, from the table's top and the fixed row height; no scroll
    // offset is added.
    return m_table->y() + m_table->verticalHeader()->defaultSectionSize() * row;
}

QWidget *PropertyPanel::targetControl()
{
    // Editing a text box ends when the panel is used; the edits then belong to that text box
    // (the selection stays on it), so they are written like any other.
    PageWindowState &page = m_window.pageState();
    if (page.selectedKind == SelectedKind::TextEditing) {
        m_window.finishTextEditing();
        // Switching the kind back to TextBox makes the selection a text box again before its
        // control is looked up.
        page.selectedKind = SelectedKind::TextBox;
    }
    return m_window.selectedControl();
}

// --- Refresh ---------------------------------------------------------------------------------

void PropertyPanel::refresh()
{
    // A number still being typed is applied first, while its NumericEdit still names the component
    // it was opened for; text editing ends before the table is reloaded.
    applyNumericValue();
    m_window.finishTextEditing();

    clearCells();
    // The current cell returns to the first value cell and every overlay editor is hidden before
    // the new kind's rows are loaded.
    m_table->setCurrentCell(0, 1);
    m_colorPicker->hide();
    m_listEditor->hide();
    m_ellipsis->hide();

    // Without a kind (empty chooser or unknown name) the rows stay with blank cells and only the
    // focus handles are placed again.
    if (const std::optional<ComponentKind> kind = chooserKind()) {
        loadRows(*kind);
        const PropertyRows &rows = PropertyRows::of(*kind);
        if (rows.colourRow() >= 0) {
            placeSwatch(rows.colourRow());
            m_swatch->show();
            m_swatch->raise();
        } else {
            m_swatch->hide();
        }

        PageWindowState &page = m_window.pageState();
        page.selectedKind = selectedKindOf(*kind);
        // A text box's chooser data is its editor's tag; the selection holds its label's.
        const int data = m_chooser->currentData().toInt();
        page.selectedTag = *kind == ComponentKind::TextBox
                               ? data - widgets::textEditorTagOffset + widgets::textLabelTagOffset
                               : data;
        // The selected control is raised above the page's other controls before its values are
        // read.
        if (QWidget *control = m_window.selectedControl())
            control->raise();
        // A failed read has already shown its message; the focus handles are then left where they
        // were.
        if (!fillValues(*kind))
            return;
    }
    m_window.placeFocusHandles();
}

void PropertyPanel::clearCells()
{
    // Only texts are cleared; the items, their flags and the row count stay until loadRows() sets
    // them for the next kind.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        for (int column = 0; column < 2; ++column) {
            if (QTableWidgetItem *item = m_table->item(row, column))
                item->setText(QString());
        }
    }
}

void PropertyPanel::loadRows(ComponentKind kind)
{
    const PropertyRows &rows = PropertyRows::of(kind);
    // The row count follows the kind, so surplus rows left by a kind with more rows are removed.
    m_table->setRowCount(rows.count());
    const QColor captionColor = text::colorFromValue(captionColorValue);
    for (int row = 0; row < rows.count(); ++row) {
        setCellText(row, 0, rows.caption(row));
        setCellText(row, 1, QString());
        // Flags are set again on items that setCellText() did not create, keeping every cell
        // selectable and never editable.
        for (int column = 0; column < 2; ++column)
            m_table->item(row, column)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->item(row, 0)->setBackground(captionColor);
    }
    // A table that had no rows at the start of the refresh has no current cell yet.
    if (m_table->currentRow() < 0)
        m_table->setCurrentCell(0, 1);
}

void PropertyPanel::placeSwatch(int row)
{
    // The swatch sits 4 pixels in from the top left of the colour row's value cell.
    m_swatch->move(m_table->columnWidth(0) + 4, rowTop(row) + 4);
}

bool PropertyPanel::fillValues(ComponentKind kind)
{
    // Returns false only after a read failure has been reported; a missing control is no failure
    // and leaves the value cells blank.
    QWidget *control = m_window.selectedControl();
    if (!control)
        return true;
    const PropertyRows &rows = PropertyRows::of(kind);
    // The four geometry rows come from the live control, not the stored component, so they show
    // where it is on the page now.
    setValueCell(rows, ComponentProperty::Left, QString::number(control->x()));
    setValueCell(rows, ComponentProperty::Top, QString::number(control->y()));
    setValueCell(rows, ComponentProperty::Width, QString::number(control->width()));
    setValueCell(rows, ComponentProperty::Height, QString::number(control->height()));

    // The component is looked up by the chooser's text; when none is found, the first file or
    // attribute row that needs it fails.
    const document::LessonComponent *component = m_window.component(m_chooser->currentText());
    // Reads in row order; the first failure ends the loading with a message.
    auto readFailed = [this] {
        if (ui::Prompter *prompter = m_window.editorState().prompter)
            prompter->inform(widgets::projectReadFailedMessage());
        return false;
    };
    auto fileRow = [&] {
        if (!component)
            return false;
        const QString file = component->text();
        // A stored "无" means no file, and the cell stays blank.
        if (file != QStringLiteral("无"))
            setFileCell(rows.rowOf(ComponentProperty::File), file);
        return true;
    };
    auto attributeRow = [&](ComponentProperty property) {
        // A value the component does not hold counts as a read failure, just like a missing
        // component.
        const std::optional<QString> value = component ? component->value(property) : std::nullopt;
        if (!value)
            return false;
        setCellText(rows.rowOf(property), 1, *value);
        return true;
    };
    auto showColor = [this](const QColor &color) {
        QPalette palette = m_swatch->palette();
        palette.setColor(QPalette::Window, color);
        m_swatch->setPalette(palette);
        m_colorPicker->setColor(color);
    };

    // Colours, borders and text settings come from the live control; files and play settings come
    // from the component.
    switch (kind) {
    case ComponentKind::TextBox:
        if (auto *label = qobject_cast<QLabel *>(control)) {
            showColor(label->palette().color(QPalette::WindowText));
            setValueCell(rows, ComponentProperty::Font,
                         text::formatFontText(fontTextOf(label->font())));
            setValueCell(rows, ComponentProperty::MultiLine, text::boolText(label->wordWrap()));
            setValueCell(rows, ComponentProperty::Alignment,
                         nameAt(alignmentNames(), alignmentIndex(label->alignment())));
        }
        return true;
    case ComponentKind::PictureBox:
        if (auto *picture = qobject_cast<widgets::PictureBox *>(control)) {
            setValueCell(rows, ComponentProperty::Border,
                         nameAt(borderStyleNames(), picture->borderStyle()));
            showColor(picture->backgroundColor());
            // The file is read before the display mode, so a failed read leaves the display mode
            // and animation rows blank.
            if (!fileRow())
                return readFailed();
            setValueCell(rows, ComponentProperty::DisplayMode,
                         nameAt(displayModeNames(), picture->displayMode()));
            setValueCell(rows, ComponentProperty::Animate, text::boolText(picture->animated()));
        }
        return true;
    case ComponentKind::VideoBox:
        if (auto *video = qobject_cast<widgets::VideoBoard *>(control)) {
            setValueCell(rows, ComponentProperty::Border,
                         nameAt(borderStyleNames(), video->borderStyle()));
            showColor(video->backgroundColor());
        }
        // These rows are read even when the control is not a VideoBoard; || stops at the first
        // missing value, so the rows after it stay blank.
        if (!fileRow() || !attributeRow(ComponentProperty::PlayMode) ||
            !attributeRow(ComponentProperty::PlayCount))
            return readFailed();
        return true;
    case ComponentKind::MusicBox:
        if (!fileRow() || !attributeRow(ComponentProperty::PlayMode) ||
            !attributeRow(ComponentProperty::PlayCount) ||
            !attributeRow(ComponentProperty::GlobalPlay))
            return readFailed();
        return true;
    case ComponentKind::AnimationBox:
        if (!fileRow())
            return readFailed();
        return true;
    }
    return true;
}

// --- Value editors ---------------------------------------------------------------------------

void PropertyPanel::showEditorForRow(int row)
{
    // Runs on every change of current cell, moving each overlay editor over the new row or hiding
    // it; a row of -1 leaves them as they are.
    const std::optional<ComponentKind> kind = chooserKind();
    if (!kind || row < 0)
        return;
    const PropertyRows &rows = PropertyRows::of(*kind);
    const int top = rowTop(row);
    const int w0 = m_table->columnWidth(0);
    const int w1 = m_table->columnWidth(1);

    if (*kind == ComponentKind::TextBox || *kind == ComponentKind::PictureBox ||
        *kind == ComponentKind::VideoBox)
        m_numericEditor->hide();

    if (row == rows.ellipsisRow()) {
        // The 17-pixel "…" button sits against the right end of the value cell, 18 pixels in from
        // the end of both columns.
        m_ellipsis->move(w0 + w1 - 18, top + 3);
        m_ellipsis->show();
        m_ellipsis->raise();
    } else {
        m_ellipsis->hide();
    }

    if (row == rows.colourRow()) {
        m_colorPicker->move(w0 + 1, top + 2);
        m_colorPicker->show();
        m_colorPicker->raise();
    } else {
        m_colorPicker->hide();
        // Leaving the colour row puts the swatch back over its cell.
        if (rows.colourRow() >= 0)
            placeSwatch(rows.colourRow());
    }

    if (rows.isListRow(row)) {
        // The list is rebuilt for each list row; each item's data is its index, which
        // applyListValue() reads as the stored number.
        m_listEditor->clear();
        const QStringList items = rows.listItems(row);
        for (int i = 0; i < items.size(); ++i)
            m_listEditor->addItem(items[i], i);
        // The first item that begins with the cell's text; an empty cell picks the first item.
        const QString value = cellText(row, 1);
        int selected = -1;
        // A prefix match: a cell reading "真" picks the first item starting with "真"; an empty cell
        // matches the first item, since every string starts with ""; no match leaves -1 and a
        // blank box.
        for (int i = 0; i < items.size() && selected < 0; ++i) {
            if (items[i].startsWith(value))
                selected = i;
        }
        m_listEditor->setCurrentIndex(selected);
        // The drop-down shows its items in full although the closed box is narrow.
        m_listEditor->view()->setMinimumWidth(m_listEditor->view()->sizeHintForColumn(0) + 8);
        m_listEditor->move(61, top + 2);
        m_listEditor->raise();
        m_listEditor->show();
    } else if (*kind != ComponentKind::AnimationBox) {
        m_listEditor->hide();
    }
}

void PropertyPanel::releaseTable(const QPoint &position)
{
    // A left release to the right of the caption column (4 pixels to spare) moves the current cell
    // to the same row's value column, and the row's editors follow.
    if (position.x() > m_table->columnWidth(0) + 4 && m_table->currentRow() >= 0)
        m_table->setCurrentCell(m_table->currentRow(), 1);
}

void PropertyPanel::openNumericEditor()
{
    // Only the current cell's text decides, so an empty cell or a word such as "真" does not open
    // the editor.
    const int row = m_table->currentRow();
    const int column = m_table->currentColumn();
    if (row < 0 || column < 0 || !opensNumericEditor(cellText(row, column)))
        return;
    // A number still open from an earlier edit is applied before this one replaces it.
    applyNumericValue();
    // targetControl() ends text editing first, so the kind and tag recorded next are the text
    // box's.
    QWidget *control = targetControl();
    if (!control)
        return;
    const PageWindowState &page = m_window.pageState();
    // Kind, tag and control pointer are kept so that applyNumericValue() writes to this component
    // even if the selection moves on.
    m_numericEdit = NumericEdit{page.selectedKind, page.selectedTag, row, control};
    m_numericEditor->move(62, rowTop(row) + 2);
    m_numericEditor->setText(cellText(row, 1));
    m_numericEditor->show();
    m_numericEditor->raise();
    m_numericEditor->setFocus();
}

void PropertyPanel::closeNumericEditor(bool keepValue)
{
    // Esc puts the cell's old text back into the editor, so applying writes back what the cell
    // already showed.
    if (keepValue && m_numericEdit)
        m_numericEditor->setText(cellText(m_numericEdit->row, 1));
    // Hiding the editor takes its focus away, which applies the value; without a focus change
    // (the window not active) it is applied here.
    m_numericEditor->hide();
    // When hiding did move the focus, eventFilter() has already applied the value and this call
    // returns at once, since m_numericEdit is then empty.
    applyNumericValue();
}

void PropertyPanel::applyNumericValue()
{
    if (!m_numericEdit)
        return;
    // The pending edit is taken and cleared first, so the FocusOut raised when the editor is
    // hidden below re-enters and returns at once.
    const NumericEdit edit = *m_numericEdit;
    m_numericEdit.reset();

    // The typed text goes into its cell, then the geometry is read from all four cells, so editing
    // one row still gives a whole rectangle.
    setCellText(edit.row, 1, m_numericEditor->text());
    // Every kind shows its geometry in its first four rows.
    const PropertyRows &geometryRows = PropertyRows::of(ComponentKind::AnimationBox);
    const auto cell = [&](ComponentProperty property) {
        return coordinateOf(cellText(geometryRows.rowOf(property), 1));
    };
    // Width and height below zero become 0: a typed width of "-5" gives a rectangle 0 wide, and
    // "abc" in any geometry cell reads as 0.
    const QRect geometry(cell(ComponentProperty::Left), cell(ComponentProperty::Top),
                         std::max(0, cell(ComponentProperty::Width)),
                         std::max(0, cell(ComponentProperty::Height)));

    // The value belongs to the component the editor was opened for, even when a click on the
    // page has selected another one meanwhile.
    PageWindowState &page = m_window.pageState();
    const SelectedKind currentKind = page.selectedKind;
    const int currentTag = page.selectedTag;
    const bool stillSelected = currentKind == edit.kind && currentTag == edit.tag;
    // The selection is switched to the edited component for the lookups below and switched back at
    // the end when it was not the current one.
    page.selectedKind = edit.kind;
    page.selectedTag = edit.tag;

    // A control that went with its page (or was deleted) takes nothing.
    QWidget *control = m_window.selectedControl();
    // Comparing pointers also turns away a different control that has the same kind and tag after
    // a page change.
    if (!control || control != edit.control)
        control = nullptr;
    if (control) {
        control->setGeometry(geometry);
        if (QWidget *editor = m_window.selectedTextEditor())
            editor->setGeometry(geometry);
        // The geometry rows and a play count (kept as typed; an empty one is the first count).
        const QString name = m_window.selectedName();
        // The property names the undo step and decides whether the typed text is also stored as
        // the play count.
        const std::optional<ComponentProperty> property =
            widgets::parseComponentName(name)
                ? PropertyRows::of(widgets::parseComponentName(name)->kind).propertyAt(edit.row)
                : std::nullopt;
        const QString typed = cellText(edit.row, 1);
        m_window.changeComponent(
            name, changeText(name, property), [&](document::LessonComponent &c) {
                // The geometry is written whichever row was edited, so editing the play count also
                // stores the current rectangle.
                c.setGeometry(geometry);
                if (property == ComponentProperty::PlayCount)
                    c.setValue(*property, typed.isEmpty() ? QStringLiteral("1") : typed);
            });
    }
    // Hidden on every path, including refresh() and the FocusOut, where the editor was still
    // showing.
    m_numericEditor->hide();

    // When another component was selected meanwhile, that selection is restored and the table
    // takes no focus, leaving the new selection's handles alone.
    if (!stillSelected) {
        page.selectedKind = currentKind;
        page.selectedTag = currentTag;
        return;
    }
    m_window.placeFocusHandles();
    focusTable(edit.row);
}

void PropertyPanel::applyListValue(int index)
{
    // targetControl() ends any text editing before the checks; an invalid row, kind, control or
    // index only hides the list.
    const int row = m_table->currentRow();
    const std::optional<ComponentKind> kind = chooserKind();
    QWidget *control = targetControl();
    if (row < 0 || !kind || !control || index < 0) {
        m_listEditor->hide();
        return;
    }
    const QString value = m_listEditor->itemText(index);
    const int data = m_listEditor->itemData(index).toInt();
    // The cell shows the chosen item's text, whatever is stored.
    setCellText(row, 1, value);
    focusTable(row);

    // A row without a property changes only the cell.
    const std::optional<ComponentProperty> property = PropertyRows::of(*kind).propertyAt(row);
    if (!property)
        return;
    // What the element stores for the chosen item: a number for the numbered lists, 真/假 and
    // the play modes as they read.
    QString stored = value;
    switch (*property) {
    case ComponentProperty::MultiLine:
        // The label always; the editor when the box has been edited (one made later takes the
        // label's look).
        if (auto *label = qobject_cast<QLabel *>(control))
            label->setWordWrap(index == 0);
        if (auto *editor = qobject_cast<widgets::TextEditor *>(m_window.selectedTextEditor()))
            editor->setMultiLine(index == 0);
        // The first item is the true one: index 0 stores boolText(true), any other index false.
        stored = text::boolText(index == 0);
        break;
    case ComponentProperty::Alignment:
        // The label keeps its text at the top whatever the horizontal alignment; the editor gets
        // the horizontal part only.
        if (auto *label = qobject_cast<QLabel *>(control))
            label->setAlignment(alignmentOfIndex(data) | Qt::AlignTop);
        if (auto *editor = qobject_cast<widgets::TextEditor *>(m_window.selectedTextEditor()))
            editor->setTextAlignment(alignmentOfIndex(data));
        // Going through alignmentIndex stores only 0, 1 or 2: data 2 gives right and stores 2, and
        // any data outside 1–2 stores 0 (left).
        stored = QString::number(alignmentIndex(alignmentOfIndex(data)));
        break;
    case ComponentProperty::Border:
        if (auto *picture = qobject_cast<widgets::PictureBox *>(control))
            picture->setBorderStyle(data);
        else if (auto *video = qobject_cast<widgets::VideoBoard *>(control))
            video->setBorderStyle(data);
        // Border and display mode store the item's data, which showEditorForRow() set to the
        // item's index.
        stored = QString::number(data);
        break;
    case ComponentProperty::DisplayMode:
        if (auto *picture = qobject_cast<widgets::PictureBox *>(control))
            picture->setDisplayMode(data);
        stored = QString::number(data);
        break;
    case ComponentProperty::Animate:
        // Like MultiLine, the first item switches animation on.
        if (auto *picture = qobject_cast<widgets::PictureBox *>(control))
            picture->setAnimated(index == 0);
        stored = text::boolText(index == 0);
        break;
    default:
        // The play settings change only the element.
        break;
    }
    const QString name = m_window.selectedName();
    m_window.changeComponent(name, changeText(name, property),
                             [&](document::LessonComponent &c) { c.setValue(*property, stored); });
}

void PropertyPanel::applyColor(const QColor &color)
{
    const std::optional<ComponentKind> kind = chooserKind();
    QWidget *control = targetControl();
    if (!kind || !control) {
        m_colorPicker->hide();
        return;
    }
    QPalette swatchPalette = m_swatch->palette();
    swatchPalette.setColor(QPalette::Window, color);
    m_swatch->setPalette(swatchPalette);
    focusTable(m_table->currentRow());

    // A text box takes the colour as its text colour, on the label and on its editor when it has
    // one; picture and video boxes take it as their background.
    if (*kind == ComponentKind::TextBox) {
        if (auto *editor = qobject_cast<widgets::TextEditor *>(m_window.selectedTextEditor()))
            editor->setTextColour(color);
        QPalette labelPalette = control->palette();
        labelPalette.setColor(QPalette::WindowText, color);
        control->setPalette(labelPalette);
    } else if (auto *picture = qobject_cast<widgets::PictureBox *>(control)) {
        picture->setBackgroundColor(color);
    } else if (auto *video = qobject_cast<widgets::VideoBoard *>(control)) {
        video->setBackgroundColor(color);
    }
    // The property comes from the colour row; a kind with none there keeps the change on the
    // control only.
    const int row = PropertyRows::of(*kind).colourRow();
    const std::optional<ComponentProperty> property = PropertyRows::of(*kind).propertyAt(row);
    if (!property)
        return;
    const QString name = m_window.selectedName();
    // Stored as the number text::colorValue gives for the colour, not as a name.
    const QString stored = QString::number(text::colorValue(color));
    m_window.changeComponent(name, changeText(name, property),
                             [&](document::LessonComponent &c) { c.setValue(*property, stored); });
}

void PropertyPanel::openDialog()
{
    // The "…" button: a font for text boxes, a file for every other kind; nothing happens without
    // a kind or a selected control.
    const std::optional<ComponentKind> kind = chooserKind();
    if (!kind || !targetControl())
        return;
    if (*kind == ComponentKind::TextBox)
        chooseFont();
    else
        chooseFile(*kind);
}

void PropertyPanel::chooseFont()
{
    // The font cell is split at commas into face, size, bold, italic, underline and strike-out; a
    // missing field reads empty, so "宋体,12" opens the dialog at 12 points with no styles.
    const QStringList fields =
        cellText(PropertyRows::of(ComponentKind::TextBox).rowOf(ComponentProperty::Font), 1)
            .split(u',');
    QFont initial(fields.value(0));
    const double size = fields.value(1).toDouble();
    // A size of 0, or one that does not parse, keeps the face's default size.
    if (size > 0)
        initial.setPointSizeF(size);
    const QString yes = text::boolText(true);
    // A style is on only when its field equals boolText(true) exactly.
    initial.setBold(fields.value(2) == yes);
    initial.setItalic(fields.value(3) == yes);
    initial.setUnderline(fields.value(4) == yes);
    initial.setStrikeOut(fields.value(5) == yes);

    ui::Prompter *prompter = m_window.editorState().prompter;
    // No prompter, or a cancelled dialog, leaves everything unchanged.
    const std::optional<QFont> chosen =
        prompter ? prompter->chooseFont(initial, &m_window) : std::nullopt;
    if (chosen) {
        QFont font = storedFont(*chosen);
        // The dialog lists the installed faces: a project's face name (宋体) shows there as the
        // face it maps to. Keeping that face keeps the project's name for it.
        const QString face = fields.value(0);
        // A face picked by the user differs from QFontInfo(initial).family() and is kept as
        // chosen.
        if (!face.isEmpty() && chosen->family() != face &&
            chosen->family() == QFontInfo(initial).family())
            font.setFamily(face);
        // The editor, when there is one, and the label take the font before it is written to the
        // cell and the component.
        if (QWidget *editor = m_window.selectedTextEditor())
            editor->setFont(font);
        if (QWidget *label = m_window.selectedControl())
            label->setFont(font);
        const QString stored = text::formatFontText(fontTextOf(font));
        setValueCell(PropertyRows::of(ComponentKind::TextBox), ComponentProperty::Font, stored);
        const QString name = m_window.selectedName();
        m_window.changeComponent(
            name, changeText(name, ComponentProperty::Font),
            [&](document::LessonComponent &c) { c.setValue(ComponentProperty::Font, stored); });
    }
}

void PropertyPanel::chooseFile(ComponentKind kind)
{
    ui::Prompter *prompter = m_window.editorState().prompter;
    // Without a prompter no dialog opens.
    if (!prompter)
        return;
    const int row = PropertyRows::of(kind).ellipsisRow();
    const FileDialogText texts = fileDialogText(kind);
    ui::Prompter::FileDialog dialog;
    dialog.title = texts.title;
    dialog.filter = texts.filter;
    // The dialog starts at the whole path kept in the file cell, or at the cell's text when none
    // is kept.
    dialog.fileName = filePathCell(row);
    dialog.owner = &m_window;
    const QString path = prompter->openFile(dialog);
    // An empty path means the dialog was cancelled; nothing changes.
    if (path.isEmpty())
        return;

    // Each kind updates its live control its own way; a music box has no live change here.
    QWidget *control = m_window.selectedControl();
    switch (kind) {
    case ComponentKind::PictureBox:
        if (auto *picture = qobject_cast<widgets::PictureBox *>(control))
            picture->loadPictureFile(path);
        break;
    case ComponentKind::VideoBox:
        // A video box only shows its placeholder; the file is not loaded into it here.
        if (auto *video = qobject_cast<widgets::VideoBoard *>(control))
            video->setPlaceholderShown(true);
        break;
    case ComponentKind::AnimationBox: {
        // An unreadable file gives empty bytes, which go through the same check.
        const QByteArray bytes =
            platform::readRegularFile(path, platform::FileKind::Animation).value_or(QByteArray());
        // Only a file the animation frame can play is taken; the converted data is not kept.
        if (!widgets::FlashFrame::convert(bytes).data) {
            ui::Prompter::Message question;
            question.text =
                QStringLiteral("不支持的动画格式！\n\n是否现在将该文件添加为附加资源？");
            question.title = QStringLiteral("注意:");
            question.icon = ui::Prompter::Icon::Error;
            question.buttons = ui::Prompter::Buttons::YesNo;
            question.owner = &m_window;
            // After the question the cell and component keep their old file, whatever the answer.
            if (prompter->message(question) == ui::Prompter::Answer::Yes)
                m_window.openAttachedResources();
            return;
        }
        break;
    }
    case ComponentKind::MusicBox:
    case ComponentKind::TextBox:
        break;
    }
    // The cell shows the new file's name and the component's text becomes the whole path, as one
    // undo step.
    setFileCell(row, path);
    const QString name = m_window.selectedName();
    m_window.changeComponent(name, changeText(name, ComponentProperty::File),
                             [&](document::LessonComponent &c) { c.setText(path); });
}

void PropertyPanel::setPanelShown(bool shown)
{
    if (m_showButton && !shown) {
        // The tab takes the panel's lower right corner, where the panel was.
        const QPoint corner = geometry().bottomRight() + QPoint(1, 1);
        // bottomRight() is the last pixel inside the panel, so adding (1, 1) gives the corner just
        // outside; the tab's own bottom right then lands on the panel's.
        m_showButton->move(corner - QPoint(m_showButton->width(), m_showButton->height()));
        m_showButton->raise();
    }
    setVisible(shown);
    if (m_showButton)
        m_showButton->setVisible(!shown);
    // A shown panel comes above the page's controls and the table takes the keys.
    if (shown) {
        raise();
        m_table->setFocus();
    }
}

void PropertyPanel::swatchPressed()
{
    // The swatch lies over the colour row's value cell: a press there opens the colour picker.
    const std::optional<ComponentKind> kind = chooserKind();
    if (!kind)
        return;
    // Making a cell of the colour row current raises currentCellChanged, and showEditorForRow()
    // then puts the colour picker over that row.
    const int row = PropertyRows::of(*kind).colourRow();
    if (row >= 0)
        m_table->setCurrentCell(row, 0);
}

void PropertyPanel::focusTable(int row)
{
    // A negative row only moves the focus.
    if (row >= 0)
        m_table->setCurrentCell(row, 1);
    m_table->setFocus();
}

// --- Events ----------------------------------------------------------------------------------

bool PropertyPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Enter and Return apply the typed number, Esc restores the old one first; both are consumed
    // so the window never gets them.
    if (watched == m_numericEditor) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                closeNumericEditor(key == Qt::Key_Escape);
                return true;
            }
        } else if (type == QEvent::FocusOut) {
            // A pop-up or another window taking over leaves the edit open: the editor gets the
            // focus back with its window (which also keeps a closing window from applying).
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                applyNumericValue();
        }
    } else if (watched == m_table) {
        // Space on the table opens the number line for the current cell, when that cell holds a
        // number.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
            openNumericEditor();
            return true;
        }
        // The table taking the focus ends text editing on the page.
        if (type == QEvent::FocusIn &&
            m_window.pageState().selectedKind == SelectedKind::TextEditing)
            m_window.finishTextEditing();
    } else if (watched == m_table->viewport()) {
        if (type == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                releaseTable(mouse->position().toPoint());
        } else if (type == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const int rowsHeight =
                m_table->verticalHeader()->defaultSectionSize() * m_table->rowCount();
            // Only double clicks on the rows themselves (above rows × row height) open the editor,
            // but every double click is consumed so the table never handles one.
            if (mouse->button() == Qt::LeftButton && mouse->position().y() < rowsHeight)
                openNumericEditor();
            return true;
        }
    } else if (watched == m_swatch) {
        if (type == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The swatch covers the colour cell, so a press on it is turned into a choice of that
            // row.
            swatchPressed();
            return true;
        }
    } else if (watched == m_grip &&
               (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                type == QEvent::MouseButtonRelease)) {
        // Only mouse events reach past this point, so the cast is sound.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The drag is measured from the global mouse position and the panel's position at the
            // press.
            m_dragStart = mouse->globalPosition().toPoint();
            m_panelStart = pos();
            return true;
        }
        if (type == QEvent::MouseMove && m_dragStart) {
            // Pressed at (500, 300) on a panel at (600, 400), a move to (450, 320) targets (550,
            // 420) before clamping.
            QPoint target = m_panelStart + mouse->globalPosition().toPoint() - *m_dragStart;
            // The panel stays inside the page window, so it can always be caught again.
            if (const QWidget *area = parentWidget()) {
                // max(0, …) keeps the range valid when the parent is narrower or lower than the
                // panel, which is then pinned at 0.
                target.setX(std::clamp(target.x(), 0, std::max(0, area->width() - width())));
                target.setY(std::clamp(target.y(), 0, std::max(0, area->height() - height())));
            }
            move(target);
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            m_dragStart.reset();
            return true;
        }
    }
    // Other events, including grip moves with no drag in progress and presses of other buttons, go
    // on to QFrame.
    return QFrame::eventFilter(watched, event);
}

} // namespace velunar::editor
