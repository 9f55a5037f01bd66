/*
 * Draws an accordion menu by hand and turns mouse input into group switches and item clicks. The
 * open group's index m_current decides the whole layout: groupHeaderRect stacks headers up to it
 * at the top and the rest at the bottom, itemsArea is the space between them, and itemRect places
 * the open group's items in that space. hitAt maps a point back through the same rectangles, so
 * painting, hover, clicks and tool tips all agree. m_hover and m_pressed only steer painting until
 * a left release lands on the pressed target.
 */
#include "widgets/sidemenu.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace velunar::widgets {

namespace {

// Each header is a strip HeaderHeight pixels high; each item slot is ItemHeight high, of which
// itemRect uses ItemHeight - 4, so neighbouring items keep a gap.
constexpr int HeaderHeight = 24;
constexpr int ItemHeight = 58;
constexpr int IconSize = 32;

const QColor Border(0x5b, 0x7f, 0xb4);
const QColor HeaderTop(0x4a, 0x7c, 0xc4);
const QColor HeaderBottom(0x2a, 0x57, 0x9b);
const QColor OpenHeaderTop(0x6e, 0x9f, 0xe0);
const QColor OpenHeaderBottom(0x3b, 0x6e, 0xbd);
const QColor AreaTop(0xfb, 0xfd, 0xff);
const QColor AreaBottom(0xe3, 0xed, 0xf9);
const QColor ItemText(0x1d, 0x33, 0x57);

} // namespace

SideMenu::SideMenu(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the hover highlight and
    // cursor would not follow the pointer.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SideMenu::setImageList(const QList<QPixmap> &images)
{
    m_images = images;
    update();
}

// The first group added is the open one, as m_current starts at 0.
int SideMenu::addGroup(const QString &caption)
{
    m_groups.append({caption, {}});
    update();
    return int(m_groups.size()) - 1;
}

// A missing group gives -1 and adds nothing; icon is not checked here, and paintItem skips indexes
// outside the image list.
int SideMenu::addItem(int group, const QString &caption, int icon, const QString &hint)
{
    if (group < 0 || group >= m_groups.size())
        return -1;
    m_groups[group].items.append({caption, icon, hint});
    update();
    return int(m_groups[group].items.size()) - 1;
}

void SideMenu::setItem(int group, int item, const QString &caption, int icon, const QString &hint)
{
    if (group < 0 || group >= m_groups.size() || item < 0 || item >= m_groups[group].items.size())
        return;
    m_groups[group].items[item] = {caption, icon, hint};
    update();
}

int SideMenu::itemCount(int group) const
{
    return group >= 0 && group < m_groups.size() ? int(m_groups[group].items.size()) : 0;
}

QString SideMenu::groupCaption(int group) const
{
    return group >= 0 && group < m_groups.size() ? m_groups[group].caption : QString();
}

QString SideMenu::itemCaption(int group, int item) const
{
    return item >= 0 && item < itemCount(group) ? m_groups[group].items[item].caption : QString();
}

int SideMenu::itemIcon(int group, int item) const
{
    return item >= 0 && item < itemCount(group) ? m_groups[group].items[item].icon : -1;
}

QString SideMenu::itemHint(int group, int item) const
{
    return item >= 0 && item < itemCount(group) ? m_groups[group].items[item].hint : QString();
}

void SideMenu::setCurrentGroup(int group)
{
    // Choosing the group that is already open does nothing and emits no signal.
    if (group < 0 || group >= m_groups.size() || group == m_current)
        return;
    m_current = group;
    // The layout moves with the open group, so the old targets would name places that are no
    // longer under the pointer.
    m_hover = {};
    m_pressed = {};
    update();
    emit currentGroupChanged(group);
}

QRect SideMenu::groupHeaderRect(int group) const
{
    if (group < 0 || group >= m_groups.size())
        return {};
    // Headers up to the open group stack at the top, the rest at the bottom.
    if (group <= m_current)
        return QRect(0, group * HeaderHeight, width(), HeaderHeight);
    // With 4 groups, height 419 and group 1 open, groups 0 and 1 sit at y 0 and 24; group 2 has
    // fromBottom 2 and sits at 419 - 48 = 371; group 3 sits at 395.
    const int fromBottom = int(m_groups.size()) - group;
    return QRect(0, height() - fromBottom * HeaderHeight, width(), HeaderHeight);
}

QRect SideMenu::itemsArea() const
{
    // In that example top = 2 * 24 = 48 and bottom = 419 - (4 - 1 - 1) * 24 = 371, so the items
    // get 323 pixels; a widget too short for its headers gets a zero-height area.
    const int top = (m_current + 1) * HeaderHeight;
    const int bottom = height() - (int(m_groups.size()) - m_current - 1) * HeaderHeight;
    return QRect(0, top, width(), std::max(0, bottom - top));
}

QRect SideMenu::itemRect(int group, int item) const
{
    if (group != m_current || item < 0 || item >= itemCount(group))
        return {};
    const QRect area = itemsArea();
    // Slots start 6 pixels below the area top, with 4-pixel side margins. Clipping to the 48…371
    // area cuts item 5 (344 to 398) at 371 and leaves item 6 (from 402) empty, so it is neither
    // painted nor hit.
    const QRect rect(area.left() + 4, area.top() + 6 + item * ItemHeight, area.width() - 8,
                     ItemHeight - 4);
    return rect.intersected(area);
}

SideMenu::Hit SideMenu::hitAt(const QPoint &pos) const
{
    // Headers are checked first, and only items of the open group can be hit; a point on neither
    // gives Hit {-1, -1}.
    for (int g = 0; g < m_groups.size(); ++g) {
        if (groupHeaderRect(g).contains(pos))
            return {g, -1};
    }
    for (int i = 0; i < itemCount(m_current); ++i) {
        if (itemRect(m_current, i).contains(pos))
            return {m_current, i};
    }
    return {};
}

QSize SideMenu::sizeHint() const
{
    return QSize(96, 419);
}

void SideMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = itemsArea();
    // The gradient spans only the items area, so beyond its ends the end colours continue; the
    // headers painted afterwards cover those parts.
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, AreaTop);
    fill.setColorAt(1, AreaBottom);
    painter.fillRect(rect(), fill);
    for (int i = 0; i < itemCount(m_current); ++i)
        paintItem(painter, m_current, i);
    for (int g = 0; g < m_groups.size(); ++g)
        paintHeader(painter, g);
    // The frame is drawn last without smoothing, so the one-pixel line stays sharp; shrinking the
    // rectangle by one keeps its right and bottom edges inside the widget.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SideMenu::paintHeader(QPainter &painter, int group)
{
    const QRect r = groupHeaderRect(group);
    const bool open = group == m_current;
    const bool hovered = m_hover == Hit{group, -1};
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, open ? OpenHeaderTop : HeaderTop);
    fill.setColorAt(1, open ? OpenHeaderBottom : HeaderBottom);
    painter.fillRect(r, fill);
    if (hovered)
        painter.fillRect(r, QColor(255, 255, 255, 40));
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
    painter.setPen(QColor(0x1b, 0x3c, 0x70));
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());

    // A small chevron shows which way the group would open.
    const QPointF c(r.right() - 12.5, r.center().y() + 0.5);
    QPainterPath chevron;
    // An open group gets a downward chevron and a closed one a rightward one.
    if (open) {
        chevron.moveTo(c + QPointF(-3.5, -1.5));
        chevron.lineTo(c + QPointF(0, 2));
        chevron.lineTo(c + QPointF(3.5, -1.5));
    } else {
        chevron.moveTo(c + QPointF(-1.5, -3.5));
        chevron.lineTo(c + QPointF(2, 0));
        chevron.lineTo(c + QPointF(-1.5, 3.5));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);

    QFont font = this->font();
    font.setBold(true);
    painter.setFont(font);
    // The right 22 pixels stay free for the chevron. The caption is drawn twice: first one pixel
    // down and right in a translucent dark pen as a shadow, then in white on top.
    const QRect textRect = r.adjusted(10, 0, -22, 0);
    painter.setPen(QColor(0, 0, 0, 70));
    painter.drawText(textRect.translated(1, 1), Qt::AlignVCenter | Qt::AlignLeft,
                     m_groups[group].caption);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, m_groups[group].caption);
}

