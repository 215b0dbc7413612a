// Quillray3AppDelegate: the screen switches, each screen's page, the screen follower and the
// overlay's state on the screen it covers.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ScreenFollower.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocument.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"

#include <QScreen>

#include <string>

namespace quillray {

// ---- Screens -----------------------------------------------------------------------------

void Quillray3AppDelegate::mainScreen_SW(QObject*)
{
    switchToScreen(0);
}

void Quillray3AppDelegate::extendedScreen_SW(QObject*)
{
    switchToScreen(1);
}

void Quillray3AppDelegate::switchToScreen(int index)
{
    const auto frame = screenFrame(index);
    if (!frame) {
        platform::log::warning("Quillray3: no screen " + std::to_string(index) +
                               " to move the overlay to");
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    if (screenPages_.size() <= slot)
        screenPages_.resize(slot + 1);
    const platform::Size size{static_cast<float>(frame->width()), static_cast<float>(frame->height())};
    std::shared_ptr<ZQCanvas> page = screenPages_[slot].lock();
    if (page && page->size() != size) {
        // The screen changed size (monitors set up anew, a projector's mode): it is the same
        // screen, and its page goes with it, what was drawn staying where it was. That is no
        // step the user could undo.
        platform::UndoRegistrationPause pause(document->undoManager());
        page->setSize(size);
    }
    // Already there: the overlay and its page stay as they are.
    if (index == currentScreenIndex && page && canvasEditor->canvas() == page.get() && window->frame() == *frame)
        return;
    currentScreenIndex = index;
    // Bars never made were never shown.
    if (QWidget* bar = TopBroadToolBar.made())
        windowStack().orderOut(*bar);
    if (QWidget* bar = TopToolBar.made())
        windowStack().orderOut(*bar);
    movePanelToRight();
    window->setOpaque(false);
    window->setBackgroundColor(platform::Color::clear());
    window->setLevel(platform::WindowLevel::ScreenSaver);
    window->setHasShadow(false);
    window->setFrame(*frame);
    canvasEditor->move(0, 0);
    canvasEditor->setFrameSize(size);
    if (page) {
        if (canvasEditor->canvas() != page.get())
            showPage(page);
    } else {
        CanvasFrame();
        if (!document->canvases().empty())
            screenPages_[slot] = document->canvases().back();
    }
    if (awakeCount == 0)
        userDefaults().set(SelectedToolKey, platform::PropertyList(std::int64_t{mouseToolID}));
}

void Quillray3AppDelegate::CanvasFrame()
{
    const platform::Size size{static_cast<float>(canvasEditor->width()),
                              static_cast<float>(canvasEditor->height())};
    auto page = ZQCanvas::create(size);
    {
        // A new page is not a step the user could undo: Undo would take away the page shown.
        platform::UndoRegistrationPause pause(document->undoManager());
        document->addCanvas(page);
    }
    showPage(page);
}

void Quillray3AppDelegate::showPage(const std::shared_ptr<ZQCanvas>& page)
{
    // What was recorded on the pages now hidden must not be undone unseen.
    if (platform::UndoManager* manager = document->undoManager())
        manager->removeAllActions();
    canvasEditor->setCanvas(page);
    canvasEditor->setDrawsCanvasBackground(false);
}

bool Quillray3AppDelegate::isTrackingGesture() const
{
    if (canvasEditor && canvasEditor->isTrackingGesture())
        return true;
    const ZQMouseEventSource* source = ZQMouseEventSource::existingSharedSource();
    return source && source->isTrackingGesture();
}

void Quillray3AppDelegate::FindMouse()
{
    if (!screenFollower_) {
        screenFollower_ = std::make_unique<ScreenFollower>(
            [this](int index) {
                platform::runGuarded("screen follower", [&] {
                    if (index == 0)
                        mainScreen_SW(nullptr);
                    else
                        extendedScreen_SW(nullptr);
                });
            },
            [this] { return isTrackingGesture(); });
    }
    screenFollower_->start();
}

void Quillray3AppDelegate::SetDockScreenInApp(QObject*)
{
    FindMouse();
}

void Quillray3AppDelegate::appActiceStart()
{
    QWidget* bar = isWhiteBoardMode ? whiteBroadToolBar.get() : mainToolBar.get();
    if (bar)
        windowStack().orderOut(*bar);
    window->orderOut();
    if (bar)
        windowStack().orderFront(*bar);
    orderOverlayFront();
}

void Quillray3AppDelegate::updateWindowStatus()
{
    window->setIgnoresMouseEvents(currentTool() == mouseToolID && !isWhiteBoardMode);
    if (withoutCompositor_ && awakeCount != 0)
        orderOverlayFront();
    processLaunchAtStartUp();
}

std::optional<QRect> Quillray3AppDelegate::firstScreen() const
{
    return screenFrame(0);
}

std::optional<QRect> Quillray3AppDelegate::screenWithReservedArea() const
{
    const auto screens = platform::orderedScreens();
    if (screens.empty())
        return std::nullopt;
    if (screens.size() == 1)
        return screens.front()->geometry();
    for (std::size_t i = 1; i < screens.size(); ++i)
        if (screens[i]->geometry() != screens[i]->availableGeometry())
            return screens[i]->geometry();
    return screens.front()->geometry();
}

} // namespace quillray
