#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace velunar::platform {

// What the launcher of a courseware player program tells the player it starts from the
// unpacked runtime (see runtime/launcher.cpp): the runtime's folder, the file the reader
// started, and the variables it set for the runtime (with the values they had before).
class CarriedRuntime {
public:
    // The runtime's folder; empty when the program was not started by the launcher.
    static QString folder();
    // The program file the reader started (the courseware executable), when the launcher named
    // one that exists; else empty.
    static QString programFile();
    // Points Qt at the runtime's own plugins and nothing else, so no plugin of a Qt installed
    // on the system is ever loaded. Call before the application object exists; does nothing
    // outside a carried runtime.
    static void useRuntimePlugins();
    // The environment for programs the player starts (a document viewer, xdg-open): the
    // runtime's variables put back as the user had them, so those programs do not load the
    // runtime's plugins or fonts.
    static QProcessEnvironment
    childEnvironment(const QProcessEnvironment &current = QProcessEnvironment::systemEnvironment());
};

} // namespace velunar::platform
