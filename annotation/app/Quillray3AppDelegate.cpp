// Quillray3AppDelegate: the services, start-up and the end, the overlay window, the status menu,
// the edit keys, the notifications watched and the tool-bar actions.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/EditKeyBindings.h"
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ScreenFollower.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQPathEraserTool.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocument.h"

#include "platform/desktop/ColorPanel.h"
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
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/RunLoopObserver.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

#include <type_traits>
#include <utility>

namespace quillray {

namespace {

using platform::Services;

constexpr const char* regionNotificationNames[] = {
    "QuillrayVQ3RegionLeft",
    "QuillrayVQ3RegionRight",
    "QuillrayVQ3RegionTop",
    "QuillrayVQ3RegionButtom",
};
constexpr const char* screenParametersNotification =
    "NSApplicationDidChangeScreenParametersNotification";

QString localized(const char* key)
{
    return QString::fromStdString(Services::get<platform::Bundle>().localizedString(key));
}

} // namespace

// ---- Services ------------------------------------------------------------------------------

platform::UserDefaults& Quillray3AppDelegate::userDefaults() const
{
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
    const auto frames = screenFrames();
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size())
        return std::nullopt;
    return frames[static_cast<std::size_t>(index)];
}

// ---- Life --------------------------------------------------------------------------------

Quillray3AppDelegate::Quillray3AppDelegate()
{
    undoManager_ = std::make_shared<platform::UndoManager>();
    undoGrouping_ = std::make_unique<platform::RunLoopObserver>(
        [undo = std::weak_ptr<platform::UndoManager>(undoManager_)] {
            if (auto manager = undo.lock())
                manager->runLoopWillBlock();
        });
    document = ZQDocument::create();
    selectionTool = std::make_shared<ZQSelectionTool>();
    freehandTool = std::make_shared<ZQFreehandCreationTool>();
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
    canvasEditor = new ZQCanvasEditor(window);
    canvasEditor->move(0, 0);
    overlay_->setInputStateObserver([this] { updateEditKeys(); });
    textEditObserver_ = canvasEditor->keyValueAnnouncer().addObserver(
        ZQCanvasEditor::EditingGraphicKey, [this](std::string_view, KeyValueAnnouncer::Phase phase) {
            if (phase == KeyValueAnnouncer::Phase::DidChange)
                updateEditKeys();
        });

    setupUserDefaults();
    ZQApplicationDelegate::setShared(this);
}

