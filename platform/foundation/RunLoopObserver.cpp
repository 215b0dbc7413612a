/*
 * Ties a callback to the aboutToBlock signal of the current thread's event dispatcher for as long
 * as the observer lives.
 */
#include "platform/foundation/RunLoopObserver.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>

namespace platform {

struct RunLoopObserver::Impl {
    QMetaObject::Connection connection;
};

RunLoopObserver::RunLoopObserver(std::function<void()> aboutToBlock)
    : impl_(std::make_unique<Impl>())
{
    auto* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        log::warning("RunLoopObserver: this thread has no event dispatcher; nothing is observed");
        return;
    }
    // An empty function is not connected, so isAttached() then answers false without a warning.
    if (aboutToBlock)
        impl_->connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                             dispatcher,
                                             [fn = std::move(aboutToBlock)] {
                                                 // The direct connection runs this inside the
                                                 // signal's emission, before the loop waits; a queued
                                                 // call would have to wait for a later round of event
                                                 // handling.
                                                 detail::runPostedCall(fn);
                                             },
                                             Qt::DirectConnection);
}

RunLoopObserver::~RunLoopObserver()
{
    if (impl_->connection)
        QObject::disconnect(impl_->connection);
}

bool RunLoopObserver::isAttached() const
{
    return static_cast<bool>(impl_->connection);
}

} // namespace platform
