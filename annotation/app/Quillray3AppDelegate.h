#pragma once
// Quillray3AppDelegate: the annotation program's application object. One instance lives as
// long as the program. It owns the document of pages, the transparent full-screen overlay
// window whose content is the canvas editor, the eight tools, the status item with its menu,
// and the tool bars and panels (MainToolBar), whose windows and controls it keeps as outlets.
// It is the editor's delegate, the delegate of six of the tools, the owner the tool-bar
// buttons send their actions to, and the application delegate the editor and the tools ask
// for the cursor, the eraser width and the region-notification gate.
//
// Start-up, in this order: the constructor ("init": document, tools, user defaults),
// awakeFromNib (once: overlay, shown at once, status menu, first page, screen follower),
// applicationDidFinishLaunching (the vertical tool bar, colour panel, undo manager, editor
// delegate, observers, tool state). The other bars and panels, and the colour panel's window,
// are made when they are first shown or asked for. The defaults the start-up sets are written
// once, at its end.
//
// Fields keep the names the program's design gives them and are public, as outlets are: the
// tool bars and panels are outlets of the tool-bar file (MainToolBarOutlet). The
// program has one delegate, so the program-wide values (currentScreenIndex, awakeCount, ...)
// are members too: every delegate a test makes starts from fresh values.
//
// Members are defined by topic: Quillray3AppDelegate.cpp (services, life, edit keys, the
// notifications watched, tool-bar actions, editor answers), Quillray3AppDelegateStartUp.cpp
// (start-up, overlay, status menu, About panel), Quillray3AppDelegateScreens.cpp (screen
// switches, pages, the follower), Quillray3AppDelegateCreationTools.cpp (creation-tool
// answers), Quillray3AppDelegateToolState.cpp (tool state, widths, colours, cursors),
// Quillray3AppDelegatePlacement.cpp (tool-bar and panel placement, region notifications),
// Quillray3AppDelegateCommands.cpp (capture, saving, printing, white board, background,
// keyboard, page keys, leaving, login item). Main thread only.
#include "annotation/app/MainToolBar.h"
#include "annotation/editor/ZQCanvasEditorDelegate.h"
#include "annotation/editor/ZQFreehandCreationTool.h"
#include "annotation/editor/ZQGraphicCreationTool.h"
#include "annotation/editor/ZQLineCreationTool.h"
#include "annotation/model/KeyValueAnnouncer.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QMenu;
class QWidget;

namespace platform {
class RunLoopObserver;
class Bundle;
class Clock;
class DesktopGeometry;
class DesktopWindows;
class DistributedNotificationCenter;
class EventPoster;
class GlobalShortcuts;
class KeyboardViewer;
class LoginItems;
class MainThread;
class ScreenCapture;
class StatusBar;
class StatusItem;
class UndoManager;
class WindowStack;
} // namespace platform