Quillray3AppDelegate::~Quillray3AppDelegate()
{
    startUpSaves_.reset();
    if (ZQApplicationDelegate::shared() == this)
        ZQApplicationDelegate::setShared(nullptr);
    overlay_->setInputStateObserver({});
    textEditObserver_.reset();
    if (launched_) {
        globalShortcuts().setEnabled(false);
        globalShortcuts().setChords({}, {});
    }
    for (auto& connection : screenConnections_)
        QObject::disconnect(connection);
    screenConnections_.clear();
    regionObservers_.clear();
    screenFollower_.reset();
    if (canvasEditor)
        canvasEditor->setDelegate(nullptr);
    connectOutlets(nullptr);
    toolBarFile_.reset();
    if (statusItem)
        statusItem->setMenu(nullptr);
    statusMenu_.reset();
    statusItem.reset();
    delete aboutPanel_.data();
    delete compositorWarning_.data();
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

// ---- Start-up ----------------------------------------------------------------------------

void Quillray3AppDelegate::awakeFromNib()
{
    if (awakeCount != 0)
        return;
    window->setOpaque(false);
    window->setBackgroundColor(platform::Color::clear());
    window->setLevel(platform::WindowLevel::ScreenSaver);
    window->setHasShadow(false);
    if (const auto frame = screenFrame(currentScreenIndex))
        window->setFrame(*frame);
    // The defaults the start-up sets are written once, when it is over.
    startUpSaves_ = std::make_unique<platform::UserDefaults::SaveBatch>(userDefaults());
    // The overlay goes up first and the rest of the start-up happens under it. It lets clicks
    // through from the start, as the mouse tool the start-up chooses does. Without a
    // compositing manager it would be an opaque black window: it stays down (see below).
    withoutCompositor_ = desktopWindows().compositingManagerRunning() == std::optional<bool>(false);
    overlayHeldDown_ = withoutCompositor_;
    window->setIgnoresMouseEvents(!isWhiteBoardMode);
    orderOverlayFront();
    setmenu();
    canvasEditor->setDrawsBackground(false);
    canvasEditor->setDrawFocusRingOnSelectedGraphic(true);
    if (QWidget* bar = mainToolBar.made())
        windowStack().orderFront(*bar);
    mainScreen_SW(nullptr);
    FindMouse();
    ++awakeCount;
    if (withoutCompositor_)
        warnWithoutCompositor();
}

void Quillray3AppDelegate::warnWithoutCompositor()
{
    const char* text =
        "No compositing manager runs on this display, so the drawing overlay cannot be "
        "transparent and covers the desktop. Start one (for example xcompmgr or picom) and "
        "start Quillray3 again.";
    platform::log::warning(text);
    auto* box = new QMessageBox(QMessageBox::Warning, "Inkmarrow", text, QMessageBox::Ok);
    box->setModal(false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    compositorWarning_ = box;
    // Without a compositor the overlay is an opaque black window: it stays off the screen
    // until the message is answered, so that nothing covers the message.
    connect(box, &QMessageBox::finished, this, [this] {
        overlayHeldDown_ = false;
        if (window)
            orderOverlayFront();
    });
    windowStack().setLevel(*box, platform::WindowLevel::Maximum);
    windowStack().orderFront(*box);
}

void Quillray3AppDelegate::orderOverlayFront()
{
    // Without a compositing manager the overlay cannot be transparent: it is a black sheet
    // over the desktop. It is on the screen only while it takes the clicks (a pen, the white
    // board); with the mouse tool, whose clicks go to the desktop, it leaves the screen so
    // that the desktop can be seen and used.
    if (withoutCompositor_ && (overlayHeldDown_ || window->ignoresMouseEvents())) {
        if (window->isVisible())
            window->orderOut();
        return;
    }
    window->orderFront();
}

void Quillray3AppDelegate::setmenu()
{
    statusItem = statusBar().makeStatusItem();
    statusMenu_ = std::make_unique<QMenu>();
    statusMenu_->setTitle("Inkmarrow");
    if (screenFrames().size() >= 2) {
        if (currentScreenIndex == 0) {
            QAction* item = statusMenu_->addAction("Extended");
            item->setObjectName("extendedScreen_SW:");
            connect(item, &QAction::triggered, this, [this, item] {
                platform::runGuarded("Extended", [&] { extendedScreen_SW(item); });
            });
        } else if (currentScreenIndex == 1) {
            QAction* item = statusMenu_->addAction("Main Screen");
            item->setObjectName("mainScreen_SW:");
            connect(item, &QAction::triggered, this, [this, item] {
                platform::runGuarded("Main Screen", [&] { mainScreen_SW(item); });
            });
        }
    } else {
        currentScreenIndex = 0;
    }
    QAction* about = statusMenu_->addAction(localized("About Quillray3"));
    about->setObjectName("orderFrontStandardAboutPanel:");
    connect(about, &QAction::triggered, this, [this, about] { orderFrontStandardAboutPanel(about); });
    statusMenu_->addSeparator();
    QAction* exitItem = statusMenu_->addAction(localized("Exit"));
    exitItem->setObjectName("exit:");
    connect(exitItem, &QAction::triggered, this, [this, exitItem] {
        platform::runGuarded("Exit", [&] { exit(exitItem); });
    });
    lastPenWidth.reset();
    statusItem->setMenu(statusMenu_.get());
}

void Quillray3AppDelegate::orderFrontStandardAboutPanel(QObject*)
{
    if (!aboutPanel_) {
        const QString title = localized("About Quillray3");
        auto* box = new QMessageBox(QMessageBox::Information, title, "Quillray3", QMessageBox::Ok);
        box->setObjectName("aboutPanel");
        box->setInformativeText(QString("Version %1\n\nDraw over the desktop with pens, a marker, shapes and lines.")
                                    .arg(QUILLRAY3_VERSION));
        // A message box is as wide as its text; its title bar must hold the whole title as
        // well, beside the window manager's buttons. Title fonts are bold and often larger
        // than the text's: half as wide again, and room for the buttons.
        QFont titleFont = box->font();
        titleFont.setBold(true);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) * 3 / 2 + 160;
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        box->setModal(false);
        box->setAttribute(Qt::WA_DeleteOnClose);
        aboutPanel_ = box;
        windowStack().setLevel(*box, platform::WindowLevel::Maximum);
    }
    windowStack().orderFront(*aboutPanel_);
}

void Quillray3AppDelegate::applicationDidFinishLaunching()
{
    if (launched_)
        return;
    launched_ = true;
    // The tool bars and panels, with this object as their owner; building them stands for
    // loading the second interface file, which sends awakeFromNib once more.
    toolBarFile_ = std::make_unique<MainToolBar>(*this);
    connectOutlets(toolBarFile_.get());
    // The other windows are finished as the file makes them.
    toolBarFile_->setWindowMadeHandler([this](MainToolBarWindow which, QWidget& made) {
        toolBarWindowMade(which, made);
    });
    toolBarWindowMade(MainToolBarWindow::mainToolBar, *mainToolBar);
    awakeFromNib();
    keepAboveOverlay(statusStandInWindow());

    // The shared colour panel stays up while other programs are active and lies above the
    // overlay.
    platform::ColorPanel& colorPanel = platform::ColorPanel::shared();
    colorPanel.setHidesOnDeactivate(false);
    colorPanel.setLevel(platform::WindowLevel::ScreenSaver);
    if (window) {
        window->winId();
        colorPanel.setTransientParent(window->windowHandle());
    }

    document->setUndoManager(undoManager_);
    canvasEditor->setDelegate(this);
    isWhiteBoardMode = false;
    isRLTBpanelMode = false;
    isRorLpanelMode = false;
    if (document->canvases().empty()) {
        CanvasFrame();
        refreshColorButton();
        refreshColorButton();
    }
    updateWindowStatus();
    movePanelToRight();
    lastRegionNotificationDate = clock().now();
    observeRegionNotifications();
    userDefaults().set(SelectedShapeKey, platform::PropertyList(std::int64_t{1}));
    userDefaults().set(SelectedToolKey, platform::PropertyList(std::int64_t{mouseToolID}));
    observeScreenChanges();
    canvasEditor->resetCursorRects();
    globalShortcuts().setChords(editKeyChords(), [this](const platform::KeyChord& chord) {
        if (const auto command = editKeyCommandFor(chord))
            platform::runGuarded(platform::keyChordText(chord), [&] { runEditKeyCommand(*command); });
    });
    updateEditKeys();
    // The defaults the start-up set go to the file now, in one write.
    startUpSaves_.reset();
}

void Quillray3AppDelegate::connectOutlets(MainToolBar* file)
{
    using W = MainToolBarWindow;
    using O = MainToolBarOutlets;
    const auto outlet = [file](W window, auto O::*member) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(std::declval<O&>().*member)>>;
        return file ? MainToolBarOutlet<T>(*file, window, member) : MainToolBarOutlet<T>();
    };
    mainToolBar = outlet(W::mainToolBar, &O::mainToolBar);
    TopToolBar = outlet(W::TopToolBar, &O::TopToolBar);
    whiteBroadToolBar = outlet(W::whiteBroadToolBar, &O::whiteBroadToolBar);
    TopBroadToolBar = outlet(W::TopBroadToolBar, &O::TopBroadToolBar);
    widthPanel = outlet(W::widthPanel, &O::widthPanel);
    shapePanel = outlet(W::shapePanel, &O::shapePanel);
    settingPanel = outlet(W::settingPanel, &O::settingPanel);
    settingTopPanel = outlet(W::settingTopPanel, &O::settingTopPanel);
    keyboardWarningPanel = outlet(W::keyboardWarningPanel, &O::keyboardWarningPanel);
    colorWell = outlet(W::widthPanel, &O::colorWell);
    colorButton = outlet(W::mainToolBar, &O::colorButton);
    colorTopButton = outlet(W::TopToolBar, &O::colorTopButton);
    whiteBroadColorButton = outlet(W::whiteBroadToolBar, &O::whiteBroadColorButton);
    whiteTopBroadColorButton = outlet(W::TopBroadToolBar, &O::whiteTopBroadColorButton);
    toolMatrix = outlet(W::mainToolBar, &O::toolMatrix);
    widthCellMatrix = outlet(W::widthPanel, &O::widthCellMatrix);
    shapeCellMatrix = outlet(W::shapePanel, &O::shapeCellMatrix);
    savePanelAccessoryView = outlet(W::savePanelAccessoryView, &O::savePanelAccessoryView);
}

