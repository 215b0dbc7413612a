// The least a Qt program does to put a transparent overlay over the screen: the application
// object and one frameless, translucent, stay-on-top window the size of the primary screen,
// with the window flags of Quillray3's overlay, shown at once. Nothing else is made. Timed
// beside Quillray3 (tools/measure_quillray3.sh --peer), it shows how much of Quillray3's start
// the toolkit, the X server and the window manager take before any of the program's own work.
#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QWidget overlay(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                                 Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus);
    overlay.setAttribute(Qt::WA_TranslucentBackground);
    overlay.setAttribute(Qt::WA_ShowWithoutActivating);
    overlay.setWindowTitle("bare overlay");
    if (QScreen* screen = QGuiApplication::primaryScreen())
        overlay.setGeometry(screen->geometry());
    overlay.show();
    return QApplication::exec();
}
