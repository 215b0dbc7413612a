// A program of its own that drags content away, for drops that come from another process
// through XDND (within one process Qt hands the data over in memory, which hides what a
// foreign drop does).
//
//   e2e_drag_source [--once] <x> <y> <width> <height> <format> <file> [<format> <file>]...
//
// shows a small yellow window at the place, above every other window, and prints "ready" once
// it is shown. When the mouse moves over it with the button down, it drags the formats, each
// with the bytes of its file, offering the copy operation, and prints "result <action>" when
// the drag ends (0 none, 1 copy). It then keeps running, as a real source does, so that the
// destination can still read the data, until its standard input closes or it is ended. With
// --once each format is given to the first read only; later reads get nothing, as from a
// source that lets its data go once it was handed over.
#include "platform/desktop/WindowStack.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class OnceGivenMimeData : public QMimeData {
public:
    bool once = false;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (once && !given_.insert(format).second)
            return QVariant();
        return QMimeData::retrieveData(format, type);
    }

private:
    mutable std::set<QString> given_;
};

class DragSource : public QWidget {
public:
    std::vector<std::pair<QString, QByteArray>> formats;
    bool once = false;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(250, 220, 60)); }
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragged_ || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - pressedAt_).manhattanLength() < 6)
            return;
        dragged_ = true;
        auto* drag = new QDrag(this);
        auto* mime = new OnceGivenMimeData;
        mime->once = once;
        for (const auto& [format, bytes] : formats)
            mime->setData(format, bytes);
        drag->setMimeData(mime);
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        std::printf("result %d\n", int(result));
        std::fflush(stdout);
    }

private:
    QPoint pressedAt_;
    bool dragged_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    const bool once = argc > 1 && std::strcmp(argv[1], "--once") == 0;
    char** args = argv + (once ? 1 : 0);
    const int count = argc - (once ? 1 : 0);
    if (count < 7 || (count - 5) % 2 != 0) {
        std::fprintf(stderr, "usage: %s [--once] <x> <y> <width> <height> <format> <file> [<format> <file>]...\n",
                     argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    DragSource source;
    source.once = once;
    for (int i = 5; i + 1 < count; i += 2) {
        QFile file(QString::fromLocal8Bit(args[i + 1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", args[i + 1]);
            return 1;
        }
        source.formats.emplace_back(QString::fromLocal8Bit(args[i]), file.readAll());
    }
    source.setWindowFlag(Qt::FramelessWindowHint);
    source.setGeometry(std::atoi(args[1]), std::atoi(args[2]), std::atoi(args[3]), std::atoi(args[4]));
    platform::WindowStack::shared().setLevel(source, platform::WindowLevel::Maximum);
    platform::WindowStack::shared().orderFront(source);

    // "ready" once the window is on the screen and painted.
    QTimer ready;
    ready.setInterval(50);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (!source.isVisible() || !source.windowHandle() || !source.windowHandle()->isExposed())
            return;
        ready.stop();
        QTimer::singleShot(300, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
    });
    ready.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
