#include "desktop_session.h"

#include <QByteArray>
#include <QtGlobal>

namespace tovix::test {

void leaveDesktopSession() {
    // Only an unset address makes the D-Bus libraries look for a bus of their own (runtime socket,
    // X display autolaunch); one that names no transport fails every connection at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(kNoSessionBus));
    // Tried before the themes of the desktop the session names.
    qputenv("QT_QPA_PLATFORMTHEME", QByteArray(kPlainTheme));
}

}  // namespace tovix::test
