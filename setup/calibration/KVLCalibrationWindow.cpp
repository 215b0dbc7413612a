#include "setup/calibration/KVLCalibrationWindow.h"

#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/DeviceWork.h"
#include "setup/calibration/UvcAnalysisState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace tessivane {

KVLCalibrationWindow::KVLCalibrationWindow(EventGeneratorVQ3* link)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), link_(link)
{
    setObjectName("KVLCalibrationWindow");
    setWindowTitle("Calibration");
    setFocusPolicy(Qt::StrongFocus);
}

EventGeneratorVQ3& KVLCalibrationWindow::link() const
{
    return link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
}

void KVLCalibrationWindow::showOn(const QRect& frame)
{
    setGeometry(frame);
    winId();
    if (QWindow* handle = windowHandle()) {
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->geometry().contains(frame.center())) {
                handle->setScreen(screen);
                break;
            }
    }
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(*this, platform::WindowLevel::Cursor);
    showFullScreen();
    stack.orderFront(*this);
    raise();
    activateWindow();
    setFocus();
    grabKeyboard();
}

void KVLCalibrationWindow::hideEvent(QHideEvent* event)
{
    releaseKeyboard();
    QWidget::hideEvent(event);
}

void KVLCalibrationWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(85, 85, 85));
}

void KVLCalibrationWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        cancel();
    else if (event->key() == Qt::Key_Up)
        stepBack();
    event->accept();
}

void KVLCalibrationWindow::cancel()
{
    // One cancel: a second Escape while the device is set back does nothing. The window stays,
    // disabled, until the device is back in its normal state; then the centres close it.
    if (cancelling_)
        return;
    cancelling_ = true;
    // A camera-assisted run ends here: its analysis stops at its next test and nothing puts
    // the targets up again.
    uvc::analysisStop = 1;
    uvc::cameraAssistedRun = 0;
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    EventGeneratorVQ3* l = &link();
    QPointer<KVLCalibrationWindow> self = this;
    calib::runDeviceWork([l, self] {
        if (auto controller = l->VornDelegate())
            controller->closePreview();
        l->UpdatePhotoMode(0xF1, 0, 0, 1);
        l->startHIDMode();
        EventGeneratorVQ3::sleepTime(0.1);
        l->setDelegate(nullptr);
        l->closeTouchPriview(0);
        l->ImageMask(1, 1, 0, nullptr);
        l->SetmouseTest(0);
        platform::postToMainThread([l, self] {
            if (self) {
                self->cancelling_ = false;
                self->setEnabled(true);
                self->unsetCursor();
            }
            platform::postNotification("kCalibrationDidCanceled", self.data());
            // Where the edition has the settings panel, the calibration came from there: it
            // comes back.
            if (auto controller = l->VornDelegate())
                controller->Win_deminiaturize();
        });
    });
}

void KVLCalibrationWindow::stepBack()
{
    int step = calib::calibrationStep.load();
    if (step <= 0)
        return;
    calib::calibrationStep = step - 1;
    link().calibNumber_();
}

} // namespace tessivane
