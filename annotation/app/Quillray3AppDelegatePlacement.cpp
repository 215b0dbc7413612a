// Quillray3AppDelegate: tool-bar and panel placement, showing and hiding, region notifications.
//
// Placement is computed in screen coordinates with the origin at the bottom left of the main
// screen and y up (PanelPlacement.h); the one conversion to Qt's window coordinates is
// ScreenCoordinates, made anew from the current main screen for every placement.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/ScreenFollower.h"

#include "annotation/app/CellMatrix.h"
#include "annotation/app/PanelPlacement.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQCanvasEditor.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DistributedNotificationCenter.h"
#include "platform/foundation/Log.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>

namespace quillray {

namespace {

using platform::Point;
using platform::Rect;

// The frames of one placement pass, read when it starts.
class Placement {
public:
    explicit Placement(const Quillray3AppDelegate& d)
    {
        const auto frames = d.screenFrames();
        hasScreen_ = !frames.empty();
        coords_ = platform::ScreenCoordinates(hasScreen_ ? frames.front() : QRect());
        // A screen that went away (unplugged while it held the overlay) leaves the bars on
        // the main screen rather than off every screen.
        const auto screen = d.screenFrame(d.currentScreenIndex);
        if (screen)
            screen_ = coords_.fromQt(*screen);
        else if (hasScreen_)
            screen_ = coords_.fromQt(frames.front());
    }

    bool hasScreen() const { return hasScreen_; }
    // S: the screen holding the overlay, else the main screen.
    const Rect& screen() const { return screen_; }

    // A window's frame; a missing window has the zero frame. A tool-bar window not made yet
    // has the frame it will be made with.
    Rect frame(const QWidget* window) const
    {
        return window ? coords_.fromQt(window->geometry()) : Rect{};
    }
    template <class T>
    Rect frame(const MainToolBarOutlet<T>& outlet) const
    {
        return outlet.file() ? coords_.fromQt(outlet.file()->frame(outlet.window())) : Rect{};
    }
    Rect colorPanelFrame() const { return coords_.fromQt(platform::ColorPanel::shared().frame()); }

    // A tool-bar window not made yet takes the place when it is made.
    template <class T>
    void moveWindow(const MainToolBarOutlet<T>& outlet, Point origin) const
    {
        if (!outlet.file())
            return;
        outlet.file()->setFrameOrigin(outlet.window(),
                                      coords_.topLeftForOrigin(origin, frame(outlet).size));
    }
    void moveColorPanel(Point origin) const
    {
        platform::ColorPanel::shared().setFrameOrigin(
            coords_.topLeftForOrigin(origin, colorPanelFrame().size));
    }