void SideMenu::paintItem(QPainter &painter, int group, int item)
{
    const QRect r = itemRect(group, item);
    if (r.isEmpty())
        return;
    // An item looks pressed only while the pointer is still over it, so dragging off shows it
    // released, which matches the click rule in mouseReleaseEvent.
    const bool pressed = m_pressed == Hit{group, item} && m_hover == m_pressed;
    const bool hovered = m_hover == Hit{group, item};
    if (hovered || pressed) {
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, pressed ? QColor(0xb9, 0xd3, 0xf3) : QColor(0xf4, 0xf9, 0xff));
        fill.setColorAt(1, pressed ? QColor(0x9c, 0xc0, 0xec) : QColor(0xd2, 0xe4, 0xfa));
        painter.setPen(QColor(0x7d, 0xa2, 0xd8));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    const Item &entry = m_groups[group].items[item];
    // The icon moves down one pixel while the item is pressed.
    const QRect iconRect(r.center().x() - IconSize / 2 + 1, r.top() + 3 + (pressed ? 1 : 0),
                         IconSize, IconSize);
    // An icon index of -1 or beyond the image list draws no icon, and the caption is drawn alone.
    if (entry.icon >= 0 && entry.icon < m_images.size())
        painter.drawPixmap(iconRect, m_images[entry.icon]);
    painter.setFont(font());
    painter.setPen(ItemText);
    const QRect textRect(r.left(), iconRect.bottom() + 2, r.width(),
                         r.bottom() - iconRect.bottom() - 2);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, entry.caption);
}

void SideMenu::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // The widget repaints and sets the cursor only when the pointer reaches a different target;
    // any header or item gives the hand cursor.
    if (!(hit == m_hover)) {
        m_hover = hit;
        setCursor(hit.group >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void SideMenu::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press also becomes the hover target, so the item paints as pressed at once.
    m_pressed = hitAt(event->position().toPoint());
    m_hover = m_pressed;
    update();
}

void SideMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Hit pressed = m_pressed;
    // m_pressed is cleared before any signal goes out, so slots see no pressed target.
    m_pressed = {};
    update();
    // Like a button, the click counts only when released over what was pressed.
    if (pressed.group < 0 || !(hitAt(event->position().toPoint()) == pressed))
        return;
    if (pressed.item < 0)
        setCurrentGroup(pressed.group);
    else
        emit itemClicked(pressed.group, pressed.item);
}

void SideMenu::leaveEvent(QEvent *event)
{
    m_hover = {};
    update();
    QWidget::leaveEvent(event);
}

bool SideMenu::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        // The tip uses the item's rectangle, so it closes once the pointer leaves that item; over
        // a header or empty space any tip is hidden.
        const Hit hit = hitAt(help->pos());
        if (hit.item >= 0)
            QToolTip::showText(help->globalPos(), itemHint(hit.group, hit.item), this,
                               itemRect(hit.group, hit.item));
        else
            QToolTip::hideText();
        // Returning true marks the tool tip event as handled, so QWidget's own tool tip handling
        // does not run.
        return true;
    }
    return QWidget::event(event);
}

} // namespace velunar::widgets