void Quillray3AppDelegate::toolBarWindowMade(MainToolBarWindow which, QWidget& made)
{
    using W = MainToolBarWindow;
    switch (which) {
    case W::mainToolBar:
    case W::TopToolBar:
    case W::whiteBroadToolBar:
    case W::TopBroadToolBar:
        // The bars float above the overlay, as the program's panels do.
        windowStack().setLevel(made, platform::WindowLevel::Cursor);
        keepAboveOverlay(&made);
        break;
    case W::widthPanel:
    case W::shapePanel:
    case W::settingPanel:
    case W::settingTopPanel:
        keepAboveOverlay(&made);
        break;
    case W::keyboardWarningPanel:
    case W::savePanelAccessoryView:
        break;
    }
}

void Quillray3AppDelegate::keepAboveOverlay(QWidget* own)
{
    // Window managers raise a pressed window over its equals and may refuse to lift others
    // back above the focused one; windows that belong to the overlay stay above it. So the
    // bars, panels and the status stand-in are the overlay's own windows to the window
    // manager.
    if (!own || !window)
        return;
    window->winId();
    own->winId();
    if (own->windowHandle() && window->windowHandle())
        own->windowHandle()->setTransientParent(window->windowHandle());
}

QWidget* Quillray3AppDelegate::statusStandInWindow() const
{
    return statusItem ? statusItem->standInWindow() : nullptr;
}

