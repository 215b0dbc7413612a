// The controller's debug read-back and the small windows of the debug tools: the mask and
// calibration grids of the debug window, the calibration log, the coordinate window that
// labels its rows, the laser-curtain window with its curtain types, and the curtain test.
#include "setup/app/ControllerState.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugReadBack.h"
#include "setup/app/DebugToolsState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/Laseritem.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/SetupPlacement.h"
#include "setup/app/SetupTexts.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessivane {

namespace {

// The type buttons store one of these in curtainTypeCode, and finishCurtainType sends it to the
// device with the exposure trigger.
constexpr int kCurtainJX = 0xC0;
constexpr int kCurtainZAN = 0xC1;

using ui::debugToolsArmed;

// The test's toggle back to "Start", without sending its action.
void resetCurtainToggle(CurtainTouch* window)
{
    if (auto* toggle = window ? window->control<QPushButton>("CurtainControl") : nullptr) {
        // Without the blocker the change would reach Curtain_SW(false). curtainStop has already
        // set curtainTestRunning to 0 by then, so that call would start the test again instead of
        // ending it.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(false);
        window->setTitle(toggle, texts::Start);
    }
}

platform::ScreenCoordinates mainScreenCoordinates(const ui::Tables& tables)
{
    return platform::ScreenCoordinates(tables.screenList.empty() ? QRect() : tables.screenList.front());
}

} // namespace

// ---- The read-back -------------------------------------------------------------------------

void QuillrayVQ3Controller::MSDataArray(const std::array<int, 64>& words, EventGeneratorVQ3&)
{
    const debugtools::MaskPoints points = debugtools::maskPoints(words);
    // The points are logged at levels 1 and 7 even when the debug tools are not armed; only the
    // grid in the window needs them armed.
    if (const long level = ui::logLevel.load(); level == 1 || level == 7)
        for (std::size_t i = 0; i < points.size(); ++i)
            platform::log::info("MSDataArray:" + std::to_string(i) + "{" + platform::numbers::fixed6(points[i].x) +
                                " " + platform::numbers::fixed6(points[i].y) + "}");
    if (!debugToolsArmed())
        return;
    const QString grid = QString::fromStdString(debugtools::maskGridText(points));
    // The finished text is captured by value, so the main thread needs nothing from the device's
    // buffer. The window is tested inside the task, when it is about to be used.
    onMain([this, grid] {
        if (auto* field = DebugWindows_ ? DebugWindows_->control<QLabel>("MS_1") : nullptr)
            field->setText(grid);
    });
}

void QuillrayVQ3Controller::CPDataArray(const std::vector<std::uint8_t>& buffer, EventGeneratorVQ3&)
{
    const int count = static_cast<int>(ui::editionLists()->intAt("Calibration_Number", ui::editionIndex.load()));
    const debugtools::CalibrationPoints points = debugtools::calibrationPoints(buffer, count);
    // The read-back refilled the region gains.
    onMain([this] { showRegionGainFields(); });
    // exchange reads and clears the flag in one step, so one opening of the debug window logs one
    // row and later read-backs log none. While the tools are not armed, the first test fails and
    // the flag is left as it was.
    if (!debugToolsArmed() || ui::calibrationLogArmed.exchange(0) != 1)
        return;
    const auto tables = ui::snapshot();
    // The time is taken when the data arrives, not when the main thread gets round to writing the
    // row.
    const std::string date = debugtools::calibrationLogDate(calibrationLogClock());
    // The settings and the mask are copied into the task, so the row holds the values that belong
    // to these points even if the tables change before it is written.
    onMain([this, points, date, settings = tables.deviceSettingsBlock, mask = tables.cameraMask] {
        std::string label;
        if (DebugWindows_)
            if (auto* grid = DebugWindows_->control<QLabel>("CP_1"))
                grid->setText(QString::fromStdString(debugtools::calibrationGridText(points)));
        // The label is read on the main thread because it comes from a text field. Without the
        // coordinate window it stays empty, and the row is still written.
        if (Coordwindow_)
            if (auto* field = Coordwindow_->control<QLineEdit>("CoordTextField"))
                label = field->text().toStdString();
        debugtools::appendCalibrationLogRow(debugtools::calibrationLogRow(label, date, points, settings, mask));
    });
}

