// Quillray3AppDelegate: the services, the object's life, the edit keys, the notifications
// watched, the tool-bar actions and the answers to the canvas editor.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/EditKeyBindings.h"
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ScreenFollower.h"
#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/editor/ZQPathEraserTool.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQDocument.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/KeyboardViewer.h"
#include "platform/desktop/LoginItems.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/StatusBar.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DistributedNotificationCenter.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/RunLoopObserver.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace quillray {

namespace {

using platform::Services;

// These spellings have to match the region constants in PanelPlacement.h, because regionForName()
// compares whole names and turns one it does not know into Region::Other.
constexpr const char* regionNotificationNames[] = {
    "QuillrayVQ3RegionLeft",
    "QuillrayVQ3RegionRight",
    "QuillrayVQ3RegionTop",
    "QuillrayVQ3RegionButtom",
};
constexpr const char* screenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification";

// Gives the tool the shared mouse event source each time it is handed out, then returns it as the
// base type the editor works with. The same tool object is reused from one event to the next, so
// state it holds lasts between calls.
template <class Tool>
std::shared_ptr<ZQCanvasEditorTool> withMouseSource(const std::shared_ptr<Tool>& tool)
{
    tool->setEventSource(ZQMouseEventSource::sharedZQMouseEventSource());
    return tool;
}

} // namespace

// ---- Services ------------------------------------------------------------------------------

platform::UserDefaults& Quillray3AppDelegate::userDefaults() const
{
    // The getters in this section keep no reference of their own; each call looks the service up
    // again. Only the window stack comes from its own shared() instead of from Services.
    return Services::get<platform::UserDefaults>();
}
platform::NotificationCenter& Quillray3AppDelegate::notificationCenter() const
{
    return Services::get<platform::NotificationCenter>();
}
platform::DistributedNotificationCenter& Quillray3AppDelegate::distributedNotificationCenter() const
{
    return Services::get<platform::DistributedNotificationCenter>();
}
platform::DesktopWindows& Quillray3AppDelegate::desktopWindows() const
{
    return Services::get<platform::DesktopWindows>();
}
platform::DesktopGeometry& Quillray3AppDelegate::desktopGeometry() const
{
    return Services::get<platform::DesktopGeometry>();
}
platform::WindowStack& Quillray3AppDelegate::windowStack() const
{
    return platform::WindowStack::shared();
}
platform::StatusBar& Quillray3AppDelegate::statusBar() const
{
    return Services::get<platform::StatusBar>();
}
platform::Clock& Quillray3AppDelegate::clock() const
{
    return Services::get<platform::Clock>();
}
platform::MainThread& Quillray3AppDelegate::mainThread() const
{
    return Services::get<platform::MainThread>();
}
platform::Bundle& Quillray3AppDelegate::bundle() const
{
    return Services::get<platform::Bundle>();
}
platform::LoginItems& Quillray3AppDelegate::loginItems() const
{
    return Services::get<platform::LoginItems>();
}
platform::KeyboardViewer& Quillray3AppDelegate::keyboardViewer() const
{
    return Services::get<platform::KeyboardViewer>();
}
platform::ScreenCapture& Quillray3AppDelegate::screenCapture() const
{
    return Services::get<platform::ScreenCapture>();
}
platform::EventPoster& Quillray3AppDelegate::eventPoster() const
{
    return Services::get<platform::EventPoster>();
}
platform::GlobalShortcuts& Quillray3AppDelegate::globalShortcuts() const
{
    return Services::get<platform::GlobalShortcuts>();
}

std::vector<QRect> Quillray3AppDelegate::screenFrames() const
{
    return desktopGeometry().screenFrames();
}

std::optional<QRect> Quillray3AppDelegate::screenFrame(int index) const
{
    // The frames are fetched anew, so the index is judged against the present set of screens. With
    // two screens, 0 and 1 give a frame, while -1 and 2 give nullopt. Testing for a negative index
    // first keeps it from being cast to a huge unsigned number.
    const auto frames = screenFrames();
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size())
        return std::nullopt;
    return frames[static_cast<std::size_t>(index)];
}