// ---- Edit keys ---------------------------------------------------------------------------

void Quillray3AppDelegate::updateEditKeys()
{
    if (!launched_)
        return;
    const bool takesInput = window && window->isVisible() && !window->ignoresMouseEvents() && window->underMouse();
    const bool textEditing = canvasEditor && canvasEditor->editingGraphic();
    globalShortcuts().setEnabled(takesInput && !textEditing);
}

void Quillray3AppDelegate::runEditKeyCommand(EditKeyCommand command)
{
    if (!canvasEditor)
        return;
    if (isTrackingGesture()) {
        // Not in the middle of a stroke: the key waits for the gesture's end.
        QTimer::singleShot(50, this, [this, command] {
            platform::runGuarded("edit key", [&] { runEditKeyCommand(command); });
        });
        return;
    }
    switch (command) {
    case EditKeyCommand::Undo:
        undoClicked(nullptr);
        break;
    case EditKeyCommand::Redo:
        canvasEditor->unselectAllGraphics();
        if (platform::UndoManager* manager = undoManager(); manager && manager->canRedo())
            manager->redo();
        break;
    case EditKeyCommand::Delete:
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
    regionObservers_.clear();
    for (const char* name : regionNotificationNames) {
        regionObservers_.push_back(distributedNotificationCenter().addObserver(
            name, std::nullopt, [this](const platform::DistributedNotification& d) {
                platform::runGuarded(d.name, [&] {
                    platform::Notification n;
                    n.name = d.name;
                    QuillrayVQ3Notification(n);
                });
            }));
    }
}

void Quillray3AppDelegate::observeScreenChanges()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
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

} // namespace quillray
