#pragma once

#include <QColor>
#include <QComboBox>

#include <functional>
#include <optional>

namespace velunar::editor {

// The colour value editor `颜色选择器1`: a drop-down of common colours whose closed box shows the
// current colour; its last item, "其他颜色…", asks for any colour through a dialog.
class PropertyColorPicker : public QComboBox {
    Q_OBJECT
public:
    using ColorDialog = std::function<std::optional<QColor>(const QColor &initial)>;

    explicit PropertyColorPicker(QWidget *parent = nullptr);

    // The dialog behind "其他颜色…" (nothing happens until one is set).
    void setColorDialog(ColorDialog dialog) { m_dialog = std::move(dialog); }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // Index of the "其他颜色…" item.
    int otherColorIndex() const { return count() - 1; }

signals:
    // The user chose a colour (from the list or the dialog); not raised by setColor.
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(int index);

    QColor m_color = Qt::black;
    ColorDialog m_dialog;
};

} // namespace velunar::editor