// ---- Life --------------------------------------------------------------------------------

Quillray3AppDelegate::Quillray3AppDelegate()
{
    undoManager_ = std::make_shared<platform::UndoManager>();
    // The callback holds the undo manager weakly, so the observer does not keep it alive, and a
    // call that comes after the manager is gone does nothing.
    undoGrouping_ = std::make_unique<platform::RunLoopObserver>(
        [undo = std::weak_ptr<platform::UndoManager>(undoManager_)] {
            if (auto manager = undo.lock())
                manager->runLoopWillBlock();
        });
    document = ZQDocument::create();
    selectionTool = std::make_shared<ZQSelectionTool>();
    freehandTool = std::make_shared<ZQFreehandCreationTool>();
    // The creation tools keep a way back to this object and, being shared, may outlive it. Every
    // setDelegate(this) here therefore needs its setDelegate(nullptr) in the destructor.
    freehandTool->setDelegate(this);
    graphicCreationTool = std::make_shared<ZQGraphicCreationTool>();
    graphicCreationTool->setDelegate(this);
    eraserTool = std::make_shared<ZQPathEraserTool>();
    shouldGenerateFunctionEvent = true;
    eraserTool->setSize(25.0f);
    lineCreationTool = std::make_shared<ZQLineCreationTool>();
    lineCreationTool->setDelegate(this);
    circleCreationTool = std::make_shared<ZQCircleCreationTool>();
    circleCreationTool->setDelegate(this);
    isoscelesCreationTool = std::make_shared<ZQIsoscelesCreationTool>();
    isoscelesCreationTool->setDelegate(this);
    rightTriangleCreationTool = std::make_shared<ZQRightTriangleCreationTool>();
    rightTriangleCreationTool->setDelegate(this);

    // The overlay and its editor, as the program's main window holds them.
    overlay_ = std::make_unique<OverlayWindow>();
    window = overlay_.get();
    // The window is the editor's Qt parent and deletes it, so canvasEditor is a plain pointer that
    // must not be deleted here. Both it and window are valid only as long as overlay_ lives.
    canvasEditor = new ZQCanvasEditor(window);
    canvasEditor->move(0, 0);
    // Input can change in two ways: through the overlay (pointer, visibility, click-through) or
    // through a text edit starting or ending in the editor. Both lead to updateEditKeys(), which
    // works out the whole state afresh, so the order in which they arrive does not matter. The
    // editor's change is taken only once it has happened, when editingGraphic() gives the new
    // answer.
    overlay_->setInputStateObserver([this] { updateEditKeys(); });
    textEditObserver_ = canvasEditor->keyValueAnnouncer().addObserver(
        ZQCanvasEditor::EditingGraphicKey, [this](std::string_view, KeyValueAnnouncer::Phase phase) {
            if (phase == KeyValueAnnouncer::Phase::DidChange)
                updateEditKeys();
        });

    setupUserDefaults();
    // Published last, so that code reaching the delegate through shared() finds the tools, the
    // window and the editor in place.
    ZQApplicationDelegate::setShared(this);
}

