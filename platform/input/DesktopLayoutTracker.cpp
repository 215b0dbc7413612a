/*
 * Keeps a current copy of the desktop layout that any thread can read through snapshot. Screens
 * are read and watched on the GUI thread, where each screen signal rebuilds the layout and swaps
 * it in under a mutex. The context object carries the connections, so destroying it ends the
 * watching, and the shared state is held by pointer so that handlers never need the tracker
 * itself.
 */
#include "platform/input/DesktopLayoutTracker.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QScreen>
#include <QThread>

namespace platform {

DesktopLayoutTracker::DesktopLayoutTracker()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    context_ = new QObject;
    const bool onGuiThread = QThread::currentThread() == app->thread();
    if (!onGuiThread)
        context_->moveToThread(app->thread());
    // Runs on the GUI thread: at once when we are on it, else from its event loop.
    QObject* context = context_;
    std::shared_ptr<Shared> shared = shared_;
    QMetaObject::invokeMethod(
        context_, [context, shared] { watchScreens(context, shared); },
        onGuiThread ? Qt::DirectConnection : Qt::QueuedConnection);
}

DesktopLayoutTracker::~DesktopLayoutTracker()
{
    if (!context_)
        return;
    // Deleted on its own thread, so no handler can be running meanwhile; this also drops a queued
    // watchScreens call that has not run yet.
    if (QThread::currentThread() == context_->thread())
        delete context_;
    else
        context_->deleteLater();
}

void DesktopLayoutTracker::watchScreens(QObject* context, const std::shared_ptr<Shared>& shared)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    auto watch = [context, shared](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, [shared] { refresh(*shared); });
        QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, context, [shared] { refresh(*shared); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, context, [shared, watch](QScreen* screen) {
        watch(screen);
        refresh(*shared);
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, context, [shared] { refresh(*shared); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, [shared] { refresh(*shared); });
    refresh(*shared);
}

void DesktopLayoutTracker::refresh(Shared& shared)
{
    // Built before taking the lock, so readers wait only for the move.
    DesktopLayout fresh = DesktopLayout::fromScreens();
    std::lock_guard lock(shared.mutex);
    shared.layout = std::move(fresh);
}

DesktopLayout DesktopLayoutTracker::snapshot() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->layout;
}

std::function<DesktopLayout()> DesktopLayoutTracker::source(std::shared_ptr<DesktopLayoutTracker> tracker)
{
    // The closure shares ownership, so the tracker lives as long as any copy of the function.
    return [tracker = std::move(tracker)] { return tracker->snapshot(); };
}

} // namespace platform
