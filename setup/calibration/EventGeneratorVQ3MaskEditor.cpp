// The touch-area editor's opening, refresh and release. The controller's open hook makes the
// host over its touch-area image (calib::maskEditorWindows().maskEditorPanel); the editor
// view goes into it here.
#include "setup/device/EventGeneratorVQ3.h"

#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Sleeper.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>

namespace tessivane {

void EventGeneratorVQ3::TouchMake()
{
    if (link::editionInteger("MaskLineShow") == 0)
        calib::maskOutlineVisible = 1;
    MaskPoint();
    const calib::TouchAreaTables t = calib::touchAreaSnapshot();
    auto& windows = calib::maskEditorWindows();
    QWidget* host = windows.maskEditorPanel;
    if (!host)
        return;
    host->resize(static_cast<int>(std::lround(t.maskEditorWidth)), static_cast<int>(std::lround(t.maskEditorHeight)));
    delete windows.touchAreaEditorView.data();
    auto* view = new MenuMaskView(host, this);
    view->setGeometry(host->rect());
    windows.touchAreaEditorView = view;
    host->show();
    host->raise();
    view->show();
    view->setFocus(Qt::OtherFocusReason);
    if (QWidget* window = host->window()) {
        window->activateWindow();
    }
    platform::sleepFor(std::chrono::microseconds(100));

    QPointer<MenuMaskView> target = view;
    // The points thread asks for the redraws, on every empty pass; one waits on the main
    // thread at a time (the ones asked for meanwhile are the same redraw), so that a fast loop
    // cannot fill the main thread's queue. One that comes while the program ends, when there
    // is no main thread to run it any more, is dropped.
    auto pending = std::make_shared<std::atomic<bool>>(false);
    setTouchAreaEditorView([target, pending] {
        if (!QCoreApplication::instance() || pending->exchange(true))
            return;
        try {
            platform::postToMainThread([target, pending] {
                pending->store(false);
                if (target)
                    target->update();
            });
        } catch (const platform::ProgrammingError& e) {
            pending->store(false);
            platform::log::debug(std::string("touch-area redraw dropped: ") + e.what());
        }
    });
    link::points.pointsThreadMode = link::PointsMode::TouchAreaView;
}

void EventGeneratorVQ3::Touch1Make(int n)
{
    calib::selectedMaskPoint = n;
    if (link::points.pointsThreadMode.load() == link::PointsMode::TouchAreaView)
        if (auto* view = calib::maskEditorWindows().touchAreaEditorView.data())
            view->update();
}

void EventGeneratorVQ3::TouchAdjwindowrelease()
{
    auto release = [] {
        if (QWidget* host = calib::maskEditorWindows().maskEditorPanel)
            host->hide();
    };
    if (platform::isMainThread())
        release();
    else
        platform::postToMainThread(release);
    calib::maskOutlineVisible = 0;
    link::points.pointsThreadMode = link::PointsMode::Touches;
    setTouchAreaEditorView({});
}

} // namespace tessivane
