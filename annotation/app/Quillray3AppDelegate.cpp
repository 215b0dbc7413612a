// Quillray3AppDelegate: start-up, the overlay window, the status menu, the screen switches and
// the screen follower, and the answers to the editor and the creation tools.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/EditKeyBindings.h"
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ScreenFollower.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQMouseEventSource.h"
#include "annotation/editor/ZQPathEraserTool.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocument.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQPathGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"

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

// ---- Editor delegate ---------------------------------------------------------------------

bool Quillray3AppDelegate::answers(ZQCanvasEditorDelegate::Operation op) const
{
    using Op = ZQCanvasEditorDelegate::Operation;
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
    return {
        ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle(),     ZQCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle(),
        ZQTopRightGraphicHandle::sharedTopRightGraphicHandle(),    ZQBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle(),
        ZQCenterTopGraphicHandle::sharedCenterTopGraphicHandle(),   ZQCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle(),
        ZQCenterRightGraphicHandle::sharedCenterRightGraphicHandle(), ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle(),
    };
}

std::shared_ptr<ZQCanvasEditorTool>
Quillray3AppDelegate::canvasEditorGraphicToolForEvent(ZQCanvasEditor&, const ZQEvent&)
{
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

void Quillray3AppDelegate::canvasEditorSelectionWillChange(const platform::Notification&) {}
void Quillray3AppDelegate::canvasEditorSelectionDidChange(const platform::Notification&) {}

// ---- Creation-tool delegate --------------------------------------------------------------

bool Quillray3AppDelegate::answers(ZQFreehandCreationToolDelegate::Operation op) const
{
    return op == ZQFreehandCreationToolDelegate::Operation::FreehandGraphicPrototypeForEvent;
}

bool Quillray3AppDelegate::answers(ZQGraphicCreationToolDelegate::Operation op) const
{
    using Op = ZQGraphicCreationToolDelegate::Operation;
    switch (op) {
    case Op::GraphicPrototypeForEvent:
    case Op::CircleGraphicPrototypeForEvent:
    case Op::IsoscelesGraphicPrototypeForEvent:
    case Op::RightTriangleGraphicPrototypeForEvent:
    case Op::IsoscelesProposeRect:
    case Op::RightTriangleProposeRect:
    case Op::DidCreateGraphic:
    case Op::CircleDidCreateGraphic:
    case Op::IsoscelesDidCreateGraphic:
    case Op::RightTriangleDidCreateGraphic:
        return true;
    default:
        return false;
    }
}

bool Quillray3AppDelegate::answers(ZQLineCreationToolDelegate::Operation op) const
{
    using Op = ZQLineCreationToolDelegate::Operation;
    return op == Op::LineGraphicPrototypeForEvent || op == Op::LineToolDidCreateGraphic;
}

std::optional<int> Quillray3AppDelegate::shapeStyleForShapeID(int shapeID)
{
    switch (shapeID) {
    case circleShapeID: return 1;
    case rectangleShapeID: return 0;
    case rightTriangleShapeID: return 6;
    case isoscelesShapeID: return 5;
    case lineShapeID: PLATFORM_FAIL("Should not use ZQGraphicCreationTool to create line");
    default: return std::nullopt;
    }
}

void Quillray3AppDelegate::finishPrototype(ZQGraphic& graphic, float width)
{
    graphic.setErasable(true);
    graphic.setStrokeWidth(width);
    graphic.setStrokeColor(currentPenColor());
}

void Quillray3AppDelegate::setAnchorFromEvent(const ZQEvent& event)
{
    // The delegate's own editor, whichever editor asked.
    if (canvasEditor)
        canvasEditor->setAnchorPoint(canvasEditor->convertPointFromWindow(event.locationInWindow));
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::shapePrototype(std::optional<int> shapeStyle,
                                                                const ZQEvent& event)
{
    auto shape = ZQGraphic::create<ZQShapeGraphic>(platform::Rect{0, 0, 1, 1});
    if (shapeStyle)
        shape->setShapeStyle(*shapeStyle);
    finishPrototype(*shape, currentStrokePenWidth());
    setAnchorFromEvent(event);
    return shape;
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolFreehandGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent&, ZQCanvasEditor&)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(platform::Rect{0, 0, 1, 1});
    finishPrototype(*pen, currentTool() == markerToolID ? currentMarkPerWidth() : currentStrokePenWidth());
    return pen;
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    return shapePrototype(shapeStyleForShapeID(currentShape()), event);
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolLineGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    auto line = ZQGraphic::create<ZQLineGraphic>(platform::Rect{0, 0, 1, 1});
    finishPrototype(*line, currentStrokePenWidth());
    setAnchorFromEvent(event);
    return line;
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolCircleGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    return shapePrototype(1, event);
}

std::shared_ptr<ZQGraphic> Quillray3AppDelegate::creationToolIsoscelesGraphicPrototypeForEventInEditor(
    ZQCanvasEditorTool&, const ZQEvent& event, ZQCanvasEditor&)
{
    return shapePrototype(5, event);
}

std::shared_ptr<ZQGraphic>
Quillray3AppDelegate::creationToolRightTriangleGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&,
                                                                                const ZQEvent& event,
                                                                                ZQCanvasEditor&)
{
    return shapePrototype(6, event);
}

platform::Rect Quillray3AppDelegate::isoscelesCreationToolProposeRectAnchorForGraphicWithEvent(
    ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic& graphic, const ZQEvent&)
{
    return {rect.origin, ZQPathGraphic::constrainSizeWithStrokeWidth(rect.size, graphic.strokeWidth())};
}

platform::Rect Quillray3AppDelegate::rightTriangleCreationToolProposeRectAnchorForGraphicWithEvent(
    ZQCanvasEditorTool&, const platform::Rect& rect, platform::Point, ZQGraphic& graphic, const ZQEvent&)
{
    return {rect.origin, ZQPathGraphic::constrainSizeWithStrokeWidth(rect.size, graphic.strokeWidth())};
}

void Quillray3AppDelegate::creationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                                ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::lineToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                            ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::circleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic&,
                                                                      ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::isoscelesCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&,
                                                                         ZQGraphic&, ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

void Quillray3AppDelegate::rightTriangleCreationToolDidCreateGraphicInEditor(ZQCanvasEditorTool&,
                                                                             ZQGraphic&,
                                                                             ZQCanvasEditor&)
{
    if (canvasEditor)
        canvasEditor->clearAnchorPoint();
}

} // namespace quillray
