/*
 * Paints the touch-area pattern at the widget's current size, from the given link or, without one,
 * the shared link.
 */
#include "setup/calibration/AutoMaskView.h"

#include "setup/calibration/PatternPainting.h"
#include "setup/device/EventGeneratorVQ3.h"

#include <QPainter>

namespace tessivane {

AutoMaskView::AutoMaskView(EventGeneratorVQ3* link) : link_(link)
{
    setObjectName("AutoMaskView");
    // Qt skips erasing the background, so the painting must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AutoMaskView::paintEvent(QPaintEvent*)
{
    EventGeneratorVQ3& link = link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
    QPainter painter(this);
    calib::paintPattern(painter, calib::paintTouchAreaPattern(link, width(), height()), height());
}

} // namespace tessivane
