/*
 * Implements the colour drop-down of the property panel. Each common colour is an item with a
 * painted swatch icon and its QColor as item data. The last item asks the optional dialog for any
 * colour. The closed box is painted with a swatch of the current colour instead of the chosen
 * item's text.
 */
#include "page/propertycolorpicker.h"

#include <QPainter>
#include <QPixmap>
#include <QStylePainter>

namespace velunar::editor {

namespace {

constexpr QSize swatchSize(40, 12);

QIcon swatchIcon(const QColor &color)
{
    QPixmap pixmap(swatchSize);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // The frame is drawn one pixel in from the right and bottom so that all four edges fall inside
    // the 40×12 pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

struct NamedColor {
    const char16_t *name;
    QRgb rgb;
};

// The colours offered in the list, as on the classic colour drop-down.
const NamedColor commonColors[] = {
    {u"黑色", 0x000000}, {u"白色", 0xFFFFFF}, {u"红色", 0xFF0000}, {u"绿色", 0x00FF00},
    {u"蓝色", 0x0000FF}, {u"黄色", 0xFFFF00}, {u"青色", 0x00FFFF}, {u"品红", 0xFF00FF},
    {u"灰色", 0x808080}, {u"浅灰", 0xC0C0C0}, {u"褐红", 0x800000}, {u"墨绿", 0x008000},
    {u"藏青", 0x000080}, {u"橄榄", 0x808000}, {u"深青", 0x008080}, {u"紫色", 0x800080},
};

} // namespace

PropertyColorPicker::PropertyColorPicker(QWidget *parent) : QComboBox(parent)
{
    setIconSize(swatchSize);
    for (const NamedColor &entry : commonColors) {
        const QColor color = QColor::fromRgb(entry.rgb);
        addItem(swatchIcon(color), QString::fromUtf16(entry.name), color);
    }
    // The last item carries no colour data; otherColorIndex() finds it as count() − 1.
    addItem(QStringLiteral("其他颜色…"));
    connect(this, &QComboBox::activated, this, &PropertyColorPicker::choose);
}

void PropertyColorPicker::setColor(const QColor &color)
{
    m_color = color;
    // update() repaints the closed box, which paintEvent() draws from m_color alone.
    update();
}

void PropertyColorPicker::choose(int index)
{
    std::optional<QColor> chosen;
    if (index == otherColorIndex()) {
        if (m_dialog)
            chosen = m_dialog(m_color);
    } else if (index >= 0) {
        chosen = itemData(index).value<QColor>();
    }
    // A cancelled or missing dialog, or an item without a valid colour, changes nothing and emits
    // no signal.
    if (!chosen || !chosen->isValid())
        return;
    setColor(*chosen);
    emit colorChosen(*chosen);
}

void PropertyColorPicker::paintEvent(QPaintEvent *)
{
    // The closed box shows the current colour only, whichever item was chosen last.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = swatchIcon(m_color);
    option.iconSize = swatchSize;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace velunar::editor