Quillray3AppDelegate::~Quillray3AppDelegate()
{
    startUpSaves_.reset();
    // Cleared only if it still points here, so that another delegate registered in the meantime
    // stays registered.
    if (ZQApplicationDelegate::shared() == this)
        ZQApplicationDelegate::setShared(nullptr);
    // The callback captures this. Without clearing it first, the hide and leave events sent while
    // the overlay is torn down would call updateEditKeys() on a partly destroyed object.
    overlay_->setInputStateObserver({});
    textEditObserver_.reset();
    // The shortcuts are touched only after a launch, the same condition under which
    // updateEditKeys() switches them.
    if (launched_) {
        globalShortcuts().setEnabled(false);
        globalShortcuts().setChords({}, {});
    }
    // From here on no screen change can reach the handler while its members are being released.
    // Connections of screens that have since been removed are already gone, and disconnecting
    // those again does nothing.
    for (auto& connection : screenConnections_)
        QObject::disconnect(connection);
    screenConnections_.clear();
    regionObservers_.clear();
    screenFollower_.reset();
    if (canvasEditor)
        canvasEditor->setDelegate(nullptr);
    // An outlet holds a plain pointer to the tool-bar file and uses it on every get(), so the
    // outlets are let go before the file is destroyed.
    connectOutlets(nullptr);
    toolBarFile_.reset();
    // The status item gives up the menu before the menu is destroyed, so it is not left pointing
    // at a dead one.
    if (statusItem)
        statusItem->setMenu(nullptr);
    statusMenu_.reset();
    statusItem.reset();
    // Deleting a null pointer does nothing, so no test is needed for a window that does not exist.
    delete aboutPanel_.data();
    delete compositorWarning_.data();
    // Both pointers are cleared before overlay_ destroys the window and its child, so code reached
    // during that destruction finds null, which updateEditKeys() and runEditKeyCommand() both test
    // for.
    canvasEditor = nullptr;
    window = nullptr;
    overlay_.reset();
    freehandTool->setDelegate(nullptr);
    graphicCreationTool->setDelegate(nullptr);
    lineCreationTool->setDelegate(nullptr);
    circleCreationTool->setDelegate(nullptr);
    isoscelesCreationTool->setDelegate(nullptr);
    rightTriangleCreationTool->setDelegate(nullptr);
}

// ---- Edit keys ---------------------------------------------------------------------------

void Quillray3AppDelegate::updateEditKeys()
{
    // The observers set in the constructor can call this before the launch is complete; the
    // shortcuts are then left as they are.
    if (!launched_)
        return;
    // The overlay never has the keyboard focus, so its edit keys come as global shortcuts, which
    // would otherwise be taken from the program beneath. They are therefore on only while the
    // pointer is over a visible overlay that accepts the mouse. When the pointer leaves, the Leave
    // event brings control here, underMouse() is false and the keys go back to the other programs.
    const bool takesInput = window && window->isVisible() && !window->ignoresMouseEvents() && window->underMouse();
    // While a text graphic is being edited the shortcuts are off as well, so that keys such as
    // copy and delete are left to the text and do not act on whole graphics.
    const bool textEditing = canvasEditor && canvasEditor->editingGraphic();
    globalShortcuts().setEnabled(takesInput && !textEditing);
}

void Quillray3AppDelegate::runEditKeyCommand(EditKeyCommand command)
{
    if (!canvasEditor)
        return;
    // The command is tried again every 50 ms until no gesture is tracked. If a stroke ends 120 ms
    // after the key, the tries at 50 and 100 ms wait once more and the one at 150 ms runs. Passing
    // this as the timer's context drops a waiting try when the delegate is destroyed.
    if (isTrackingGesture()) {
        // Not in the middle of a stroke: the key waits for the gesture's end.
        QTimer::singleShot(50, this, [this, command] {
            platform::runGuarded("edit key", [&] { runEditKeyCommand(command); });
        });
        return;
    }
    switch (command) {
    case EditKeyCommand::Undo:
        // Takes the same path as the tool bar's undo button; the sender is null because no button
        // is involved, so undoClicked() has to accept that.
        undoClicked(nullptr);
        break;
    case EditKeyCommand::Redo: {
        // This object lives until the closing brace and so spans both the unselecting and the
        // redo. The selection is dropped even when there is nothing to redo.
        const ZQCanvasEditor::SelectionChanges changes(*canvasEditor);
        canvasEditor->unselectAllGraphics();
        if (platform::UndoManager* manager = undoManager(); manager && manager->canRedo())
            manager->redo();
        break;
    }
    case EditKeyCommand::Delete:
        // Deletion goes through the editor's key handling, unlike the clipboard commands below, so
        // it does what the editor does for that key.
        canvasEditor->keyDown(127);
        break;
    case EditKeyCommand::Copy:
        canvasEditor->runClipboardCommand(ZQUserInterfaceAction::Copy);
        break;
    case EditKeyCommand::Cut:
        canvasEditor->runClipboardCommand(ZQUserInterfaceAction::Cut);
        break;
    case EditKeyCommand::Paste:
        canvasEditor->runClipboardCommand(ZQUserInterfaceAction::Paste);
        break;
    case EditKeyCommand::Duplicate:
        canvasEditor->runClipboardCommand(ZQUserInterfaceAction::Duplicate);
        break;
    }
}

