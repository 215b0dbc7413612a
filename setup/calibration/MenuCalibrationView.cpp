/*
 * Paints a picture beside the target only while the shared step counter reads 0. The step and the
 * link's setting are read at paint time, so a change to either shows at the next repaint, which
 * nothing here requests.
 */
#include "setup/calibration/MenuCalibrationView.h"

#include "setup/calibration/CalibrationWindowState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QPainter>

namespace tessivane {

MenuCalibrationView::MenuCalibrationView(EventGeneratorVQ3* link, QWidget* parent) : QWidget(parent), link_(link)
{
    setObjectName("MenuCalibrationView");
    // Presses fall through to whatever lies underneath, so the picture can't swallow a tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void MenuCalibrationView::paintEvent(QPaintEvent*)
{
    if (calib::calibrationStep.load() != 0)
        return;
    EventGeneratorVQ3& l = link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
    const std::string name = l.GetStandDefautltsID(1, 0, 0) != 0 ? "ins-stp-6-1" : "ins-stp-6";
    // The name is stored even when loading fails, so a missing picture isn't looked up again until
    // the name changes.
    if (name != imageName_) {
        image_ = QPixmap(QString::fromStdString(
            platform::Services::get<platform::Bundle>().pathForResource(name, "png")));
        imageName_ = name;
    }
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    // As tall as the view and 5 points more above and below.
    painter.drawPixmap(QRectF(0, -5, 167.5, 104.5), image_, QRectF(image_.rect()));
}

} // namespace tessivane
