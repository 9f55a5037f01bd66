#pragma once

#include "document/componentproperty.h"
#include "page/pagewindowstate.h"
#include "widgets/componentkind.h"

#include <QFrame>
#include <QPoint>
#include <QPointer>

#include <optional>

class QAbstractButton;
class QPushButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace velunar::editor {

class PageWindow;
class PropertyColorPicker;
struct PropertyRows;

// The property panel `属性画板` of the page window: a floating board with a drag grip, the
// component chooser and the two-column property table of the selected component, with the value
// editors laid over the table row being edited. Every applied value changes the live control at
// once, goes into the project document through the window's selection write-back and marks the
// project edited.
class PropertyPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int panelWidth = 142;
    static constexpr int panelHeight = 304;
    static constexpr int rowHeight = 20;

    explicit PropertyPanel(PageWindow &window, QWidget *parent);

    QComboBox *chooser() const { return m_chooser; }
    QTableWidget *table() const { return m_table; }
    QLineEdit *numericEditor() const { return m_numericEditor; }
    PropertyColorPicker *colorPicker() const { return m_colorPicker; }
    QComboBox *listEditor() const { return m_listEditor; }
    QAbstractButton *ellipsisButton() const { return m_ellipsis; }
    QWidget *swatch() const { return m_swatch; }

    // The value column gets width pixels and the caption column the rest of the table.
    void setValueColumnWidth(int width);

    // Makes the chooser's current item the selection, brings its control to the top, reloads the
    // table for it and frames it with the focus handles. A numeric edit still open is applied to
    // the component it was opened for first.
    void refresh();
    // The ✕ hides the panel; its tab in the page window or F4 shows it again.
    void setPanelShown(bool shown);
    // Applies the numeric editor's value, if an edit is open.
    void applyNumericValue();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The component a numeric edit was opened for: it gets the value even when another one has
    // been selected meanwhile.
    struct NumericEdit {
        PageWindowState::SelectedKind kind;
        int tag = 0;
        int row = 0;
        QPointer<QWidget> control;
    };

    void buildControls();
    void buildTable();
    std::optional<widgets::ComponentKind> chooserKind() const;
    // The text of a change of a component's property: "修改 图片框2 边框".
    QString changeText(const QString &name,
                       std::optional<document::ComponentProperty> property) const;
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    // A file row: the file's name shown, the whole path kept and in the tooltip.
    void setFileCell(int row, const QString &path);
    QString filePathCell(int row) const;
    // The value cell of a property's row; nothing when the kind has no such row.
    void setValueCell(const PropertyRows &rows, document::ComponentProperty property,
                      const QString &text);
    int rowTop(int row) const;
    void clearCells();
    void loadRows(widgets::ComponentKind kind);
    bool fillValues(widgets::ComponentKind kind);
    void placeSwatch(int row);
    // The selected control for a value being applied; ends text editing first.
    QWidget *targetControl();

    void showEditorForRow(int row);
    void releaseTable(const QPoint &position);
    void openNumericEditor();
    void closeNumericEditor(bool keepValue);
    void applyListValue(int index);
    void applyColor(const QColor &color);
    void openDialog();
    void chooseFont();
    void chooseFile(widgets::ComponentKind kind);
    void swatchPressed();
    void focusTable(int row);

    PageWindow &m_window;
    QLabel *m_grip = nullptr;
    QAbstractButton *m_closeButton = nullptr;
    QPushButton *m_showButton = nullptr; // brings the hidden panel back
    QComboBox *m_chooser = nullptr;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_numericEditor = nullptr;
    PropertyColorPicker *m_colorPicker = nullptr;
    QAbstractButton *m_ellipsis = nullptr;
    QWidget *m_swatch = nullptr;
    QComboBox *m_listEditor = nullptr;

    std::optional<NumericEdit> m_numericEdit;
    // The grip drag: the pointer's global position and the panel's position at the press.
    std::optional<QPoint> m_dragStart;
    QPoint m_panelStart;
};

} // namespace velunar::editor