namespace quillray {

enum class EditKeyCommand;
class CellMatrix;
class ZQCanvas;
class OverlayWindow;
class ScreenFollower;
class UWPanel;
class ZQCanvasEditor;
class ZQDocument;
class ZQPathEraserTool;
class ZQSelectionTool;

class Quillray3AppDelegate : public QObject,
                             public ZQApplicationDelegate,
                             public ZQCanvasEditorDelegate,
                             public ZQFreehandCreationToolDelegate,
                             public ZQGraphicCreationToolDelegate,
                             public ZQLineCreationToolDelegate,
                             public MainToolBarOwner {
public:
    // Tool ids (SelectedTool).
    static constexpr int mouseToolID = 1;
    static constexpr int redPenToolID = 2;
    static constexpr int greenPenToolID = 3;
    static constexpr int bluePenToolID = 4;
    static constexpr int markerToolID = 5;
    static constexpr int shapeToolID = 6;
    static constexpr int eraserToolID = 7;
    static constexpr int selectToolID = 20;
    // Shape ids (SelectedShape).
    static constexpr int circleShapeID = 1;
    static constexpr int rectangleShapeID = 2;
    static constexpr int rightTriangleShapeID = 3;
    static constexpr int isoscelesShapeID = 4;
    static constexpr int lineShapeID = 5;

    // "init": the document, the eight tools, the user defaults. Registers this object as the
    // shared application delegate.
    Quillray3AppDelegate();
    // Stops every observer and the follower; the bars, the overlay (with the editor), the
    // tools and the document go, in that order.
    ~Quillray3AppDelegate() override;
    Quillray3AppDelegate(const Quillray3AppDelegate&) = delete;
    Quillray3AppDelegate& operator=(const Quillray3AppDelegate&) = delete;

    // ---- Fields ------------------------------------------------------------------------
    OverlayWindow* window = nullptr;      // the overlay window (owned by the delegate)
    ZQCanvasEditor* canvasEditor = nullptr; // the editor filling the overlay (owned by it)
    std::shared_ptr<ZQDocument> document;
    QImage bgImage; // white-board background picture; null when none
    std::shared_ptr<ZQSelectionTool> selectionTool;
    std::shared_ptr<ZQFreehandCreationTool> freehandTool;
    std::shared_ptr<ZQGraphicCreationTool> graphicCreationTool;
    std::shared_ptr<ZQPathEraserTool> eraserTool;
    std::shared_ptr<ZQLineCreationTool> lineCreationTool;
    std::shared_ptr<ZQCircleCreationTool> circleCreationTool;
    std::shared_ptr<ZQIsoscelesCreationTool> isoscelesCreationTool;
    std::shared_ptr<ZQRightTriangleCreationTool> rightTriangleCreationTool;
    // Outlets of the tool bars (null until applicationDidFinishLaunching loaded the tool-bar
    // file). Asking for one (get(), ->, *, its pointer) makes its window if it is not yet;
    // made() looks without making it. Start-up makes only mainToolBar.
    MainToolBarOutlet<QWidget> mainToolBar;
    MainToolBarOutlet<QWidget> TopToolBar;
    MainToolBarOutlet<UWPanel> widthPanel;
    MainToolBarOutlet<UWPanel> shapePanel;
    MainToolBarOutlet<UWPanel> settingPanel;
    MainToolBarOutlet<UWPanel> settingTopPanel;
    MainToolBarOutlet<QWidget> keyboardWarningPanel;
    MainToolBarOutlet<QAbstractButton> colorWell;
    MainToolBarOutlet<QWidget> whiteBroadToolBar;
    MainToolBarOutlet<QWidget> TopBroadToolBar;
    QWidget* debugWindow = nullptr; // an outlet nothing sets
    MainToolBarOutlet<CellMatrix> toolMatrix;
    MainToolBarOutlet<QAbstractButton> colorButton;
    MainToolBarOutlet<QAbstractButton> colorTopButton;
    MainToolBarOutlet<QAbstractButton> whiteBroadColorButton;
    MainToolBarOutlet<QAbstractButton> whiteTopBroadColorButton;
    MainToolBarOutlet<CellMatrix> widthCellMatrix;
    MainToolBarOutlet<CellMatrix> shapeCellMatrix;
    bool isShapePanelFront = false;
    bool isWidthPanelFront = false;
    bool isColorPanelFront = false;
    bool isSettingPanelFront = false;
    QPointer<QWidget> savePanel; // the window of the running save panel, when one is up
    MainToolBarOutlet<QWidget> savePanelAccessoryView;
    bool isWhiteBoardMode = false;
    bool isRLTBpanelMode = false;
    bool isRorLpanelMode = false;
    std::unique_ptr<platform::StatusItem> statusItem;
    bool shouldGenerateFunctionEvent = true; // the region-notification gate
    std::optional<float> lastPenWidth;      // the pen width kept while the marker is chosen

    // ---- Program-wide values -----------------------------------------------------------
    int currentScreenIndex = 0; // 0 the main screen, 1 the extended one
    int awakeCount = 0;         // completed first-time set-ups in awakeFromNib
    int savedTool = 0;          // the tool restored after saving
    std::chrono::microseconds lastRegionNotificationDate{0}; // platform Clock time
    std::optional<QCursor> currentCursor; // the cursor refreshCursor put up
    std::string pendingScreenshotURL;     // file path of the capture being taken; empty: none

    // ---- Services (read anew at each call, so tests can swap them) ---------------------
    platform::UserDefaults& userDefaults() const;
    platform::NotificationCenter& notificationCenter() const;
    platform::DistributedNotificationCenter& distributedNotificationCenter() const;
    platform::DesktopWindows& desktopWindows() const;
    platform::DesktopGeometry& desktopGeometry() const;
    platform::WindowStack& windowStack() const;
    platform::StatusBar& statusBar() const;
    platform::Clock& clock() const;
    platform::MainThread& mainThread() const;
    platform::Bundle& bundle() const;
    platform::LoginItems& loginItems() const;
    platform::KeyboardViewer& keyboardViewer() const;
    platform::ScreenCapture& screenCapture() const;
    platform::EventPoster& eventPoster() const;
    platform::GlobalShortcuts& globalShortcuts() const;
    // The overlay window's undo manager, which the document and every page share.
    platform::UndoManager* undoManager() const { return undoManager_.get(); }
    // The frame of screen index (Qt's global coordinates, y down); nullopt when the desktop
    // has no such screen.
    std::optional<QRect> screenFrame(int index) const;
    // Frames of the screens now, the main one first.
    std::vector<QRect> screenFrames() const;
    // The status menu (null before setmenu).
    QMenu* statusMenu() const { return statusMenu_.get(); }
    // The tool bars and panels (null before applicationDidFinishLaunching).
    MainToolBar* toolBarFile() const { return toolBarFile_.get(); }
    ScreenFollower* screenFollower() const { return screenFollower_.get(); }
    // The warning shown once when no compositing manager runs (null when none was shown).
    QMessageBox* compositorWarning() const { return compositorWarning_.data(); }
    // Whether a press is being tracked now (the editor's or the live event source's gesture).
    bool isTrackingGesture() const;
    // The status item's stand-in window (null when the item is in the tray or not made yet).
    QWidget* statusStandInWindow() const;

    // ---- Edit keys -----------------------------------------------------------------------
    // The edit keys (EditKeyBindings) are taken while the overlay takes input under the
    // pointer: it is shown, does not let mouse events through, and the pointer is over it;
    // never while a text edit runs, whose text view has those keys (Backspace deletes a
    // character, undo goes to the text).
    void updateEditKeys();
    // Runs a command of an edit key with the validation of its button: undo and redo only
    // when there is a step, delete only with a selection. A key pressed while a gesture is
    // tracked runs when the gesture has ended.
    void runEditKeyCommand(EditKeyCommand command);

    // ---- Start-up, overlay, status menu, screens ---------------------------------------
    // One-time overlay and menu set-up; does nothing once awakeCount is not 0.
    void awakeFromNib();
    void setmenu();
    void applicationDidFinishLaunching();
    // Move the overlay to screen 0 (1) and show that screen's page, made at the first switch
    // to the screen (a screen that has changed size keeps its page, given the new size). A
    // switch to the screen whose page is shown changes nothing; a screen the desktop does not
    // have changes nothing.
    void mainScreen_SW(QObject* sender);
    void extendedScreen_SW(QObject* sender);
    // A new page of the editor's size, appended to the document (not as an undo step) and
    // shown.
    void CanvasFrame();
    // Starts the screen follower (a pass now, then every 2.2 s); a running one starts over.
    void FindMouse();
    // The follower starts over (there is only ever one).
    void SetDockScreenInApp(QObject* sender);
    void appActiceStart();
    // The overlay lets mouse events through exactly with the mouse tool and the white board
    // off; then the login-item step.
    void updateWindowStatus();
    // The first screen's frame; the first after the first whose frame differs from its
    // available area (falls back to the first). Nothing in the program asks either.
    std::optional<QRect> firstScreen() const;
    std::optional<QRect> screenWithReservedArea() const;
    // The standard About panel of the status menu.
    void orderFrontStandardAboutPanel(QObject* sender);

    // ---- Tool-bar actions --------------------------------------------------------------
    void performToolBarAction(MainToolBarAction action, QObject* sender) override;

    // ---- Editor delegate ---------------------------------------------------------------
    bool answers(ZQCanvasEditorDelegate::Operation op) const override;
    bool canvasEditorShouldDrawFocusRingOnGraphic(ZQCanvasEditor& editor, ZQGraphic* graphic) override;
    std::vector<std::shared_ptr<ZQGraphicHandle>>
    graphicHandlesInCanvasEditorForGraphic(ZQCanvasEditor& editor, ZQGraphic* graphic) override;
    // The tool of the current tool id, given the shared mouse event source. An unknown id is
    // a ProgrammingError ("assert failed. tool id error"), which ends the press.
    std::shared_ptr<ZQCanvasEditorTool> canvasEditorGraphicToolForEvent(ZQCanvasEditor& editor,
                                                                        const ZQEvent& event) override;
    void canvasEditorSelectionWillChange(const platform::Notification& n) override;
    void canvasEditorSelectionDidChange(const platform::Notification& n) override;

    // ---- Creation-tool delegate --------------------------------------------------------
    bool answers(ZQFreehandCreationToolDelegate::Operation op) const override;
    bool answers(ZQGraphicCreationToolDelegate::Operation op) const override;
    bool answers(ZQLineCreationToolDelegate::Operation op) const override;
    std::shared_ptr<ZQGraphic> creationToolFreehandGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool& tool, const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::shared_ptr<ZQGraphic> creationToolGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool& tool, const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::shared_ptr<ZQGraphic> creationToolLineGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool& tool, const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::shared_ptr<ZQGraphic> creationToolCircleGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool& tool, const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::shared_ptr<ZQGraphic> creationToolIsoscelesGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool& tool, const ZQEvent& event, ZQCanvasEditor& editor) override;
    std::shared_ptr<ZQGraphic> creationToolRightTriangleGraphicPrototypeForEventInEditor(
        ZQCanvasEditorTool& tool, const ZQEvent& event, ZQCanvasEditor& editor) override;
    platform::Rect isoscelesCreationToolProposeRectAnchorForGraphicWithEvent(
        ZQCanvasEditorTool& tool, const platform::Rect& rect, platform::Point anchor,
        ZQGraphic& graphic, const ZQEvent& event) override;
    platform::Rect rightTriangleCreationToolProposeRectAnchorForGraphicWithEvent(
        ZQCanvasEditorTool& tool, const platform::Rect& rect, platform::Point anchor,
        ZQGraphic& graphic, const ZQEvent& event) override;
    void creationToolDidCreateGraphicInEditor(ZQCanvasEditorTool& tool, ZQGraphic& graphic,
                                              ZQCanvasEditor& editor) override;
    void lineToolDidCreateGraphicInEditor(ZQCanvasEditorTool& tool, ZQGraphic& graphic,
                                          ZQCanvasEditor& editor) override;
    void circleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool& tool, ZQGraphic& graphic,
                                                    ZQCanvasEditor& editor) override;
    void isoscelesCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool& tool, ZQGraphic& graphic,
                                                       ZQCanvasEditor& editor) override;
    void rightTriangleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool& tool,
                                                           ZQGraphic& graphic,
                                                           ZQCanvasEditor& editor) override;
    // The shape style of a shape id for the generic tool (1 -> 1, 2 -> 0, 3 -> 6, 4 -> 5);
    // nullopt leaves the class's default. The line id is a ProgrammingError.
    static std::optional<int> shapeStyleForShapeID(int shapeID);

    // Tool state: Quillray3AppDelegateToolState.cpp
    void setupUserDefaults();
    int currentTool() const;
    int currentShape() const;
    float currentStrokePenWidth() const;
    float currentMarkPerWidth() const;
    std::optional<platform::Color> currentPenColor() const;
    float currentEraserWidth() const override;
    // The handler of every observed defaults key (SelectedTool, SelectedWidth, SelectedShape,
    // exportFormat).
    void observeValueForKeyPath(const std::string& key);
    void colorDidChange(const platform::Notification& n);
    void colorWellClick(QObject* sender);
    // Shows the colour panel with the current pen colour.
    void orderFrontColorPanel();
    void setToDefault(QObject* sender);
    void refreshColorButton();
    void refreshCursor() override;
    void clearCursor();
    QImage imageForEraser() const;
    platform::Point offsetForEraserCursorImage() const;
    void changeToMouseIcon();
    void changeToRedIcon();
    void changeToGreenIcon();
    void changeToBlueIcon();
    void changeToMarkerIcon();
    void changeToShapeIcon();
    void changeToEraserIcon();
    void changeToSelectIcon();
    // Where the tool's cursor is set: the overlay (the editor when there is none).
    QWidget* cursorWindow() const;
    void setStatusPicture(const std::string& name);
    // The status item's picture now ("status_mouse", ...); empty before the first change.
    std::string statusPictureName;
    // The defaults and colour-panel observers of the tool state.
    struct ToolStateObservers;
    std::shared_ptr<ToolStateObservers> toolStateObservers_;
    // End of tool state.

    // Placement and region notifications: Quillray3AppDelegatePlacement.cpp
    void movePanelToRight();
    void movePanelToLeft();
    void movePanelToButtom();
    void movePanelToTop();
    void moveSubWindowsToTop();
    void moveSubWindowsToRight();
    void moveSubWindowsToLeft();
    void moveSubWindowsToButtom();
    void setSubwindowsMovable(bool movable);
    void resetColorPanelPosition();
    void showSubwindows(bool show);
    void toolsOutOrFront(bool remember);
    void orderFrontColorAndWidthPanel(QObject* sender);
    void shapeCellClick(QObject* sender);
    void shapeCellSelectionClick(QObject* sender);
    void setting(QObject* sender);
    void transform(QObject* sender);
    // Observer of the four region notifications ("QuillrayVQ3RegionLeft", ...), which
    // applicationDidFinishLaunching registers on the distributed notification centre (the
    // notification carries the name only).
    void QuillrayVQ3Notification(const platform::Notification& n);
    // Observer of screen changes; applicationDidFinishLaunching connects Qt's screen signals
    // (screen added, removed, geometry changed) to it.
    void screenParametersDidChange(const platform::Notification& n);
    void ToolBarSide(QObject* sender);
    void ToolBarTopSide(QObject* sender);
    void simulateTop(QObject* sender);
    void simulateButtom(QObject* sender);
    void simulateLeft(QObject* sender);
    void simulateRight(QObject* sender);
    void setShouldGenerateFunctionEvent(bool generate) override;
    QPointF leftButtomPointOfShapeToolCell() const;
    // End of placement and region notifications.

    // Commands: Quillray3AppDelegateCommands.cpp
    void saveCurrentCanvasToPic(QObject* sender);
    void syncExportFormat();
    void savePanelDidEnd(int returnCode);
    void Screenshots();
    void startScreenShot(bool interactive);
    void screenshotTaken();
    void printJob(QObject* sender);
    void printJobScreenShotTaken();
    void enterWhiteBoard(QObject* sender);
    void insertBackgroundImage(QObject* sender);
    void clearBackground(QObject* sender);
    void keybarodViewerButtonClick(QObject* sender);
    void closeKeyboardWarningWindow(QObject* sender);
    void pageUp(QObject* sender);
    void pageDown(QObject* sender);
    void undoClicked(QObject* sender);
    void clearAll(QObject* sender);
    void enableSelect(QObject* sender);
    void exit(QObject* sender);
    void callOutKeyboardViewer();
    void closeKeyboardViewer();
    void processLaunchAtStartUp();
    void alertDidEnd(int returnCode);
    // The file name a picture saved at `when` is offered under: the local date and time as
    // "%Y-%m-%d %H-%M-%S" (without the extension).
    static std::string defaultScreenshotName(std::chrono::system_clock::time_point when);
    // The wall clock that names saved pictures (tests put a fixed one here).
    std::chrono::system_clock::time_point (*wallClock)() = &std::chrono::system_clock::now;
    // The picture-file type exportFormat names (0 tiff ... 5 jp2); png (4) when it holds
    // anything else.
    int exportFormatIndex() const;
    // Runs the event loop for a while, so that windows ordered out leave the screen and the
    // overlay repaints before a capture; the program stays responsive meanwhile.
    static void runEventLoopFor(std::chrono::milliseconds duration);
    // The pause the capture flows take (tests put one here that does not wait).
    void (*pauseForWindows)(std::chrono::milliseconds) = &Quillray3AppDelegate::runEventLoopFor;
    // The save panel while it runs, the capture in progress and its picture.
    struct CommandState;
    std::shared_ptr<CommandState> commandState_;
    // End of commands.

