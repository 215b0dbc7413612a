#pragma once
// Shows a cursor for the length of a drag: pushed on the application's cursor stack when made,
// popped when it goes, also when the drag ends by an exception. Without a GUI application
// (headless tests) it does nothing.
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace quillray {

class ZQPushedCursor {
public:
    explicit ZQPushedCursor(const QCursor& cursor)
        : pushed_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (pushed_)
            QGuiApplication::setOverrideCursor(cursor);
    }
    ~ZQPushedCursor()
    {
        if (pushed_)
            QGuiApplication::restoreOverrideCursor();
    }
    ZQPushedCursor(const ZQPushedCursor&) = delete;
    ZQPushedCursor& operator=(const ZQPushedCursor&) = delete;

private:
    bool pushed_;
};

} // namespace quillray
