/*
 * Builds the strip of six tool buttons, each with a tooltip and an icon painted when the strip is
 * built, and reports user clicks by button index. A QButtonGroup whose ids equal the indices keeps
 * at most one button checked and passes idClicked straight on as toolChosen, so a checked state
 * set by check() emits no choice. toolIcon paints each picture into a transparent pixmap of
 * iconSize pixels.
 */
#include "page/toolstrip.h"

#include "widgets/componentpictures.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace velunar::editor {

namespace {

// Both the pixmap size and each button's icon size; the drawing coordinates in toolIcon assume 24.
constexpr int iconSize = 24;

// Tooltips in button order; each entry's index is also that button's group id.
const std::array<const char16_t *, ToolStrip::buttonCount> hints{
    u"取消选择", u"文本框", u"图片框", u"视频播放框", u"音乐", u"矢量动画框"};

// The button pictures, drawn small and plain so they read on any style.
QIcon toolIcon(int index)
{
    QPixmap pixmap(iconSize, iconSize);
    // Filled transparent because a new QPixmap's contents are undefined.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 110);
    p.setPen(QPen(ink, 1.5));
    switch (index) {
    case 0: { // the arrow pointer
        QPainterPath arrow;
        arrow.moveTo(7, 3);
        arrow.lineTo(7, 20);
        arrow.lineTo(11, 16);
        arrow.lineTo(14, 22);
        arrow.lineTo(16, 21);
        arrow.lineTo(13, 15);
        arrow.lineTo(18, 15);
        arrow.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(arrow);
        break;
    }
    case 1: { // a framed "A"
        // Half-pixel coordinates centre the 1.5-pixel stroke between whole pixels, which keeps the
        // antialiased lines sharp.
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        QFont font = p.font();
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case 2: { // a landscape
        p.setBrush(QColor(220, 235, 250));
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.setBrush(QColor(90, 160, 90));
        QPainterPath hills;
        hills.moveTo(3, 19);
        hills.lineTo(9, 11);
        hills.lineTo(13, 16);
        hills.lineTo(16, 13);
        hills.lineTo(21, 19);
        hills.closeSubpath();
        p.drawPath(hills);
        p.setBrush(QColor(240, 190, 40));
        p.drawEllipse(QPointF(16, 8.5), 2, 2);
        break;
    }
    case 3: { // a film frame with a play mark
        p.setBrush(QColor(50, 50, 60));
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath play;
        play.moveTo(10, 8);
        play.lineTo(16, 12);
        play.lineTo(10, 16);
        play.closeSubpath();
        p.drawPath(play);
        break;
    }
    case 4: // the music button's own note
        // The music picture is scaled into the whole pixmap, so no pen or brush set above applies
        // to it.
        p.drawImage(QRect(0, 0, iconSize, iconSize), widgets::musicButtonPicture());
        break;
    case 5: { // a star for the vector animation
        QPainterPath star;
        // Ten points alternate between an outer radius of 10 and an inner one of 4.5, 36 degrees
        // apart starting straight up, e.g. i = 0 gives (12, 2.5) and i = 1 about (14.6, 8.9).
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? 4.5 : 10.0;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(12 + radius * std::cos(angle), 12.5 + radius * std::sin(angle));
            if (i == 0)
                star.moveTo(point);
            else
                star.lineTo(point);
        }
        star.closeSubpath();
        p.setBrush(QColor(230, 80, 60));
        p.drawPath(star);
        break;
    }
    // Any other index leaves the pixmap transparent, giving a blank icon.
    default:
        break;
    }
    return QIcon(pixmap);
}

} // namespace

ToolStrip::ToolStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("工具条1"));
    m_group = new QButtonGroup(this);
    // Clicking the checked button of an exclusive group leaves it checked, so the user cannot
    // uncheck every tool.
    m_group->setExclusive(true);
    // Two rows of three buttons in the strip's 124×68.
    constexpr int width = 40;
    constexpr int height = 32;
    for (int i = 0; i < buttonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        // A click does not move the keyboard focus onto the button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(toolIcon(i));
        button->setIconSize(QSize(iconSize, iconSize));
        button->setToolTip(QString::fromUtf16(hints[std::size_t(i)]));
        // Column i % 3 and row i / 3 with a 2-pixel gap, e.g. button 4 sits at (42, 34); the third
        // column ends at x 124 and the second row at y 66.
        button->setGeometry((i % 3) * (width + 2), (i / 3) * (height + 2), width, height);
        // The id equals the index, so checkedId and idClicked both speak in button indices.
        m_group->addButton(button, i);
        m_buttons[std::size_t(i)] = button;
    }
    // Setting the check programmatically emits no idClicked, so construction reports no tool
    // choice.
    m_buttons[0]->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &ToolStrip::toolChosen);
}

QToolButton *ToolStrip::button(int index) const
{
    // An index outside 0 to 5 gives nullptr rather than reading past the array.
    if (index < 0 || index >= buttonCount)
        return nullptr;
    return m_buttons[std::size_t(index)];
}

int ToolStrip::checkedIndex() const
{
    // -1 only when no button is checked.
    return m_group->checkedId();
}

void ToolStrip::check(int index)
{
    // An index outside the buttons does nothing.
    if (QToolButton *b = button(index))
        b->setChecked(true);
}

} // namespace velunar::editor