private:
    void switchToScreen(int index);
    void showPage(const std::shared_ptr<ZQCanvas>& page);
    void keepAboveOverlay(QWidget* own);
    // Connects the outlets to the tool-bar file (null: disconnects them).
    void connectOutlets(MainToolBar* file);
    // Finishes a tool-bar window the file has just made: its level and its owner window.
    void toolBarWindowMade(MainToolBarWindow which, QWidget& made);
    void warnWithoutCompositor();
    // Shows the overlay above the others of its level, unless it would only cover the desktop
    // with black: without a compositing manager, while the message about it is up or while
    // the overlay lets the clicks through.
    void orderOverlayFront();
    void observeRegionNotifications();
    void observeScreenChanges();
    std::shared_ptr<ZQGraphic> shapePrototype(std::optional<int> shapeStyle, const ZQEvent& event);
    void finishPrototype(ZQGraphic& graphic, float width);
    void setAnchorFromEvent(const ZQEvent& event);

    std::shared_ptr<platform::UndoManager> undoManager_;
    // Closes the undo manager's step of each event when the event loop is about to wait.
    std::unique_ptr<platform::RunLoopObserver> undoGrouping_;
    // The editor's start and end of a text edit: the edit keys are the text view's meanwhile.
    KeyValueAnnouncer::Token textEditObserver_;
    std::unique_ptr<OverlayWindow> overlay_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<MainToolBar> toolBarFile_;
    std::unique_ptr<ScreenFollower> screenFollower_;
    QPointer<QMessageBox> compositorWarning_;
    QPointer<QMessageBox> aboutPanel_;
    std::vector<platform::ObserverToken> regionObservers_;
    std::vector<QMetaObject::Connection> screenConnections_;
    // The page of each screen index, made by the first switch to that screen.
    std::vector<std::weak_ptr<ZQCanvas>> screenPages_;
    bool launched_ = false;
    bool withoutCompositor_ = false; // no compositing manager ran at the start
    bool overlayHeldDown_ = false;   // the overlay waits for the message about it to be answered
    // Holds the defaults' file writes of the start-up back until it is over.
    std::unique_ptr<platform::UserDefaults::SaveBatch> startUpSaves_;
    bool loginItemFailureLogged_ = false; // the window status updates retry the login item often
    std::vector<std::string> loggedLoginItems_; // the items last logged: a list is logged when it changes
};

} // namespace quillray