// ---- The coordinate and laser-curtain windows ------------------------------------------------

void QuillrayVQ3Controller::Coordwindow()
{
    if (!Coordwindow_)
        return;
    if (ui::panelMode.load() != 0)
        panel_minimize();
    const auto tables = ui::snapshot();
    const QSize size = Coordwindow_->size();
    Coordwindow_->setGeometry(mainScreenCoordinates(tables).toQt(
        placement::centred(tables.uiScreenFrame, {float(size.width()), float(size.height())})));
    platform::WindowStack::shared().setLevel(*Coordwindow_, platform::WindowLevel::ScreenSaver);
    platform::WindowStack::shared().orderFront(*Coordwindow_);
}

void QuillrayVQ3Controller::ItemLaserWindows()
{
    // Unlike the coordinate window, this one needs uiReady to be 1, and it opens where it last
    // stood because no geometry is set.
    if (ui::uiReady.load() != 1 || !Laseritem_)
        return;
    if (ui::panelMode.load() != 0)
        panel_minimize();
    platform::WindowStack::shared().setLevel(*Laseritem_, platform::WindowLevel::ScreenSaver);
    platform::WindowStack::shared().orderFront(*Laseritem_);
}

void QuillrayVQ3Controller::ZANcurtain_SW()
{
    const int e = ui::editionIndex.load();
    // This button normally selects kCurtainZAN. An edition marked for JX, or the projector flag at
    // 1, turns it into kCurtainJX; Vellitra_SW mirrors this, so under the projector flag each
    // button gives the other's usual code.
    const bool jx = ui::editionLists()->boolAt("ThisCurtainForJX?", e) || ui::lcdProjectorFlag.load() == 1;
    ui::curtainTypeCode = jx ? kCurtainJX : kCurtainZAN;
    finishCurtainType();
}

void QuillrayVQ3Controller::Vellitra_SW()
{
    const int e = ui::editionIndex.load();
    const bool zan = ui::editionLists()->boolAt("ThisCurtainForZAN?", e) || ui::lcdProjectorFlag.load() == 1;
    ui::curtainTypeCode = zan ? kCurtainZAN : kCurtainJX;
    finishCurtainType();
}

void QuillrayVQ3Controller::finishCurtainType()
{
    // Expects curtainTypeCode to be stored already: the device task reads it only when it runs, so
    // of two quick presses the later type is sent.
    CurtainProgectorType();
    onDevice([this] {
        auto& l = deviceLink();
        // The trigger is sent before the save, so that the saved settings include the new curtain
        // type.
        l.ExposureTrigger(1, 0, ui::curtainTypeCode.load());
        l.SaveActiveSetting(1);
        PenModeType(2);
    });
}

// ---- The curtain test ------------------------------------------------------------------------

std::unique_ptr<CurtainTest> QuillrayVQ3Controller::makeCurtainTest()
{
    CurtainTest::Hooks hooks;
    // The test reaches the camera and the settings only through these hooks. The sizes and the
    // threshold are functions, not copied values, so a QS_T step made during a test counts from
    // the next time the hook is called.
    hooks.openCamera = [this] { applicationDidFinishLaunching(0); };
    hooks.takePicture = [this] { starttakePicture(); };
    hooks.sensorWidth = [] { return ui::sensorWidth.load(); };
    hooks.sensorHeight = [] { return ui::sensorHeight.load(); };
    hooks.threshold = [] { return ui::deviceSettingsBlock()[6]; };
    return std::make_unique<CurtainTest>(std::move(hooks));
}

