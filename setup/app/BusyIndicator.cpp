/*
 * Runs a progress bar and a blank cursor from two timers, one stepping the bar and one carrying
 * out a delayed stop. While the cursor is hidden, the object filters the application's events; a
 * mouse move over a widget restores the cursor, but the counting goes on.
 */
#include "setup/app/BusyIndicator.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>

namespace tessivane {

BusyIndicator::BusyIndicator()
{
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { increment(); });
    stopTimer_.setSingleShot(true);
    QObject::connect(&stopTimer_, &QTimer::timeout, this, [this] { stop(); });
}

BusyIndicator::~BusyIndicator() { showCursor(); }

void BusyIndicator::attach(QProgressBar* bar) { bar_ = bar; }

int BusyIndicator::value() const { return bar_ ? bar_->value() : 0; }

void BusyIndicator::start()
{
    stopTimer_.stop();
    if (bar_) {
        bar_->setRange(0, 100);
        bar_->setValue(0);
        bar_->show();
        bar_->raise();
    }
    // Override cursors stack up, so a repeated start must not push a second one: showCursor()
    // takes back just one.
    if (!cursorHidden_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::BlankCursor);
        qApp->installEventFilter(this);
        cursorHidden_ = true;
    }
    timer_.start();
}

void BusyIndicator::increment()
{
    if (bar_)
        bar_->setValue(bar_->value() + 1);
    // Without a bar value() is 0, so the timer then runs until stop().
    if (value() >= 100)
        timer_.stop();
}

void BusyIndicator::stopAfter(std::chrono::milliseconds pause)
{
    stopTimer_.start(pause);
}

void BusyIndicator::stop()
{
    stopTimer_.stop();
    timer_.stop();
    if (bar_)
        bar_->hide();
    showCursor();
}

void BusyIndicator::showCursor()
{
    if (!cursorHidden_)
        return;
    cursorHidden_ = false;
    // The application may already be gone when the destructor gets here.
    if (auto* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

bool BusyIndicator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && watched->isWidgetType())
        showCursor();
    // The base class answers false, so the mouse move still reaches its widget.
    return QObject::eventFilter(watched, event);
}

} // namespace tessivane
