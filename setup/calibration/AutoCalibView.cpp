/*
 * Paints the calibration pattern at the widget's current size, from the given link or, without
 * one, the shared link.
 */
#include "setup/calibration/AutoCalibView.h"

#include "setup/calibration/PatternPainting.h"
#include "setup/device/EventGeneratorVQ3.h"

#include <QPainter>

namespace tessivane {

AutoCalibView::AutoCalibView(EventGeneratorVQ3* link) : link_(link)
{
    setObjectName("AutoCalibView");
    // Qt skips erasing the background, so the painting must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AutoCalibView::paintEvent(QPaintEvent*)
{
    EventGeneratorVQ3& link = link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
    QPainter painter(this);
    calib::paintPattern(painter, calib::paintCalibrationPattern(link, width(), height()), height());
}

} // namespace tessivane