// Only prepares the window and an empty live map. The test itself begins when the CurtainControl
// button is toggled and Curtain_SW runs.
void QuillrayVQ3Controller::CurtainMeassage()
{
    if (!CurtainTouch_)
        return;
    // 1.
    readGainTableVQ();
    // 2. The whole chosen screen.
    CurtainTouch& w = *CurtainTouch_;
    const auto tables = ui::snapshot();
    const platform::Rect screen = tables.uiScreenFrame;
    platform::WindowStack::shared().setLevel(w, platform::WindowLevel::ScreenSaver);
    w.setGeometry(mainScreenCoordinates(tables).toQt(screen));
    // 3. The markers, in the window's own coordinates.
    const CurtainTest::Layout layout = CurtainTest::layout(screen.size, tables.deviceSettingsBlock[17]);
    for (int k = 0; k < CurtainTest::kPoints; ++k)
        w.place(QStringLiteral("CurtainP%1").arg(k), layout.markers[std::size_t(k)]);
    w.place(QStringLiteral("CurtainControl"), layout.control);
    // 4.
    platform::WindowStack::shared().orderFront(w);
    // 5.
    const std::size_t pixels = static_cast<std::size_t>(std::max(ui::sensorWidth.load(), 0)) *
                               static_cast<std::size_t>(std::max(ui::sensorHeight.load(), 0));
    // The map starts with a zero for every sensor pixel. A negative width or height was counted as
    // 0 above, so 640 by -1 gives an empty map and not a huge size from the unsigned conversion.
    camera::setLiveViewMap(std::make_shared<camera::GreyMap>(pixels, 0));
}

void QuillrayVQ3Controller::Curtain_SW(bool on)
{
    // While a test runs, a toggle in either direction stops it; the value of on only goes into
    // liveViewActive.
    if (ui::curtainTestRunning.load() != 0) {
        camera::liveViewActive = on ? 1 : 0;
        curtainStop();
        return;
    }
    ui::debugWindowEnabled = 1;
    // Set before the device task is queued, so a second toggle during the start-up wait takes the
    // stop branch and does not queue another start.
    ui::curtainTestRunning = 1;
    // The touch profile from the device thread; the test starts on the main thread after it.
    onDevice([this, on] {
        deviceLink().closeTouchPriview(1);
        onMain([this, on] {
            if (ui::curtainTestRunning.load() == 0)
                return;   // stopped meanwhile
            ui::uiReady = 1;
            AddBackground(0);
            aTmask_valueArrey();
            camera::liveViewActive = on ? 1 : 0;
            onDevice([this] {
                // The wait happens on the device thread, which leaves the main thread free to
                // handle a stop in the meantime.
                sleepTwoTime(8.99);
                onMain([this] {
                    // Tested again because the test may have been stopped during the wait;
                    // starting it now would run it behind a closed window.
                    if (ui::curtainTestRunning.load() == 0)
                        return;
                    curtainTest_->start();
                    if (auto* toggle = CurtainTouch_ ? CurtainTouch_->control<QPushButton>("CurtainControl") : nullptr)
                        CurtainTouch_->setTitle(toggle, texts::Stop);
                });
            });
        });
    });
}

void QuillrayVQ3Controller::curtainStop()
{
    // The pass in progress may open the camera: it ends before the preview is left.
    curtainTest_->stop();
    ExitPreview();
    orderOut(CurtainTouch_.get());
    ui::curtainTestRunning = 0;
    resetCurtainToggle(CurtainTouch_.get());
}

void QuillrayVQ3Controller::stopCurtainTest()
{
    if (ui::curtainTestRunning.load() == 0)
        return;
    // Unlike curtainStop, this does not leave the preview, and the window work is posted to the
    // main thread. The flag is cleared at once, so start-up steps still waiting find 0 and return.
    curtainTest_->stop();
    ui::curtainTestRunning = 0;
    onMain([this] {
        orderOut(CurtainTouch_.get());
        resetCurtainToggle(CurtainTouch_.get());
    });
}

} // namespace tessivane