void Quillray3AppDelegate::observeRegionNotifications()
{
    // Emptying the list first lets a second call replace the observers instead of adding to them,
    // which would deliver each notification twice.
    regionObservers_.clear();
    for (const char* name : regionNotificationNames) {
        regionObservers_.push_back(distributedNotificationCenter().addObserver(
            name, std::nullopt, [this](const platform::DistributedNotification& d) {
                platform::runGuarded(d.name, [&] {
                    platform::Notification n;
                    // Only the name is carried over into the local notification; whatever else
                    // came with the distributed one does not reach the handler.
                    n.name = d.name;
                    QuillrayVQ3Notification(n);
                });
            }));
    }
}

void Quillray3AppDelegate::observeScreenChanges()
{
    // The cast gives null when there is no application object or it is not a GUI one; there are
    // then no screens to watch and nothing is connected.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The two lambdas are locals, but the connections outlive this call, so they are captured by
    // value wherever they are handed on. All screen events end in this one handler call.
    const auto changed = [this] {
        platform::runGuarded("screen parameters", [&] {
            platform::Notification n;
            n.name = screenParametersNotification;
            screenParametersDidChange(n);
        });
    };
    const auto watchScreen = [this, changed](QScreen* screen) {
        screenConnections_.push_back(connect(screen, &QScreen::geometryChanged, this, changed));
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    // A screen added later gets its own geometry watch before the change is reported, so resizing
    // it afterwards is noticed just as for the screens present at the start.
    screenConnections_.push_back(connect(app, &QGuiApplication::screenAdded, this,
                                         [changed, watchScreen](QScreen* screen) {
                                             watchScreen(screen);
                                             changed();
                                         }));
    screenConnections_.push_back(
        connect(app, &QGuiApplication::screenRemoved, this, [changed](QScreen*) { changed(); }));
}

// ---- Tool-bar actions --------------------------------------------------------------------

void Quillray3AppDelegate::performToolBarAction(MainToolBarAction action, QObject* sender)
{
    // The action's selector, such as "enterWhiteBoard:", labels the guarded call. The switch has
    // no default, so compilers can warn about an enumerator without a case; at run time such an
    // action would do nothing. The sender is passed on unchanged to the handler.
    platform::runGuarded(mainToolBarActionName(action), [&] {
        switch (action) {
        case MainToolBarAction::mainScreen_SW: mainScreen_SW(sender); break;
        case MainToolBarAction::extendedScreen_SW: extendedScreen_SW(sender); break;
        case MainToolBarAction::SetDockScreenInApp: SetDockScreenInApp(sender); break;
        case MainToolBarAction::colorWellClick: colorWellClick(sender); break;
        case MainToolBarAction::setToDefault: setToDefault(sender); break;
        case MainToolBarAction::orderFrontColorAndWidthPanel: orderFrontColorAndWidthPanel(sender); break;
        case MainToolBarAction::shapeCellClick: shapeCellClick(sender); break;
        case MainToolBarAction::shapeCellSelectionClick: shapeCellSelectionClick(sender); break;
        case MainToolBarAction::setting: setting(sender); break;
        case MainToolBarAction::transform: transform(sender); break;
        case MainToolBarAction::ToolBarSide: ToolBarSide(sender); break;
        case MainToolBarAction::ToolBarTopSide: ToolBarTopSide(sender); break;
        case MainToolBarAction::simulateTop: simulateTop(sender); break;
        case MainToolBarAction::simulateButtom: simulateButtom(sender); break;
        case MainToolBarAction::simulateLeft: simulateLeft(sender); break;
        case MainToolBarAction::simulateRight: simulateRight(sender); break;
        case MainToolBarAction::saveCurrentCanvasToPic: saveCurrentCanvasToPic(sender); break;
        case MainToolBarAction::printJob: printJob(sender); break;
        case MainToolBarAction::enterWhiteBoard: enterWhiteBoard(sender); break;
        case MainToolBarAction::insertBackgroundImage: insertBackgroundImage(sender); break;
        case MainToolBarAction::clearBackground: clearBackground(sender); break;
        case MainToolBarAction::keybarodViewerButtonClick: keybarodViewerButtonClick(sender); break;
        case MainToolBarAction::closeKeyboardWarningWindow: closeKeyboardWarningWindow(sender); break;
        case MainToolBarAction::pageUp: pageUp(sender); break;
        case MainToolBarAction::pageDown: pageDown(sender); break;
        case MainToolBarAction::undoClicked: undoClicked(sender); break;
        case MainToolBarAction::clearAll: clearAll(sender); break;
        case MainToolBarAction::enableSelect: enableSelect(sender); break;
        case MainToolBarAction::exit: exit(sender); break;
        }
    });
}

// ---- Editor delegate ---------------------------------------------------------------------

bool Quillray3AppDelegate::answers(ZQCanvasEditorDelegate::Operation op) const
{
    using Op = ZQCanvasEditorDelegate::Operation;
    // This list has to be kept in step with the methods below: an operation without a case is
    // reported as unanswered, even if a method for it is written.
    switch (op) {
    case Op::ShouldDrawFocusRingOnGraphic:
    case Op::GraphicToolForEvent:
    case Op::GraphicHandlesForGraphic:
    case Op::SelectionWillChange:
    case Op::SelectionDidChange:
        return true;
    default:
        return false;
    }
}

bool Quillray3AppDelegate::canvasEditorShouldDrawFocusRingOnGraphic(ZQCanvasEditor&, ZQGraphic*)
{
    return true;
}

std::vector<std::shared_ptr<ZQGraphicHandle>>
Quillray3AppDelegate::graphicHandlesInCanvasEditorForGraphic(ZQCanvasEditor&, ZQGraphic*)
{
    return allBoxGraphicHandles();
}

std::shared_ptr<ZQCanvasEditorTool>
Quillray3AppDelegate::canvasEditorGraphicToolForEvent(ZQCanvasEditor&, const ZQEvent&)
{
    // The choice is read from the current tool and shape on each call and does not look at the
    // event, so a switch of tool takes effect the next time the editor asks. The pens and the
    // marker share one freehand tool, and the mouse and select tools share the selection tool.
    switch (currentTool()) {
    case mouseToolID:
    case selectToolID:
        return withMouseSource(selectionTool);
    case redPenToolID:
    case greenPenToolID:
    case bluePenToolID:
    case markerToolID:
        return withMouseSource(freehandTool);
    case shapeToolID:
        // A shape without a case of its own falls back to the general graphic creation tool,
        // whereas an unknown tool id ends in the failure below.
        switch (currentShape()) {
        case lineShapeID: return withMouseSource(lineCreationTool);
        case circleShapeID: return withMouseSource(circleCreationTool);
        case rightTriangleShapeID: return withMouseSource(rightTriangleCreationTool);
        case isoscelesShapeID: return withMouseSource(isoscelesCreationTool);
        default: return withMouseSource(graphicCreationTool);
        }
    case eraserToolID:
        return withMouseSource(eraserTool);
    default:
        PLATFORM_FAIL("assert failed. tool id error");
    }
}

// answers() claims both selection operations, so the editor may call them; neither needs a
// reaction here.
void Quillray3AppDelegate::canvasEditorSelectionWillChange(const platform::Notification&) {}
void Quillray3AppDelegate::canvasEditorSelectionDidChange(const platform::Notification&) {}


} // namespace quillray
