// Quillray3AppDelegate: capture, saving, printing, white board, background picture, on-screen
// keyboard, page keys, undo, clearing, leaving and the login item.
//
// Saving and printing take a picture of the screen that holds the overlay, drawings and
// desktop together, with the program's own bars and panels off the screen. The picture is
// taken in process (ScreenCapture) and also replaces the pasteboard's contents. A capture that
// fails is reported and nothing is written or printed; a failed write is reported too.
// Pauses that let windows leave the screen run the event loop (they never block it).
#include "annotation/app/Quillray3AppDelegate.h"

#include "annotation/app/KVLAddition.h"
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/ScreenAreaChooser.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/ImageFileWriter.h"
#include "platform/desktop/KeyboardViewer.h"
#include "platform/desktop/LoginItems.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/Printer.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace quillray {

struct Quillray3AppDelegate::CommandState {
    // The save panel while it runs (syncExportFormat reaches it there).
    std::unique_ptr<platform::SavePanel> savePanel;
    // The last capture: its picture, or why it failed.
    platform::CaptureResult capture;
    // A save or print is under way (a second one asked for meanwhile is ignored).
    bool busy = false;
};

namespace {

using platform::Services;
using platform::WindowLevel;
using namespace std::chrono_literals;

constexpr int pngFormatIndex = 4;
// The longest wait for the bars to leave the screen: 10 steps of 0.5 s.
constexpr int maxBarWaitSteps = 10;
const char* const backgroundPictureTypes[] = {"bmp", "jpg", "png", "jp2", "tiff", "jpeg"};

platform::UserDefaults& defaults() { return Services::get<platform::UserDefaults>(); }

void setSelectedTool(int tool) { defaults().set(SelectedToolKey, platform::PropertyList(std::int64_t{tool})); }

QString localized(const char* key)
{
    return QString::fromStdString(Services::get<platform::Bundle>().localizedString(key));
}

void orderOut(QWidget* window)
{
    if (window)
        platform::WindowStack::shared().orderOut(*window);
}

void orderFront(QWidget* window)
{
    if (window)
        platform::WindowStack::shared().orderFront(*window);
}

// A tool-bar window is made to be ordered front; one never made was never shown, so ordering
// it out or looking at it leaves it unmade.
template <class T>
void orderOut(const MainToolBarOutlet<T>& outlet)
{
    orderOut(outlet.made());
}

template <class T>
void orderFront(const MainToolBarOutlet<T>& outlet)
{
    orderFront(outlet.get());
}

// The opening of a save or print: the command state, made on first use, is marked as busy
// for the scope (also when it ends by an exception) and kept alive meanwhile. Opens nothing
// while another save or print is under way.
template <class State>
class BusyScope {
public:
    explicit BusyScope(std::shared_ptr<State>& slot)
    {
        if (!slot)
            slot = std::make_shared<State>();
        if (slot->busy)
            return;
        state_ = slot;
        state_->busy = true;
    }
    ~BusyScope()
    {
        if (state_)
            state_->busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    explicit operator bool() const { return state_ != nullptr; }
    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

bool isShown(const QWidget* window) { return window && window->isVisible(); }

template <class T>
bool isShown(const MainToolBarOutlet<T>& outlet)
{
    return isShown(outlet.made());
}

void showError(const std::string& message, const std::string& detail)
{
    platform::log::error(message + ": " + detail);
    Services::get<platform::Alert>().runModal(
        {message, detail, {"OK"}, platform::AlertStyle::Warning, WindowLevel::Maximum});
}

} // namespace

// ---- Saving --------------------------------------------------------------------------------

void Quillray3AppDelegate::runEventLoopFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

std::string Quillray3AppDelegate::defaultScreenshotName(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
    return std::string(text, n);
}

int Quillray3AppDelegate::exportFormatIndex() const
{
    const std::int64_t index = userDefaults().integer(exportFormatKey);
    if (platform::imageFileTypeFromIndex(static_cast<int>(index)) &&
        index == static_cast<int>(index))
        return static_cast<int>(index);
    platform::log::warning("exportFormat " + std::to_string(index) +
                           " names no picture type (0 to 5); saving as png");
    return pngFormatIndex;
}

void Quillray3AppDelegate::saveCurrentCanvasToPic(QObject*)
{
    const BusyScope busy(commandState_);
    if (!busy)
        return;
    const std::shared_ptr<CommandState> state = busy.state();

    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    savedTool = currentTool();
    // The mouse tool lets clicks through to the save panel and the desktop.
    setSelectedTool(mouseToolID);
    window->setLevel(WindowLevel::ScreenSaver);
    callOutKeyboardViewer(); // for typing the file name with the pen

    state->savePanel = Services::get<platform::FilePanels>().makeSavePanel();
    platform::SavePanel& panel = *state->savePanel;
    syncExportFormat();
    panel.setCanCreateDirectories(true);
    panel.setCanSelectHiddenExtension(true);
    panel.setAccessoryView(savePanelAccessoryView);
    panel.setLevel(WindowLevel::ScreenSaver);
    panel.setNameFieldValue(defaultScreenshotName(wallClock()));

    const platform::PanelResult result = panel.run();
    if (result.ok) {
        savePanelDidEnd(1);
        // The bars must be off the screen before the picture is taken.
        for (int step = 0; step < maxBarWaitSteps; ++step) {
            pauseForWindows(500ms);
            if (!isShown(mainToolBar) && !isShown(whiteBroadToolBar) && !isShown(TopToolBar))
                break;
        }
        Screenshots();
    } else {
        savePanelDidEnd(0);
    }
    state->savePanel.reset();
    setSelectedTool(savedTool);
}

void Quillray3AppDelegate::syncExportFormat()
{
    if (!commandState_ || !commandState_->savePanel)
        return;
    const auto type = platform::imageFileTypeFromIndex(exportFormatIndex());
    commandState_->savePanel->setAllowedExtension(std::string(platform::imageFileExtension(*type)));
}

void Quillray3AppDelegate::savePanelDidEnd(int returnCode)
{
    if (returnCode == 1) {
        platform::ColorPanel& colorPanel = platform::ColorPanel::shared();
        isShapePanelFront = isShown(shapePanel);
        orderOut(shapePanel);
        isWidthPanelFront = isShown(widthPanel);
        orderOut(widthPanel);
        isColorPanelFront = colorPanel.isVisible();
        colorPanel.orderOut();
        isSettingPanelFront = isShown(settingPanel);
        orderOut(settingPanel);
        orderOut(settingTopPanel);
        orderOut(whiteBroadToolBar);
        orderOut(TopBroadToolBar);
        orderOut(mainToolBar);
        orderOut(TopToolBar);
        orderOut(statusStandInWindow());
    }
    closeKeyboardViewer();
    window->setLevel(WindowLevel::ScreenSaver);
    if (commandState_ && commandState_->savePanel)
        commandState_->savePanel->orderOut();
}

void Quillray3AppDelegate::Screenshots()
{
    // The destination is known before the capture starts.
    pendingScreenshotURL = commandState_ && commandState_->savePanel ? commandState_->savePanel->url() : "";
    startScreenShot(false);
}

namespace {
void bringPanelsBack(Quillray3AppDelegate& d, bool barsToo);
} // namespace

void Quillray3AppDelegate::startScreenShot(bool interactive)
{
    if (!commandState_)
        commandState_ = std::make_shared<CommandState>();
    pauseForWindows(500ms);
    if (currentScreenIndex != 0)
        if (const auto frame = screenFrame(currentScreenIndex))
            window->setFrame(*frame);
    if (interactive) {
        // The user drags out the area on the overlay's screen; Escape takes no picture.
        std::optional<QRect> screen = screenFrame(currentScreenIndex);
        if (!screen && window)
            screen = window->frame();
        const std::optional<QRect> area = ScreenAreaChooser::chooseArea(screen.value_or(QRect()));
        if (!area) {
            pendingScreenshotURL.clear();
            commandState_->capture = {};
            bringPanelsBack(*this, true);
            return;
        }
        commandState_->capture = screenCapture().captureArea(*area);
    } else {
        commandState_->capture = screenCapture().captureScreen(currentScreenIndex);
    }
    if (commandState_->capture.ok())
        Services::get<platform::Pasteboard>().setImage(commandState_->capture.image);
    screenshotTaken();
}

namespace {

// The remembered panels come back; with vertical bars the vertical bar of the mode, with
// horizontal ones the horizontal bar of the mode (and on the white board its vertical bar,
// which that mode shows in either orientation). The status stand-in, off the picture too,
// always comes back.
void bringPanelsBack(Quillray3AppDelegate& d, bool barsToo)
{
    orderFront(d.statusStandInWindow());
    if (d.isShapePanelFront)
        orderFront(d.shapePanel);
    if (d.isWidthPanelFront)
        orderFront(d.widthPanel);
    if (d.isColorPanelFront)
        platform::ColorPanel::shared().orderFront();
    if (d.isSettingPanelFront)
        orderFront(d.isRLTBpanelMode ? d.settingTopPanel : d.settingPanel);
    if (!barsToo)
        return;
    if (!d.isRLTBpanelMode) {
        orderFront(d.isWhiteBoardMode ? d.whiteBroadToolBar : d.mainToolBar);
    } else {
        orderFront(d.isWhiteBoardMode ? d.TopBroadToolBar : d.TopToolBar);
        if (d.isWhiteBoardMode)
            orderFront(d.whiteBroadToolBar);
    }
}

} // namespace

void Quillray3AppDelegate::screenshotTaken()
{
    const std::string destination = pendingScreenshotURL;
    pendingScreenshotURL.clear();
    const platform::CaptureResult capture =
        commandState_ ? commandState_->capture : platform::CaptureResult::failure("nothing was captured");
    if (commandState_)
        commandState_->capture = {};
    bringPanelsBack(*this, true);

    if (!capture.ok()) {
        showError("The screen could not be captured; nothing was saved", capture.error);
        return;
    }
    if (destination.empty()) {
        showError("The picture could not be saved", "no file was chosen");
        return;
    }
    const std::weak_ptr<CommandState> alive = commandState_;
    Services::get<platform::ImageFileWriter>().writeInBackground(
        kvl::bitmapRepresentation(capture.image), exportFormatIndex(), destination,
        [alive, destination](const platform::ImageWriteResult& result) {
            if (alive.expired())
                return;
            if (result.ok())
                platform::log::info("Quillray3: saved the screen to " + destination);
            else
                showError("The picture could not be saved", result.error);
        });
}

// ---- Printing ------------------------------------------------------------------------------

void Quillray3AppDelegate::printJob(QObject*)
{
    const BusyScope busy(commandState_);
    if (!busy)
        return;
    const std::shared_ptr<CommandState> state = busy.state();

    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    platform::ColorPanel& colorPanel = platform::ColorPanel::shared();
    isShapePanelFront = isShown(shapePanel);
    orderOut(shapePanel);
    isWidthPanelFront = isShown(widthPanel);
    orderOut(widthPanel);
    isColorPanelFront = colorPanel.isVisible();
    colorPanel.orderOut();
    isSettingPanelFront = isShown(settingPanel);
    orderOut(isRLTBpanelMode ? settingTopPanel : settingPanel);
    orderOut(isWhiteBoardMode ? whiteBroadToolBar : mainToolBar);
    orderOut(TopToolBar);
    orderOut(TopBroadToolBar);
    orderOut(statusStandInWindow());
    pauseForWindows(250ms);

    if (currentScreenIndex != 0)
        if (const auto frame = screenFrame(currentScreenIndex))
            window->setFrame(*frame);
    state->capture = screenCapture().captureScreen(currentScreenIndex);
    if (state->capture.ok())
        Services::get<platform::Pasteboard>().setImage(state->capture.image);
    printJobScreenShotTaken();
}

void Quillray3AppDelegate::printJobScreenShotTaken()
{
    clearCursor();
    const platform::CaptureResult capture =
        commandState_ ? commandState_->capture : platform::CaptureResult::failure("nothing was captured");
    if (commandState_)
        commandState_->capture = {};
    bringPanelsBack(*this, false);
    orderFront(isWhiteBoardMode ? whiteBroadToolBar : mainToolBar);
    if (!capture.ok()) {
        showError("The screen could not be captured; nothing was printed", capture.error);
        return;
    }

    const platform::Size page = canvasEditor->canvas() ? canvasEditor->canvas()->size()
                                                       : platform::Size{static_cast<float>(capture.image.width()),
                                                                        static_cast<float>(capture.image.height())};
    window->setLevel(WindowLevel::ScreenSaver);
    setSelectedTool(mouseToolID);
    platform::PrintRequest request;
    request.image = kvl::bitmapRepresentation(capture.image);
    request.viewSize = QSizeF(page.width, page.height);
    request.paperSize = QSizeF(page.width + 200.0, page.height + 200.0);
    request.orientation = platform::PaperOrientation::Landscape;
    request.jobName = "Inkmarrow";
    const platform::PrintResult printed = Services::get<platform::Printer>().print(request);
    if (printed.status == platform::PrintResult::Status::Failed)
        showError("The screen could not be printed", printed.error);
    window->setLevel(WindowLevel::ScreenSaver);
}

// ---- White board and background picture ----------------------------------------------------

void Quillray3AppDelegate::enterWhiteBoard(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    isWhiteBoardMode = !isWhiteBoardMode;
    updateWindowStatus();
    ZQCanvas* page = canvasEditor->canvas();
    if (isWhiteBoardMode) {
        if (currentTool() == mouseToolID)
            setSelectedTool(redPenToolID);
        refreshColorButton();
        if (isRLTBpanelMode) {
            orderOut(TopToolBar);
            orderFront(TopBroadToolBar);
        } else {
            orderOut(mainToolBar);
            orderOut(whiteBroadToolBar);
        }
        window->setOpaque(true);
        window->setBackgroundColor(platform::Color::white());
        if (page) {
            page->setBackgroundColor(platform::Color::white());
            if (!bgImage.isNull())
                page->setBackgroundImage(bgImage);
        }
        orderFront(whiteBroadToolBar);
    } else {
        refreshColorButton();
        if (isRLTBpanelMode) {
            orderFront(TopToolBar);
            orderOut(TopBroadToolBar);
        } else {
            orderFront(mainToolBar);
            orderOut(whiteBroadToolBar);
        }
        window->setOpaque(false);
        window->setBackgroundColor(platform::Color::clear());
        if (page) {
            page->setBackgroundColor(platform::Color::clear());
            page->setBackgroundImage(QImage());
        }
    }
    window->setLevel(WindowLevel::ScreenSaver);
}

void Quillray3AppDelegate::insertBackgroundImage(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    // The open panel comes in front of the overlay.
    window->setLevel(WindowLevel::Normal);
    platform::OpenPanelRequest request;
    request.directory = bundle().resourcePath() + "/BG IMG";
    request.allowedTypes.assign(std::begin(backgroundPictureTypes), std::end(backgroundPictureTypes));
    request.level = WindowLevel::Maximum;
    const platform::PanelResult chosen = Services::get<platform::FilePanels>().runOpenPanel(request);
    if (chosen.ok && !chosen.path.empty()) {
        platform::DecodedImage picture = platform::readImageFile(chosen.path);
        if (!picture.ok())
            platform::log::warning("Quillray3: background picture: " + picture.error);
        bgImage = picture.ok() ? std::move(picture.image) : QImage();
        if (ZQCanvas* page = canvasEditor->canvas())
            page->setBackgroundImage(bgImage);
        pauseForWindows(100ms);
    }
    canvasEditor->resetCursorRects();
    window->setLevel(WindowLevel::ScreenSaver);
}

void Quillray3AppDelegate::clearBackground(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    bgImage = QImage();
    if (ZQCanvas* page = canvasEditor->canvas())
        page->setBackgroundImage(QImage());
}

// ---- On-screen keyboard and page keys ------------------------------------------------------

void Quillray3AppDelegate::keybarodViewerButtonClick(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    setSelectedTool(mouseToolID);
    callOutKeyboardViewer();
}

void Quillray3AppDelegate::closeKeyboardWarningWindow(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    orderOut(keyboardWarningPanel);
}

void Quillray3AppDelegate::callOutKeyboardViewer()
{
    const platform::KeyboardViewerResult shown = keyboardViewer().show();
    if (shown.ok())
        return;
    platform::log::warning("Quillray3: on-screen keyboard: " + shown.error);
    if (keyboardWarningPanel) {
        windowStack().setLevel(*keyboardWarningPanel, WindowLevel::ScreenSaver);
        windowStack().orderFront(*keyboardWarningPanel);
    }
}

void Quillray3AppDelegate::closeKeyboardViewer()
{
    const platform::KeyboardViewerResult hidden = keyboardViewer().hide();
    platform::log::info("status: " + std::string(hidden.ok() ? "0" : hidden.error));
}

namespace {

void postPageKey(Quillray3AppDelegate& d, platform::PostedKey key)
{
    d.clearCursor();
    d.showSubwindows(false);
    platform::EventPoster& poster = d.eventPoster();
    const bool down = poster.postKeyEvent(key, true);
    const bool up = poster.postKeyEvent(key, false);
    if (!down || !up)
        platform::log::warning(std::string("Quillray3: the key ") + platform::postedKeyName(key) +
                               " could not be posted (" + std::string(poster.backendName()) + ")");
}

} // namespace

void Quillray3AppDelegate::pageUp(QObject*) { postPageKey(*this, platform::PostedKey::PageUp); }

void Quillray3AppDelegate::pageDown(QObject*) { postPageKey(*this, platform::PostedKey::PageDown); }

// ---- Undo, clearing, selecting, leaving ----------------------------------------------------

void Quillray3AppDelegate::undoClicked(QObject*)
{
    // However many graphics the step changes, the editor follows once.
    const ZQCanvasEditor::SelectionChanges changes(*canvasEditor);
    canvasEditor->unselectAllGraphics();
    if (platform::UndoManager* manager = undoManager(); manager && manager->canUndo())
        manager->undo();
}

void Quillray3AppDelegate::clearAll(QObject*)
{
    clearCursor();
    showSubwindows(false);
    canvasEditor->unselectAllGraphics();
    canvasEditor->deleteAll();
}

void Quillray3AppDelegate::enableSelect(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    setSelectedTool(selectToolID);
}

void Quillray3AppDelegate::exit(QObject*)
{
    clearCursor();
    canvasEditor->unselectAllGraphics();
    showSubwindows(false);
    setSelectedTool(mouseToolID);
    window->setLevel(WindowLevel::Normal);
    platform::AlertRequest request;
    request.messageText = "Inkmarrow";
    request.informativeText = localized("Terminate?").toStdString();
    request.buttons = {"OK", "Cancel"};
    request.style = platform::AlertStyle::Warning;
    request.level = WindowLevel::Maximum;
    if (Services::get<platform::Alert>().runModal(request) == 0) {
        setSelectedTool(redPenToolID);
        alertDidEnd(0);
        return;
    }
    window->setLevel(WindowLevel::ScreenSaver);
}

void Quillray3AppDelegate::alertDidEnd(int)
{
    platform::exitProgram(0, "Quillray3: the user chose Exit");
}

// ---- Login item ----------------------------------------------------------------------------

void Quillray3AppDelegate::processLaunchAtStartUp()
{
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    if (executable.empty())
        return;
    platform::LoginItems& items = loginItems();
    const std::vector<platform::LoginItem> all = items.items();
    // Every window update checks the items; the list is logged when it is not the one logged
    // last, not at every check.
    std::vector<std::string> files;
    for (const platform::LoginItem& item : all)
        files.push_back(item.file);
    if (files != loggedLoginItems_) {
        for (std::size_t i = 0; i < files.size(); ++i)
            platform::log::debug("loginItems " + std::to_string(i) + " -" + files[i]);
        loggedLoginItems_ = std::move(files);
    }
    // The program needs X11 (the overlay, click-through, screen grabs), also on a Wayland
    // login: the item starts it with the xcb platform.
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=xcb"};
    // An item the user switched off counts as present: it is never added again behind the
    // user's back. The program's own item made before it set the platform is brought up to
    // date; any other item that starts it is the user's and stays as it is.
    if (items.contains(executable)) {
        const std::string self = QFileInfo(QString::fromStdString(executable)).canonicalFilePath().toStdString();
        const auto stale = std::find_if(all.begin(), all.end(), [&](const platform::LoginItem& item) {
            const bool own = QFileInfo(QString::fromStdString(item.file)).fileName() == "Quillray3.desktop";
            return own && !item.hidden && (item.executable == executable || item.executable == self) &&
                   item.environment != environment;
        });
        if (stale == all.end())
            return;
    }
    const platform::LoginItemResult added = items.add("Quillray3", executable, environment);
    if (!added.ok() && !loginItemFailureLogged_) {
        loginItemFailureLogged_ = true;
        platform::log::warning("Quillray3: the login item could not be added: " + added.error);
    }
}

} // namespace quillray