    // The settings panel of the horizontal bars only when asked for: its size is known only
    // once it is made.
    SubWindowFrames subWindows(const Quillray3AppDelegate& d, bool withTopSettings) const
    {
        SubWindowFrames f;
        f.settingPanel = frame(d.settingPanel);
        if (withTopSettings)
            f.settingTopPanel = frame(d.settingTopPanel);
        f.colorPanel = colorPanelFrame();
        f.widthPanel = frame(d.widthPanel);
        f.shapePanel = frame(d.shapePanel);
        return f;
    }

private:
    bool hasScreen_ = false;
    platform::ScreenCoordinates coords_;
    Rect screen_;
};

// The bar of the current mode in each orientation.
const MainToolBarOutlet<QWidget>& verticalBar(const Quillray3AppDelegate& d)
{
    return d.isWhiteBoardMode ? d.whiteBroadToolBar : d.mainToolBar;
}

const MainToolBarOutlet<QWidget>& horizontalBar(const Quillray3AppDelegate& d)
{
    return d.isWhiteBoardMode ? d.TopBroadToolBar : d.TopToolBar;
}

// A window never made was never shown: looking at it or ordering it out does not make it.
template <class T>
bool isShown(const MainToolBarOutlet<T>& outlet)
{
    const T* window = outlet.made();
    return window && window->isVisible();
}

template <class T>
void orderFront(const Quillray3AppDelegate& d, const MainToolBarOutlet<T>& outlet)
{
    if (T* window = outlet.get())
        d.windowStack().orderFront(*window);
}

template <class T>
void orderOut(const Quillray3AppDelegate& d, const MainToolBarOutlet<T>& outlet)
{
    if (T* window = outlet.made())
        d.windowStack().orderOut(*window);
}

void dockVertical(Quillray3AppDelegate& d, bool left)
{
    d.setSubwindowsMovable(true);
    const Placement p(d);
    if (p.hasScreen()) {
        for (const MainToolBarOutlet<QWidget>* bar : {&d.mainToolBar, &d.whiteBroadToolBar}) {
            if (!bar->file())
                continue;
            p.moveWindow(*bar, verticalBarOrigin(p.screen(), p.frame(*bar).size, left));
            if ((bar == &d.whiteBroadToolBar) == d.isWhiteBoardMode)
                orderFront(d, *bar);
        }
        if (left)
            d.moveSubWindowsToLeft();
        else
            d.moveSubWindowsToRight();
    }
    d.setSubwindowsMovable(false);
}

void placeSubWindows(const Quillray3AppDelegate& d, const Placement& p, const SubWindowFrames& f)
{
    p.moveWindow(d.settingPanel, f.settingPanel.origin);
    p.moveColorPanel(f.colorPanel.origin);
    p.moveWindow(d.widthPanel, f.widthPanel.origin);
    p.moveWindow(d.shapePanel, f.shapePanel.origin);
}

void postRegion(const Quillray3AppDelegate& d, const char* name)
{
    d.distributedNotificationCenter().post(name);
}

} // namespace

// ---- Docking -------------------------------------------------------------------------------

void Quillray3AppDelegate::movePanelToRight()
{
    dockVertical(*this, false);
}

void Quillray3AppDelegate::movePanelToLeft()
{
    dockVertical(*this, true);
}

void Quillray3AppDelegate::movePanelToButtom()
{
    setSubwindowsMovable(true);
    const Placement p(*this);
    if (p.hasScreen()) {
        for (const MainToolBarOutlet<QWidget>* bar : {&TopToolBar, &TopBroadToolBar}) {
            if (!bar->file())
                continue;
            p.moveWindow(*bar, horizontalBarOrigin(p.screen(), p.frame(*bar).size));
            if ((bar == &TopBroadToolBar) == isWhiteBoardMode)
                orderFront(*this, *bar);
        }
        moveSubWindowsToButtom();
    }
    setSubwindowsMovable(false);
}

void Quillray3AppDelegate::movePanelToTop() {}

void Quillray3AppDelegate::moveSubWindowsToTop() {}

void Quillray3AppDelegate::moveSubWindowsToRight()
{
    const Placement p(*this);
    platform::ColorPanel::shared().setRestorable(false);
    placeSubWindows(*this, p, subWindowsRight(p.frame(verticalBar(*this)), p.subWindows(*this, false)));
}

void Quillray3AppDelegate::moveSubWindowsToLeft()
{
    const Placement p(*this);
    placeSubWindows(*this, p, subWindowsLeft(p.frame(verticalBar(*this)), p.subWindows(*this, false)));
}

void Quillray3AppDelegate::moveSubWindowsToButtom()
{
    const Placement p(*this);
    platform::ColorPanel::shared().setRestorable(false);
    const SubWindowFrames f =
        subWindowsButtom(p.frame(horizontalBar(*this)), p.subWindows(*this, true));
    p.moveWindow(settingTopPanel, f.settingTopPanel.origin);
    p.moveWindow(widthPanel, f.widthPanel.origin);
    p.moveColorPanel(f.colorPanel.origin);
    p.moveWindow(shapePanel, f.shapePanel.origin);
}

void Quillray3AppDelegate::setSubwindowsMovable(bool movable)
{
    for (const MainToolBarOutlet<UWPanel>* panel : {&shapePanel, &settingPanel, &settingTopPanel, &widthPanel})
        if (MainToolBar* file = panel->file())
            file->setIsMovable(panel->window(), movable);
}

void Quillray3AppDelegate::resetColorPanelPosition()
{
    const Placement p(*this);
    Rect panel = p.colorPanelFrame();
    panel.origin = colorPanelOrigin(p.subWindows(*this, isRLTBpanelMode), p.screen(), p.frame(verticalBar(*this)),
                                    p.frame(horizontalBar(*this)), isRLTBpanelMode);
    // Beside a bar near a screen edge the rule's place may lie partly off the screen.
    p.moveColorPanel(keptOnScreen(panel, p.screen()));
}

// ---- Showing and hiding --------------------------------------------------------------------

void Quillray3AppDelegate::showSubwindows(bool show)
{
    platform::ColorPanel& colorPanel = platform::ColorPanel::shared();
    if (show) {
        orderFront(*this, shapePanel);
        colorPanel.orderFront();
        orderFront(*this, widthPanel);
    } else {
        orderOut(*this, shapePanel);
        colorPanel.orderOut();
        orderOut(*this, widthPanel);
    }
}

void Quillray3AppDelegate::toolsOutOrFront(bool remember)
{
    if (isRLTBpanelMode) {
        orderOut(*this, mainToolBar);
        orderOut(*this, whiteBroadToolBar);
    } else {
        orderOut(*this, TopToolBar);
        orderOut(*this, TopBroadToolBar);
    }
    platform::ColorPanel& colorPanel = platform::ColorPanel::shared();
    if (remember) {
        isShapePanelFront = isShown(shapePanel);
        orderOut(*this, shapePanel);
        isWidthPanelFront = isShown(widthPanel);
        orderOut(*this, widthPanel);
        isColorPanelFront = colorPanel.isVisible();
        colorPanel.orderOut();
        isSettingPanelFront = isShown(settingPanel);
    } else {
        orderOut(*this, shapePanel);
        orderOut(*this, widthPanel);
        resetColorPanelPosition();
        colorPanel.orderOut();
    }
    orderOut(*this, isRLTBpanelMode ? settingPanel : settingTopPanel);
}

void Quillray3AppDelegate::orderFrontColorAndWidthPanel(QObject*)
{
    clearCursor();
    if (canvasEditor)
        canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    orderFront(*this, widthPanel);
    resetColorPanelPosition();
    orderFrontColorPanel();
}

void Quillray3AppDelegate::shapeCellClick(QObject*)
{
    clearCursor();
    showSubwindows(false);
    orderFront(*this, shapePanel);
    // The shape button has just chosen the shape tool: its crosshair shows over the overlay
    // from now on, not only from the first press (the panel keeps its own arrow).
    refreshCursor();
}

void Quillray3AppDelegate::shapeCellSelectionClick(QObject*)
{
    clearCursor();
    refreshCursor();
    QPointer<QWidget> panel = shapePanel.made();
    QTimer::singleShot(200, this, [this, panel] {
        if (panel)
            windowStack().orderOut(*panel);
    });
}

void Quillray3AppDelegate::setting(QObject*)
{
    clearCursor();
    if (canvasEditor)
        canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    // The settings panel of the bars in use toggles.
    const MainToolBarOutlet<UWPanel>& panel = isRLTBpanelMode ? settingTopPanel : settingPanel;
    if (isShown(panel))
        orderOut(*this, panel);
    else
        orderFront(*this, panel);
}

void Quillray3AppDelegate::transform(QObject*)
{
    if (!widthPanel)
        return;
    // Rolls the panel down from its top edge. A frameless panel's content is the whole frame;
    // a window keeps at least one pixel.
    // The panel's fixed size is lifted while it rolls.
    QPointer<UWPanel> panel = widthPanel.get();
    const QRect full = panel->geometry();
    const QSize minimum = panel->minimumSize();
    panel->setMinimumSize(0, 0);
    panel->setGeometry(QRect(full.topLeft(), QSize(full.width(), 1)));
    if (!panel->isVisible())
        windowStack().orderFront(*panel);
    auto* animation = new QPropertyAnimation(panel, "geometry", panel);
    animation->setDuration(200);
    animation->setStartValue(panel->geometry());
    animation->setEndValue(full);
    QObject::connect(animation, &QAbstractAnimation::finished, panel, [panel, minimum, full] {
        if (!panel)
            return;
        panel->setMinimumSize(minimum);
        panel->setGeometry(full);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- Region notifications ------------------------------------------------------------------

void Quillray3AppDelegate::QuillrayVQ3Notification(const platform::Notification& n)
{
    if (!acceptRegionNotification(lastRegionNotificationDate, clock().now(),
                                  shouldGenerateFunctionEvent))
        return;

    const Region region = regionForName(n.name);
    if (region == Region::Buttom || region == Region::Left || region == Region::Right) {
        orderOut(*this, settingPanel);
        orderOut(*this, settingTopPanel);
    }
    switch (region) {
    case Region::Buttom: {
        isRLTBpanelMode = true;
        isRorLpanelMode = false;
        const MainToolBarOutlet<QWidget>& g = isWhiteBoardMode ? whiteBroadToolBar : TopBroadToolBar;
        const Placement p(*this);
        if (horizontalBarAboveBottom(p.frame(g), p.screen())) {
            toolsOutOrFront(false);
            movePanelToButtom();
        } else {
            movePanelToButtom();
            orderOut(*this, mainToolBar);
            orderOut(*this, whiteBroadToolBar);
        }
        break;
    }
    case Region::Left:
    case Region::Right: {
        const bool left = region == Region::Left;
        isRLTBpanelMode = false;
        isRorLpanelMode = left;
        const Placement p(*this);
        const Rect g = p.frame(verticalBar(*this));
        const bool sameSide = left ? verticalBarAtLeftEdge(g, p.screen())
                                   : verticalBarAwayFromLeftEdge(g, p.screen());
        if (sameSide)
            toolsOutOrFront(false);
        if (left)
            movePanelToLeft();
        else
            movePanelToRight();
        if (!sameSide) {
            orderOut(*this, TopToolBar);
            orderOut(*this, TopBroadToolBar);
        }
        break;
    }
    case Region::Top:
    case Region::Other:
        break;
    }
    orderOut(*this, isRLTBpanelMode ? settingPanel : settingTopPanel);
    // The width button of the bar now in use may not have seen the last width change.
    refreshColorButton();
}

void Quillray3AppDelegate::screenParametersDidChange(const platform::Notification&)
{
    platform::log::info("Screen Parameter did change");
    toolsOutOrFront(true);
    postRegion(*this, regionRightNotification);
    // The follower starts over: its next pass puts the overlay on the screen under the mouse
    // as the screens now are (a screen that changed size keeps its page), not spread over the
    // screens as they were.
    if (ScreenFollower* follower = screenFollower())
        follower->start();
}

void Quillray3AppDelegate::ToolBarSide(QObject*)
{
    postRegion(*this, isRorLpanelMode ? regionRightNotification : regionLeftNotification);
}

void Quillray3AppDelegate::ToolBarTopSide(QObject*)
{
    if (isRLTBpanelMode) {
        postRegion(*this, isRorLpanelMode ? regionLeftNotification : regionRightNotification);
        return;
    }
    if (currentScreenIndex == 1)
        mainScreen_SW(nullptr);
    else
        extendedScreen_SW(nullptr);
    orderOut(*this, settingPanel);
}

void Quillray3AppDelegate::simulateTop(QObject*)
{
    postRegion(*this, regionTopNotification);
}

void Quillray3AppDelegate::simulateButtom(QObject*)
{
    postRegion(*this, regionButtomNotification);
}

void Quillray3AppDelegate::simulateLeft(QObject*)
{
    postRegion(*this, regionLeftNotification);
}

void Quillray3AppDelegate::simulateRight(QObject*)
{
    postRegion(*this, regionRightNotification);
}

void Quillray3AppDelegate::setShouldGenerateFunctionEvent(bool generate)
{
    shouldGenerateFunctionEvent = generate;
}

QPointF Quillray3AppDelegate::leftButtomPointOfShapeToolCell() const
{
    if (!toolMatrix)
        return {};
    const QRect frame = toolMatrix->geometry();
    const QPoint point(frame.x(), frame.y() + toolMatrix->cellSize().height());
    return QPointF(toolMatrix->mapTo(toolMatrix->window(), point));
}

} // namespace quillray
