// The controller's class initialiser and start-up: the screens, the edition lists, the wait
// for the device link, the windows' levels and places, the calibration centre and the ways
// the program ends that begin here.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/BusyIndicator.h"
#include "setup/app/CameraWindow.h"
#include "setup/app/CeilingFrontPanel.h"
#include "setup/app/ControllerState.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/MainCkey.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/SetupPlacement.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/app/minUI.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/StatusBar.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/InterfaceThread.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/foundation/UserDefaults.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QWindow>

#include <algorithm>
#include <charconv>

namespace tessivane {

namespace {

// The start-up's wait for the link blocks this thread for seconds: the status item's picture
// is drawn before it. The stand-in window gets up to 300 ms to be mapped and is then painted;
// a tray item gets one pass. No input and no device notice is handled meanwhile.
void putStatusItemOnScreen(platform::StatusItem& item)
{
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    QWidget* window = item.standInWindow();
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(flags, 20);
        if (window && window->windowHandle() && window->windowHandle()->isExposed()) {
            window->repaint();
            return;
        }
    } while (window && window->isVisible() && clock.elapsed() < 300);
}

// The integer value of a text: leading blanks, a sign and digits; 0 when there are none.
int integerValue(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0;
}

platform::ScreenCoordinates coordinatesForMainScreen(const std::vector<QRect>& screens)
{
    return platform::ScreenCoordinates(screens.empty() ? QRect() : screens.front());
}

platform::Size sizeOf(const QWidget& window)
{
    return {float(window.width()), float(window.height())};
}

} // namespace

OsVersion osVersionFromProductVersion(std::string_view productVersion)
{
    OsVersion v;
    v.major = integerValue(productVersion);
    if (productVersion.size() > 3)
        v.minor = integerValue(productVersion.substr(3, 3));
    return v;
}

QFont AttributedTitle::font() const
{
    QFont f("Times");
    f.setPointSizeF(size > 0 ? size : 14);
    return f;
}

AttributedTitle QuillrayVQ3Controller::setFontColor(Qt::Alignment alignment, double size, const QColor& colour,
                                                    const QString& text)
{
    return AttributedTitle{text, colour, alignment, size > 0 ? size : 14};
}

void applyTitle(QWidget& control, const AttributedTitle& title)
{
    control.setFont(title.font());
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, title.colour);
    palette.setColor(QPalette::ButtonText, title.colour);
    control.setPalette(palette);
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        button->setText(title.text);
    } else if (auto* label = qobject_cast<QLabel*>(&control)) {
        label->setText(title.text);
        label->setAlignment(title.alignment);
    }
}

// ---- Class initialiser ---------------------------------------------------------------------

std::shared_ptr<QuillrayVQ3Controller> QuillrayVQ3Controller::make()
{
    if (!ui::classInitialized.exchange(true))
        initialize();
    std::shared_ptr<QuillrayVQ3Controller> controller(new QuillrayVQ3Controller);
    controller->installDeviceWorkRunner();
    return controller;
}

void QuillrayVQ3Controller::initialize()
{
    // 1-2. The screens at start; the first is the one the windows go on.
    const std::vector<QRect> screens = platform::Services::get<platform::DesktopGeometry>().screenFrames();
    const auto coords = coordinatesForMainScreen(screens);
    // 3-4. The three lists and the edition.
    auto lists = std::make_shared<const EditionConfig>(EditionConfig::load());
    ui::editionIndex = lists->controlNumberType();
    ui::with([&](ui::Tables& t) {
        t.screenList = screens;
        t.screenCount = 0;
        t.screenTable = {};
        for (const QRect& frame : screens) {
            if (t.screenCount == static_cast<int>(t.screenTable.size()))
                break;   // room for three
            t.screenTable[static_cast<std::size_t>(t.screenCount++)] = coords.fromQt(frame);
        }
        t.uiScreenFrame = t.screenTable[0];
        t.uiScreen = screens.empty() ? QRect() : screens.front();
        t.editionLists = lists;
    });
    // 5. "System Setting.plist" is the registration domain.
    registerSystemSettingDefaults(*lists);
}

QuillrayVQ3Controller::QuillrayVQ3Controller() = default;

