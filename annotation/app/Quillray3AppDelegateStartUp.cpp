// Quillray3AppDelegate: start-up - the overlay going up, the status menu and the About panel,
// the tool-bar file and its outlets, and the windows kept above the overlay.
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/EditKeyBindings.h"
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQDocument.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/StatusBar.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <QAction>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMenu>
#include <QMessageBox>
#include <QSpacerItem>
#include <QWindow>

#include <type_traits>
#include <utility>

namespace quillray {

namespace {

using platform::Services;

QString localized(const char* key)
{
    return QString::fromStdString(Services::get<platform::Bundle>().localizedString(key));
}

} // namespace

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

} // namespace quillray
