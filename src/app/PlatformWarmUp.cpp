#include "app/PlatformWarmUp.h"

#ifdef PANELFORGE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#ifdef PANELFORGE_HAVE_DBUS
#include <QDBusConnection>
#endif

void LoadSystemFontConfiguration()
{
#ifdef PANELFORGE_HAVE_FONTCONFIG
    // Thread-safe: a second caller meanwhile (Qt's font database) loads its own copy and
    // the first one kept wins, so an early call costs nothing but time.
    FcInit();
#endif
}

void ConnectSessionBus()
{
#ifdef PANELFORGE_HAVE_DBUS
    // Qt keeps the connection (or that there is none) for the process; later callers get it.
    QDBusConnection::sessionBus();
#endif
}
