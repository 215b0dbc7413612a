/*
 * Turns touch positions into left and right button events with two separate machines. A single
 * finger goes through postMousetest report by report and ends in releaseLiftedFinger, sharing
 * clickState_, holdCount_ and the hold anchor. Several fingers go from postFingerEvents to
 * mulitiMouseType, which keeps its own anchor and count. In both, a long, still press becomes a
 * right click.
 */
#include "setup/device/MouseEventInjector.h"

#include "setup/device/LinkState.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <cmath>

namespace tessivane {

using platform::MouseEventType;

// Does nothing without a connection, so callers need no check of their own before they change
// their state.
void MouseEventInjector::post(MouseEventType type, double x, double y, int number, int clicks, int pressure)
{
    auto& poster = platform::Services::get<platform::EventPoster>();
    if (!poster.isConnected())
        return;
    poster.postMouseEvent({type, platform::EventLocation::fromPoint(x, y), number, clicks, pressure});
}

void MouseEventInjector::resetSamples() { sampleResetDue_ = true; }

void MouseEventInjector::postLMouseDown(double x, double y)
{
    if (mouseTest_.load() != 0)
        return;
    post(MouseEventType::LeftDown, x, y, 1, 1, 255);
}

void MouseEventInjector::postLMouseDrag(double x, double y)
{
    if (mouseTest_.load() != 0)
        return;
    post(MouseEventType::LeftDragged, x, y, 1, 1, 255);
}

// Goes out even while mouseTest is set, so a button pressed before that still comes up. It also
// stores kNoButton: a caller that wants another state has to set it afterwards.
void MouseEventInjector::postLMouseUp(double x, double y)
{
    post(MouseEventType::LeftUp, x, y, 1, 0, 128);
    resetSamples();
    clickState_ = kNoButton;
}

void MouseEventInjector::postRMouseDown(double x, double y)
{
    if (mouseTest_.load() != 0)
        return;
    post(MouseEventType::RightDown, x, y, 1, 1, 128);
}

void MouseEventInjector::postRMouseUp(double x, double y)
{
    if (mouseTest_.load() != 0)
        return;
    post(MouseEventType::RightUp, x, y, 1, 0, 128);
    resetSamples();
}

void MouseEventInjector::postRMouseClick(double x, double y)
{
    postRMouseDown(x, y);
    postRMouseUp(x, y);
}

void MouseEventInjector::postMousetest(double x, double y)
{
    if (mouseTest_.load() != 0)
        return;
    const int state = clickState_.load();
    if (state == kNoButton) {
        postLMouseDown(x, y);
        clickState_ = kLeftHeld;
        holdAnchorX_ = x;
        holdAnchorY_ = y;
        holdCount_ = 1;
        return;
    }
    // The press counts as 1 and each report near the anchor adds 1, so reports 2 to 192 bring the
    // count to 192 and report 193 takes the branch below. A report out of reach sets the count to
    // 0, but the anchor stays at the press: counting resumes only near it.
    if (state == kLeftHeld && holdCount_.load() <= kHoldReports - 1) {
        postLMouseDrag(x, y);
        if (std::abs(holdAnchorX_ - x) <= kHoldReach && std::abs(holdAnchorY_ - y) <= kHoldReach)
            holdCount_ += 1;
        else
            holdCount_ = 0;
        return;
    }
    if (holdCount_.load() >= kHoldReports) {
        if (state == kLeftHeld) {
            // kRightHeld must be stored after postLMouseUp, which would otherwise overwrite it
            // with kNoButton.
            postLMouseUp(x, y);
            postRMouseDown(x, y);
            clickState_ = kRightHeld;
        }
        holdCount_ = 0;
        return;
    }
    // The report after the switch completes the right click; in kRightClicked further reports post
    // nothing until releaseLiftedFinger.
    if (state == kRightHeld) {
        postRMouseDown(x, y);
        postRMouseUp(x, y);
        holdCount_ = 0;
        clickState_ = kRightClicked;
        return;
    }
    holdCount_ = 0;
}

bool MouseEventInjector::releaseLiftedFinger(double x, double y)
{
    const int state = clickState_.load();
    if (state == kLeftHeld || state == kRightClicked) {
        postLMouseUp(x, y);
        holdCount_ = 0;
        return true;
    }
    if (state == kRightHeld) {
        // The finger left between the long press and the report that completes the right
        // click: the right button goes up here (also while events are silenced), or it would
        // stay down for the whole desktop until the next touch.
        post(MouseEventType::RightUp, x, y, 1, 0, 128);
        resetSamples();
        clickState_ = kNoButton;
        holdCount_ = 0;
        return true;
    }
    return false;
}

void MouseEventInjector::mulitiMouseType(double x, double y, int identifier, int type, int count)
{
    auto& poster = platform::Services::get<platform::EventPoster>();
    const long level = link::device.linkLogLevel.load();
    if (level == 1 || level == 5)
        platform::log::debug("serviceConnection = " + std::to_string(poster.isConnected() ? 1 : 0));
    // An event that arrives while another is being handled is dropped, not queued.
    if (multiEventBusy_.exchange(true))
        return;

    // Only finger 0, alone in its report, builds up the hold, and a zero in either anchor
    // coordinate means there is none. The press sets the anchor after this test, so with a still
    // finger the 201st event after the press becomes the right click.
    if (count == 1 && identifier == 0 && multiHoldAnchor_.x != 0 && multiHoldAnchor_.y != 0
        && std::abs(multiHoldAnchor_.x - x) <= kMultiHoldReach && std::abs(multiHoldAnchor_.y - y) <= kMultiHoldReach)
        multiHoldCount_ += 1;

    if (multiHoldCount_.load() >= kMultiHoldReports) {
        post(MouseEventType::LeftUp, x, y, 0, 0, 0);
        post(MouseEventType::RightDown, x, y, 0, 0, 0);
        post(MouseEventType::RightUp, x, y, 0, 0, 0);
        multiHoldAnchor_ = {};
        multiHoldCount_ = 0;
    } else if (poster.isConnected()) {
        if (type == 1) {
            post(MouseEventType::LeftDown, x, y, 0, 0, 0);
            multiHoldAnchor_ = platform::EventLocation::fromPoint(x, y);
        } else if (type == 2) {
            post(MouseEventType::LeftDragged, x, y, 0, 0, 0);
        } else {
            post(MouseEventType::LeftUp, x, y, 0, 0, 0);
            multiHoldAnchor_ = {};
            multiHoldCount_ = 0;
        }
    }
    multiEventBusy_ = false;
}

void MouseEventInjector::postFingerEvents(const TouchFrame& frame)
{
    if (frame.kind != TouchFrame::Kind::Fingers)
        return;
    for (int k = 0; k < frame.fingerCount; ++k) {
        const FingerEvent& e = frame.fingers[static_cast<std::size_t>(k)];
        // The phase is passed as a plain number, so FingerPhase must keep the values tested there:
        // 1 for press, 2 for drag.
        mulitiMouseType(e.point.x, e.point.y, e.identifier, static_cast<int>(e.phase), e.count);
    }
}

} // namespace tessivane
