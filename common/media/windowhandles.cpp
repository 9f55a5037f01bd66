#include "media/windowhandles.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace velunar::media {

namespace {

struct Registry {
    QHash<int, QPointer<QObject>> windows;
    QHash<const QObject *, int> handles;
    int lastHandle = 0;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

int WindowHandles::handleOf(QObject *window)
{
    if (!window)
        return 0;
    Registry &r = registry();
    const auto found = r.handles.constFind(window);
    if (found != r.handles.constEnd())
        return found.value();
    const int handle = ++r.lastHandle;
    r.windows.insert(handle, window);
    r.handles.insert(window, handle);
    // Forget the window when it goes, so a new window at the same address gets a new number.
    QObject::connect(window, &QObject::destroyed, [handle, window] {
        registry().windows.remove(handle);
        registry().handles.remove(window);
    });
    return handle;
}

QObject *WindowHandles::windowOf(int handle)
{
    return registry().windows.value(handle);
}

} // namespace velunar::media
