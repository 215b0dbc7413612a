/*
 * Translates Qt events into editor coordinates and keys, passes them to model_, and carries out
 * the answers through the controller and the link. Painting also feeds the model: its draw call
 * stores the device figures that later presses and keys depend on. Edits to the points go through
 * the shared tables, followed by a repaint. Slow device work runs through runDeviceWork and posts
 * its closing step back to the main thread.
 */
#include "setup/calibration/MenuMaskView.h"

#include "setup/calibration/DeviceWork.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Sleeper.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessivane {

MenuMaskView::MenuMaskView(QWidget* parent, EventGeneratorVQ3* link) : QWidget(parent), link_(link)
{
    setObjectName("MenuMaskView");
    // The background is left unpainted, so what lies under the editor stays visible around the
    // outline.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Move events arrive only while a button is held.
    setMouseTracking(false);
}

EventGeneratorVQ3& MenuMaskView::link() const { return link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

// With a height of 300, widget y 20 becomes editor y 280. The same subtraction converts back, as
// long as the height hasn't changed in between.
calib::EditorPtUp MenuMaskView::toEditor(QPointF p) const { return {p.x(), height() - p.y()}; }
QPointF MenuMaskView::toWidget(calib::EditorPtUp p) const { return {p.x, height() - p.y}; }

void MenuMaskView::paintEvent(QPaintEvent*)
{
    const calib::MaskScale scale = link().MaskPoint();
    const calib::MaskDevice device{link().getPIDnumber(), link::device.pidRangeLimit.load(),
                                   link::device.hardwareVariant.load(), scale.rx, scale.ry};
    const auto drawing = model_.draw(device, calib::touchAreaSnapshot());
    if (!drawing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    for (std::size_t i = 0; i < drawing->outline.size(); ++i) {
        const QPointF p = toWidget(drawing->outline[i]);
        if (i == 0)
            outline.moveTo(p);
        else
            outline.lineTo(p);
    }
    painter.setPen(QPen(drawing->outlineRed ? Qt::red : Qt::green, calib::MenuMaskModel::kRadius * 0.5));
    painter.drawPath(outline);
    auto oval = [&](const calib::MaskBox& b) {
        // With y upwards the top edge is y plus height: a box at y 25, 30 high, in a view 300 high
        // starts at widget y 245.
        const QPointF topLeft = toWidget({b.x, b.y + b.height});
        painter.drawEllipse(QRectF(topLeft, QSizeF(b.width, b.height)));
    };
    painter.setPen(QPen(QColor(211, 211, 211), calib::MenuMaskModel::kRadius));
    for (const auto& box : drawing->hitBoxes)
        oval(box);
    // Drawn last, so the green oval covers the grey one of the same point.
    painter.setPen(QPen(Qt::green, calib::MenuMaskModel::kRadius));
    oval(drawing->selected);
}

void MenuMaskView::mousePressEvent(QMouseEvent* event)
{
    const calib::EditorPtUp at = toEditor(event->position());
    const auto hit = calib::touchAreaTables().with([&](calib::TouchAreaTables& t) { return model_.mouseDown(at, t); });
    // The controller is told after the table access has ended, and only when a box was hit, not
    // when the press moved the current point.
    if (hit)
        if (auto controller = link().VornDelegate())
            controller->pnumberVoid(*hit);
    update();
    event->accept();
}

void MenuMaskView::mouseMoveEvent(QMouseEvent* event)
{
    // Without this test, moving with another button held would drag the point too.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const calib::EditorPtUp at = toEditor(event->position());
    calib::touchAreaTables().with([&](calib::TouchAreaTables& t) { model_.mouseDragged(at, t); });
    update();
    event->accept();
}

void MenuMaskView::mouseReleaseEvent(QMouseEvent* event)
{
    calib::touchAreaTables().with([&](calib::TouchAreaTables& t) { model_.mouseUp(t); });
    // Keeps the drag flag up for 2 ms after the points are settled, so the points thread still
    // sees an edit in progress. The main thread is blocked for that time.
    platform::sleepFor(std::chrono::microseconds(2000));
    // Lets the next press run the hit test again.
    link::points.maskDragActive = 0;
    update();
    event->accept();
}

calib::MaskKey MenuMaskView::maskKey(const QKeyEvent& event, int& digit)
{
    using calib::MaskKey;
    digit = 0;
    switch (event.key()) {
    case Qt::Key_Escape: return MaskKey::Escape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return MaskKey::Return;
    case Qt::Key_F2: return MaskKey::F2;
    case Qt::Key_section:
    case Qt::Key_QuoteLeft: return MaskKey::Section;
    case Qt::Key_O: return MaskKey::O;
    case Qt::Key_R: return MaskKey::R;
    default: break;
    }
    // The digit key codes are consecutive, so subtracting Key_0 gives 1 to 8. 0 and 9 aren't
    // editor keys and end up as Other.
    if (event.key() >= Qt::Key_1 && event.key() <= Qt::Key_8) {
        digit = event.key() - Qt::Key_0;
        return MaskKey::Digit;
    }
    // Some keyboard layouts report another key code for these keys, so the typed character decides
    // next.
    const QString text = event.text();
    if (text.size() == 1 && text[0] >= QChar('1') && text[0] <= QChar('8')) {
        digit = text[0].unicode() - '0';
        return MaskKey::Digit;
    }
    if (text == QStringLiteral("\u00a7") || text == QStringLiteral("`"))
        return MaskKey::Section;
    return MaskKey::Other;
}

void MenuMaskView::keyPressEvent(QKeyEvent* event)
{
    int digit = 0;
    const calib::MaskKey key = maskKey(*event, digit);
    for (const auto& action : model_.keyDown(key, digit))
        perform(action);
    // Accepted even when no action follows, so unused keys don't travel on to the parent widget.
    event->accept();
}

void MenuMaskView::perform(const calib::MaskKeyAction& action)
{
    EventGeneratorVQ3& l = link();
    auto controller = l.VornDelegate();
    switch (action.kind) {
    case calib::MaskKeyAction::CloseEditor: {
        // The window goes at once; the camera goes back to normal on the device thread, and
        // then the settings panel comes back (after the profile the camera's end loads).
        if (controller)
            controller->offTouchAreaWindows();
        // The work captures the link and not the view, so the view may be destroyed before it
        // finishes. The link has to outlive it.
        EventGeneratorVQ3* link = &l;
        calib::runDeviceWork([link] {
            link->closeTouchPriview(0);
            platform::postToMainThread([link] {
                // The controller is fetched again because it may have changed or gone while the
                // device work ran.
                if (auto c = link->VornDelegate())
                    c->Win_deminiaturize();
            });
        });
        break;
    }
    case calib::MaskKeyAction::Keywork:
        if (controller)
            controller->keywork(action.value);
        break;
    case calib::MaskKeyAction::PointNumber:
        if (controller)
            controller->pnumberVoid(action.value);
        break;
    case calib::MaskKeyAction::ResetSettings: {
        EventGeneratorVQ3* link = &l;
        // The exit is posted only after both saves and the driver reset have returned, so the
        // program doesn't end halfway through them. It runs on the main thread, not on the one
        // doing the device work.
        calib::runDeviceWork([link] {
            link->SaveActiveSetting(2);
            link->SaveActiveSetting(1);
            link->ResetUSBDriver();
            platform::postToMainThread([] { platform::exitProgram(0, "The device settings were reset."); });
        });
        break;
    }
    }
}

} // namespace tessivane
