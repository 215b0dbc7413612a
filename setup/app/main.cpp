// Tessivane: the setup program of the camera and touch kit. It lives in the status area (the
// system tray, or a small stand-in window where the desktop has none); runs on X11 (xcb, also
// under XWayland).
#include "setup/app/TessivaneMain.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Absolute window placement, stay-on-top windows and screen grabs need X11.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // A file size limit fails a write, which is reported, instead of ending the program.
    platform::ignoreFileSizeSignal();
    platform::Bundle::setProgramName("Tessivane");
    platform::UserDefaults::setDomainName("Tessivane");
    const int status = tessivane::runTessivane(argc, argv);
    // The settings' writer thread may still hold the last changes; the quick exit below would
    // drop them.
    platform::UserDefaults::flushAll();
    if (tessivane::threadsLeftRunning()) {
        // A thread still at work must not meet the program's objects being destroyed.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
