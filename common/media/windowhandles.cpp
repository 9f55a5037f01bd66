#include "media/windowhandles.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace velunar::media {

namespace {

struct Registry {
    QHash<int, QPointer<QWidget>> widgets;
    QHash<const QWidget *, int> handles;
    int lastHandle = 0;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

int WindowHandles::handleOf(QWidget *widget)
{
    if (!widget)
        return 0;
    Registry &r = registry();
    const auto found = r.handles.constFind(widget);
    if (found != r.handles.constEnd())
        return found.value();
    const int handle = ++r.lastHandle;
    r.widgets.insert(handle, widget);
    r.handles.insert(widget, handle);
    // Forget the widget when it goes, so a new widget at the same address gets a new number.
    QObject::connect(widget, &QObject::destroyed, [handle, widget] {
        registry().widgets.remove(handle);
        registry().handles.remove(widget);
    });
    return handle;
}

QWidget *WindowHandles::widgetOf(int handle)
{
    return registry().widgets.value(handle);
}

} // namespace velunar::media
