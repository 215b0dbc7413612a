// Quillray3: the annotation program. A transparent overlay over the desktop with floating tool
// bars and a status menu; runs on X11 (xcb, also under XWayland).
#include "annotation/app/Quillray3AppDelegate.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LargeAllocations.h"
#include "platform/foundation/UserDefaults.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Absolute window placement, stay-on-top overlays and click-through need X11.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The page's picture and the growing stroke's are freed back to the system, not kept.
    platform::returnLargeAllocationsToTheSystem();
    // A file size limit fails a write, which is reported, instead of ending the program.
    platform::ignoreFileSizeSignal();
    platform::Bundle::setProgramName("Quillray3");
    platform::UserDefaults::setDomainName("Quillray3");

    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillray3");
    // The program lives in its status menu and tool bars: closing a panel or a message ends
    // nothing.
    QApplication::setQuitOnLastWindowClosed(false);

    quillray::Quillray3AppDelegate delegate;
    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    // The settings' writer thread may still hold the last changes.
    platform::UserDefaults::flushAll();
    return status;
}
