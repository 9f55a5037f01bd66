#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

namespace velunar::widgets {

// An accordion-style side menu: a column of group headers of which one group is open at a
// time, showing its items as icon, caption and a one-line hint (the tool tip). Groups and
// items are addressed by 0-based indexes; a click on an item reports (group, item).
class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget *parent = nullptr);

    // The control's own image list; items name their icon by index into it.
    void setImageList(const QList<QPixmap> &images);
    int addGroup(const QString &caption);
    int addItem(int group, const QString &caption, int icon, const QString &hint);
    // Rewrites one item; ignored when it does not exist.
    void setItem(int group, int item, const QString &caption, int icon, const QString &hint);

    int groupCount() const { return int(m_groups.size()); }
    int itemCount(int group) const;
    QString groupCaption(int group) const;
    QString itemCaption(int group, int item) const;
    int itemIcon(int group, int item) const;
    QString itemHint(int group, int item) const;

    int currentGroup() const { return m_current; }
    void setCurrentGroup(int group);

    // Where a group's header and an item of the open group lie (empty when not shown).
    QRect groupHeaderRect(int group) const;
    QRect itemRect(int group, int item) const;

    QSize sizeHint() const override;

signals:
    void itemClicked(int group, int item);
    void currentGroupChanged(int group);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Item {
        QString caption;
        int icon = -1;
        QString hint;
    };
    struct Group {
        QString caption;
        QList<Item> items;
    };
    // A point's target: a header (item -1) or an item of the open group; group -1 for none.
    struct Hit {
        int group = -1;
        int item = -1;
        bool operator==(const Hit &) const = default;
    };

    Hit hitAt(const QPoint &pos) const;
    QRect itemsArea() const;
    void paintHeader(QPainter &painter, int group);
    void paintItem(QPainter &painter, int group, int item);

    QList<Group> m_groups;
    QList<QPixmap> m_images;
    int m_current = 0;
    Hit m_hover;
    Hit m_pressed;
};

} // namespace velunar::widgets