QuillrayVQ3Controller::~QuillrayVQ3Controller()
{
    closing_ = true;
    {
        std::lock_guard lock(restartMutex_);
        restartThread_.join("monitor restart");
    }
    joinCalibrationEntry();
    stopDeviceWork();
    stopMonitor();
    delete statusMenu_.data();
}

EventGeneratorVQ3& QuillrayVQ3Controller::deviceLink() { return EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

// ---- The program's end ----------------------------------------------------------------------

void QuillrayVQ3Controller::beginProgramEnd()
{
    if (closing_.exchange(true))
        return;
    ui::monitorStopFlag = 1;
    wakeMonitor();
    {
        std::lock_guard lock(deviceWorkMutex_);
        dropDeviceWorkLocked();
    }
    auto& l = deviceLink();
    // From here on the link sends nothing and starts nothing; the forms' loops end at their
    // next step.
    l.beginLinkEnd();
    l.stopAutoFormsAtEnd();
}

bool QuillrayVQ3Controller::endProgram()
{
    beginProgramEnd();
    auto& l = deviceLink();
    bool all = true;
    {
        std::lock_guard lock(restartMutex_);
        all = restartThread_.joinWithin("monitor restart") && all;
    }
    all = joinCalibrationEntry() && all;
    all = stopDeviceWork() && all;
    all = l.joinFormThreads() && all;
    all = l.joinAutoForms() && all;
    all = stopMonitor() && all;
    uvcAnalysis().stop();
    l.joinGainTableUpload();
    return all;
}

// A calibration or a form cut by the end left the device in its calibration set-up: its
// normal mode goes back as the camera profile would have put it (a calibration's device mode
// and lens and driverless mode; a form's lens and driverless mode and photo mode off), unless
// the device is gone or does not answer, also to the read of an anti-IR level it has not
// reported. Nothing else is written, so that the end stays short on a slow device; the rest of
// the profile comes back with the next start.
void QuillrayVQ3Controller::restoreNormalModeAtEnd()
{
    // The end runs on the interface thread once its loop has ended: the device's answers are
    // waited for on a thread of their own, within a bound that takes the three commands'
    // attempts on a slow kit (about 1.4 s each).
    if (platform::onInterfaceThread()) {
        std::shared_ptr<QuillrayVQ3Controller> self = shared_from_this();
        WorkerThread restore([self] { self->restoreNormalModeAtEnd(); });
        restore.joinWithin("restore of the device's normal mode", std::chrono::milliseconds(4500));
        return;
    }
    const int setUpFor = link::device.setUpFor.exchange(link::SetUpForNothing);
    auto& l = deviceLink();
    if (setUpFor == link::SetUpForNothing)
        return;
    if (link::device.deviceRemoved.load() != 0 || !link::device.devicePresent.load() || l.HidStart() == 0
        || l.kitNotAnswering()) {
        platform::log::info("The program ends with the device in its calibration set-up: the device is gone or does "
                            "not answer, so its normal mode is not put back.");
        return;
    }
    // The forms' stop set the mode to 0, which closes the command path too.
    link::device.autoFormMode = 100;
    const bool newer = newerModel();
    const platform::VersionNumbers os{ui::osMajorVersion.load(), ui::osMinorVersion.load()};
    bool answered = false;
    bool unread = false;
    // At most three commands go out (with their attempts), whichever set-up is put back.
    l.runEndCommands([&] {
        // A device that does not take the first command is not asked more.
        if (setUpFor == link::SetUpForCalibration) {
            l.DeviceModeTP(1, ui::deviceModeSetting.load(), os.atLeast(10, 10) ? 2 : 1);
            if (!l.lastCommandAccepted())
                return;
        }
        // The lens command carries the device's anti-IR level (an older model's smoothing
        // too): one the device has not reported is read first; while it stays unread nothing
        // that carries it is sent, and a device that did not answer is not asked more.
        std::vector<int> carried{41};
        if (!newer)
            carried.push_back(19);
        if (!deviceValuesRead(l, carried)) {
            unread = true;
            return;
        }
        const auto block = ui::deviceSettingsBlock();
        l.LensCalibrationDriverlessModeEnable(1, 1, ui::osTypeSetting.load(), newer ? SmointNumber(0) : block[19],
                                              ui::antiIrLevel.load());
        // A form left the camera in photo mode.
        if (setUpFor == link::SetUpForForm && l.lastCommandAccepted())
            l.UpdatePhotoMode(0xF1, 0, newer ? 0 : 1, newer ? 0 : 64);
        answered = l.lastCommandAccepted();
    });
    platform::log::info(answered ? "The program ends: the device is back in its normal mode."
                        : unread ? "The program ends: the device did not answer the read of its anti-IR level, so "
                                   "its normal mode is not put back; nothing was sent on its strength."
                                 : "The program ends: the device did not take its normal mode back.");
}

void QuillrayVQ3Controller::makeWindows()
{
    if (LightPanel_)
        return;
    LightPanel_ = std::make_unique<LightPanel>();
    InfoWindow_ = std::make_unique<InfoWindow>();
    LanguageWindow_ = std::make_unique<LanguageWindow>();
    AboutWindows_ = std::make_unique<AboutWindows>();
    Laseritem_ = std::make_unique<Laseritem>();
    minUI_ = std::make_unique<minUI>();
    DebugWindows_ = std::make_unique<DebugWindows>();
    TouchAreaWindows_ = std::make_unique<TouchAreaWindows>();
    CeilingFrontPanel_ = std::make_unique<tessivane::CeilingFrontPanel>();
    Coordwindow_ = std::make_unique<tessivane::Coordwindow>();
    CurtainTouch_ = std::make_unique<CurtainTouch>();
    PreviewPanel_ = std::make_unique<PreviewPanel>();
    CameraWindow_ = std::make_unique<CameraWindow>();
    connectDebugTools();
}

std::vector<QWidget*> QuillrayVQ3Controller::allWindows() const
{
    std::vector<QWidget*> all;
    for (QWidget* w : std::initializer_list<QWidget*>{
             LightPanel_.get(), InfoWindow_.get(), LanguageWindow_.get(), AboutWindows_.get(), Laseritem_.get(),
             minUI_.get(), DebugWindows_.get(), TouchAreaWindows_.get(), CeilingFrontPanel_.get(), Coordwindow_.get(),
             CurtainTouch_.get(), PreviewPanel_.get(), CameraWindow_.get()})
        if (w)
            all.push_back(w);
    return all;
}

// ---- Start-up ------------------------------------------------------------------------------

void QuillrayVQ3Controller::awakeFromNib()
{
    // 1. The system version.
    const OsVersion os = osVersionFromProductVersion(platform::Services::get<platform::SystemVersion>().productVersion());
    ui::osMajorVersion = os.major;
    ui::osMinorVersion = os.minor;

    makeWindows();
    wirePanels();
    // 2. The first start only.
    if (ui::firstReadoutDone.load() == 0) {
        for (const char* skin : {"S1_3_1", "S1_3", "S2_2_1", "S2_2", "S3_2_1", "S3_2", "S4_2_1", "S4_2", "S5_3_1",
                                 "S5_3"})
            icon_name_type(skin, "png", LightPanel_->findChild<QWidget*>(skin));
        icon_name_type("btn-ok-n", "png", LightPanel_->findChild<QWidget*>("StartCalibration"));
        icon_name_type("win-close-s-r", "png", LightPanel_->findChild<QWidget*>("win_close_s_r"));
        icon_name_type("win-close-s-l", "png", LightPanel_->findChild<QWidget*>("win_close_s_l"));
        icon_name_type("Source", "png", LightPanel_->control<QWidget>("HDMI1_SW"));
        icon_name_type("About", "png", LightPanel_->findChild<QWidget*>("AboutLogo"));

        // The item shows the unplugged picture from the moment it exists: the wait for the
        // link below may take seconds without a device.
        if (!statusItem_) {
            statusItem_ = platform::Services::get<platform::StatusBar>().makeStatusItem();
            icon_name_type("disconn", "png", nullptr);
            putStatusItemOnScreen(*statusItem_);
        }
        ui::with([](ui::Tables& t) { t.launchScreenSize = t.uiScreenFrame.size; });

        // The first use of the link creates it and starts an attached device; the wait for its
        // HID link and the read-out run on the device thread (below).
        deviceLink();

        auto& stack = platform::WindowStack::shared();
        for (QWidget* w : std::initializer_list<QWidget*>{LightPanel_.get(), LanguageWindow_.get(), InfoWindow_.get(),
                                                          AboutWindows_.get()})
            stack.setLevel(*w, platform::WindowLevel::ScreenSaver);
        placeWindows();

        ui::monitorStopFlag = 0;
        startMonitor();
        About_name_type();
        placeMinUI();
        WrideStandDefautlts("Trouble-shooting Viewer", 4);
    }

    // 3. The status item shows "disconn" until a device is ready; the menu.
    if (statusItem_)
        icon_name_type("disconn", "png", nullptr);
    setStatusMenu();
    // 4-6.
    chackScreen();
    deviceLink().logMessageNumber(ui::logLevel.load());
    ui::uiReady = 0;

    // 7. A device of the edition is attached.
    if (deviceLink().isDevicePlugIn()) {
        const int edition = deviceLink().modeTypePid();
        ui::editionIndex = edition;
        const auto lists = ui::editionLists();
        if (auto* label = LightPanel_->control<QLabel>("Glintmesh"))
            label->setText(QString::fromStdString(lists->textAt("AppNameType", edition)));
        deviceLink().screenRatio(static_cast<int>(lists->intAt("Calibration_Number", edition)));
        ui::devicePid = static_cast<int>(lists->productIdAt(edition));
        const auto& size = lists->vq().get("ImageSize");
        ui::sensorWidth = static_cast<int>(EditionConfig::entry(size.get("IMAGE_WIDTH"), edition).integer());
        ui::sensorHeight = static_cast<int>(EditionConfig::entry(size.get("IMAGE_HEIGHT"), edition).integer());
    }

    // 8. The engineering debug window.
    if (platform::Services::get<platform::UserDefaults>().boolean("Debug Window")) {
        ui::debugWindowEnabled = 1;
        Dwindow();
    }
    // 9-10. Registration with the link; every touch-area save uploads a gain table on a thread
    // of its own.
    deviceLink().setDeviceDelegate(shared_from_this());
    deviceLink().setGainTableUpload([](EventGeneratorVQ3& l) { l.startWriteRanigGain(); });
    // 2.4, 7.5, 10, 13 and 14: the device's part, on the device thread, in this order.
    const bool firstStart = ui::firstReadoutDone.load() == 0;
    runDeviceWork([this, firstStart] { startUpDevice(firstStart); });
    // 11-12.
    sleepTwoTime(5);
    ui::appStarted = 1;
}

void QuillrayVQ3Controller::startUpDevice(bool firstStart)
{
    auto& l = deviceLink();
    // The wait for the HID link. A device whose link does not come up gets a few passes
    // (each may wait about 5 s); then start-up goes on not ready, and its arrival finishes it.
    if (firstStart) {
        for (int pass = 1;; ++pass) {
            sleepTwoTime(0.5);
            ReadDefValue();
            if (pass >= kStartupWaitPasses || l.HidStart() != 0 || !l.isDevicePlugIn())
                break;
        }
        // The windows are placed for the edition the read-out found (placed first with the one
        // the lists start with, so that they are never without a place).
        onMain([this] {
            placeWindows();
            About_name_type();
        });
    }
    // 7.5. The read-out and set-up of the attached device.
    if (l.isDevicePlugIn())
        setUpAddedDevice(l);
    // 10.
    if (ui::uiReady.load() != 0) {
        l.setInfoMessage(shared_from_this());
        if (ui::uiReady.load() == 1 && ui::debugWindowEnabled.load() == 1)
            l.AllDataArray_(0);
    }
    // 13. Hardware variants 1 and 2 open the settings panel.
    if (const int variant = ui::hardwareVariant.load(); variant == 1 || variant == 2)
        onMain([this] { tCLingOpen(0); });
    // 14. A device in driverless mode goes back to host mode, and the program ends.
    driverlessExit();
}

bool QuillrayVQ3Controller::driverlessExit()
{
    const auto block = ui::deviceSettingsBlock();
    if (block[13] != 1)
        return false;
    // Only a driverless mode the device itself reported, with its lens calibration and anti-IR
    // level, is switched back and saved: a value left by an unanswered read is no mode of the
    // device's (the next start reads it again).
    if (!commands::registersKnown({12, 13, 41})) {
        platform::log::error("The device's driverless mode was not switched back: its read was not answered.");
        return false;
    }
    auto& l = deviceLink();
    l.LensCalibrationDriverlessModeEnable(1, block[12], 0, block[19], block[41]);
    l.SaveActiveSetting(1);
    l.ResetUSBDriver();
    platform::exitProgram(0, "The device was switched back from driverless mode; it starts anew.");
    return true;
}

int QuillrayVQ3Controller::appOpen() const { return ui::appStarted.load(); }

void QuillrayVQ3Controller::placeWindows()
{
    const auto tables = ui::snapshot();
    const auto coords = coordinatesForMainScreen(tables.screenList);
    const platform::Rect screen = tables.uiScreenFrame;
    const int edition = ui::editionIndex.load();
    const auto lists = tables.editionLists;

    const EditionFrame panel = lists->frameAt("LightPanel", edition);
    platform::Size panelSize = sizeOf(*LightPanel_);
    if (panel.width > 0 && panel.height > 0)
        panelSize = {float(panel.width), float(panel.height)};
    LightPanel_->setGeometry(coords.toQt(placement::centred(screen, panelSize)));
    LightPanel_->update();

    const float languageHeight = static_cast<float>(
        EditionConfig::entry(lists->systemSetting().get("LanguagePanelHight"), edition).real());
    const platform::Rect language = placement::languageWindow(screen, languageHeight);
    LanguageWindow_->setGeometry(coords.toQt(language));
    InfoWindow_->setGeometry(coords.toQt(placement::infoWindow(screen)));
    AboutWindows_->setGeometry(coords.toQt(placement::aboutWindows(language, sizeOf(*AboutWindows_))));
    Laseritem_->setGeometry(coords.toQt(placement::centred(screen, sizeOf(*Laseritem_))));
    Laseritem_->update();
}

void QuillrayVQ3Controller::placeMinUI()
{
    const auto tables = ui::snapshot();
    const auto coords = coordinatesForMainScreen(tables.screenList);
    minUI_->setGeometry(coords.toQt(placement::minUI(tables.uiScreenFrame, sizeOf(*minUI_))));
    // On every desktop, so it follows the one the user works on.
    minUI_->winId();
    if (QWindow* handle = minUI_->windowHandle())
        platform::Services::get<platform::DesktopWindows>().setHint(*handle, platform::WindowHint::Sticky, true);
}

void QuillrayVQ3Controller::chackScreen()
{
    if (ui::snapshot().screenCount < 2)
        ScreenHidden(true);
    const int edition = ui::editionIndex.load();
    deviceLink().screenRatio(static_cast<int>(ui::editionLists()->intAt("Calibration_Number", edition)));
    makeCalibrationCenter();
    calibrationCompleted_ = platform::Services::get<platform::NotificationCenter>().addObserver(
        "kCalibrationCompleted", nullptr,
        [this](const platform::Notification& n) { calibrationDidComplete(n); });
}

// Observes "kCalibrationCompleted": a camera-assisted calibration closes its camera.
void QuillrayVQ3Controller::calibrationDidComplete(const platform::Notification&) { cameraAssistedCalibrationDone(); }

std::optional<link::ScreenFrame> QuillrayVQ3Controller::nsreencopy_()
{
    const QRect screen = ui::with([](ui::Tables& t) { return t.uiScreen; });
    if (screen.isEmpty())
        return std::nullopt;
    return link::ScreenFrame{double(screen.x()), double(screen.y()), double(screen.width()), double(screen.height()),
                             true};
}

void QuillrayVQ3Controller::onMain(std::function<void()> work)
{
    if (platform::isMainThread()) {
        work();
        return;
    }
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    platform::postToMainThread([self, work = std::move(work)] {
        if (self.lock())
            work();
    });
}

void QuillrayVQ3Controller::orderOut(QWidget* window)
{
    if (window)
        platform::WindowStack::shared().orderOut(*window);
}

} // namespace tessivane
