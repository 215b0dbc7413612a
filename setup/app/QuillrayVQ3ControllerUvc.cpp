// The controller's camera-assisted calibration: its two forms on the calibration centre, the
// forwards of the spot analysis (UvcAnalysis), the stage pictures on the target button, and
// the standard preview with its background frame.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/calibration/CameraMaskGeometry.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

namespace tessivane {

namespace {

int calibrationNumber()
{
    return static_cast<int>(ui::editionLists()->intAt("Calibration_Number", ui::editionIndex.load()));
}

} // namespace

std::unique_ptr<UvcAnalysis> QuillrayVQ3Controller::makeUvcAnalysis()
{
    // The controller's part of the flow; window work goes to the main thread.
    class Host final : public UvcHost {
    public:
        explicit Host(QuillrayVQ3Controller& c) : c_(c) {}
        UvcInputs uvcInputs() override
        {
            UvcInputs in;
            in.camera = c_.cameraSettings();
            in.productId = ui::devicePid.load();
            const auto block = ui::deviceSettingsBlock();
            in.quantizerThreshold = block[6];
            in.awbValue = block[1];
            in.mountingMode = link::device.mountingMode.load();
            in.profileVariant = ui::profileVariant.load();
            in.newerModel = c_.newerModel();
            const camera::MaskGeometry g = camera::maskGeometry();
            in.roiWindows = g.roiWindows;
            in.regionCells = g.regionCells;
            return in;
        }
        signed char takePicture() override { return c_.starttakePicture(); }
        std::shared_ptr<const platform::GreyFrame> frame() override { return c_.GetimageBuffer(); }
        bool openCamera() override { return c_.applicationDidFinishLaunching(1); }
        void closeCamera() override { c_.closePreview(); }
        void showStage(int stage, int target) override { c_.UVCIcoNumber(stage, target); }
        void showTargetImage(const char* name) override
        {
            c_.onMain([this, image = std::string(name)] { c_.styleCalibrationTargetImage(image); });
        }
        void brightness(int cell, int value) override { c_.BrightnessAdjustment(cell, value, 0); }
        void clearPopup(bool orderOut) override
        {
            ui::popupCode = 0;
            if (orderOut)
                c_.onMain([this] { c_.orderOut(c_.InfoWindow_.get()); });
        }
        void showPopup(int code) override { c_.TmessageInfo(code, 0, 0); }
        void startCalibrationWindow() override
        {
            c_.onMain([this] {
                // A run the user cancelled, or one that ended meanwhile, shows nothing again.
                if (uvc::analysisStop.load() == 1)
                    return;
                // A window the interface's form already runs goes on where the user is.
                const auto* centre = c_.calibrationCenter_.get();
                if (centre && centre->calibrationWindow() && centre->calibrationWindow()->isVisible())
                    return;
                c_.ManuUVCcalibration();
            });
        }
        void writeRegionGains() override
        {
            // The older models' weighted table reads the cells and the factors the spots gave
            // from the camera state.
            c_.MeWriteregiongain();
        }
        bool deviceValuesRead(const std::vector<int>& entries, const std::string& what) override
        {
            return c_.valuesReadBeforeWrite(c_.deviceLink(), entries, what);
        }

    private:
        QuillrayVQ3Controller& c_;
    };
    return std::make_unique<UvcAnalysis>(std::make_unique<Host>(*this));
}

// ---- The two forms ------------------------------------------------------------------------

void QuillrayVQ3Controller::ManuUVCcalibration()
{
    uvc::cameraAssistedRun = 1;
    cameraAssistedCalibration_ = true;
    styleCalibrationTarget(0);
    ui::instructionMode = 1;
    if (!calibrationCenter_)
        return;
    calibrationCenter_->setTotalPoints(calibrationNumber());
    calibrationCenter_->startCalibration(1);
}

void QuillrayVQ3Controller::ManuUVC_Onecalibration()
{
    // As every calibration entry: one at a time, and the device read first; a device that
    // does not answer gives popup 103 and no targets.
    if (calibrationRunning())
        return;
    startProgressBar(0);
    runCalibrationEntry([this] {
        if (!calibrationEntryReadDevice(ReadDefValue()))
            return;
        onMain([this] {
            platform::Services::get<platform::UserDefaults>().set("Calibration", platform::PropertyList(1));
            chackScreen();
            ui::instructionMode = 1;
            // A new run: the stop of the last profile reload is over, target 0 comes first.
            uvc::analysisStop = 0;
            uvc::analysisDone = 0;
            uvc::uvcTarget = 0;
            uvc::analysisTarget = 0;
            uvc::cameraAssistedRun = 1;
            cameraAssistedCalibration_ = true;
            if (calibrationCenter_) {
                calibrationCenter_->setTotalPoints(calibrationNumber());
                calibrationCenter_->startCalibration(3);
            }
            UVCIcoNumber(0, 0);
            if (ui::panelMode.load() != 0 && LightPanel_)
                platform::WindowStack::shared().orderFront(*LightPanel_);
            if (ui::profileVariant.load() != 1)
                calib::regionGainSource = 1;

            // The windows of the nine targets and the gains the spots are weighed with.
            aTmask_valueArrey();
            if (calib::gainTable().snapshot().empty())
                readGainTableVQ();
            RegionAdjPreview();
            startProgressBar(1);
            finishCalibrationEntry();
        });
    });
}

// A camera-assisted calibration whose last target is done leaves as the manual one does: its
// analyses end, the camera closes (on the device thread) and the settings panel comes back.
void QuillrayVQ3Controller::cameraAssistedCalibrationDone()
{
    if (!cameraAssistedCalibration_.exchange(false))
        return;
    runDeviceWork([this] {
        uvc_->join();
        uvc::cameraAssistedRun = 0;
        closePreview();
        onMain([this] { Win_deminiaturize(); });
    });
}

int QuillrayVQ3Controller::ManualUVCCalibrationIco(int flag) { return uvc_->ManualUVCCalibrationIco(flag); }

// ---- The analysis -------------------------------------------------------------------------

void QuillrayVQ3Controller::RunUVCAnalysis() { uvc_->RunUVCAnalysis(); }
void QuillrayVQ3Controller::RunROIAnalysis() { uvc_->RunROIAnalysis(); }
void QuillrayVQ3Controller::ThreasOldAdj() { uvc_->ThreasOldAdj(); }
void QuillrayVQ3Controller::RunThread() { uvc_->RunThread(); }
void QuillrayVQ3Controller::RegionAdjPreview() { uvc_->RegionAdjPreview(); }

int QuillrayVQ3Controller::UVC_ImageAnalysis(double x0, double y0, double x1, double y1)
{
    return uvc_->UVC_ImageAnalysis({x0, y0, x1, y1});
}

int QuillrayVQ3Controller::ROI_ImageAnalysis(double x0, double y0, double x1, double y1)
{
    const auto frame = camera::imageBuffer();
    if (!frame) {
        uvc::analysisMinValue = 1000;
        return 0;
    }
    return uvc_->ROI_ImageAnalysis({x0, y0, x1, y1}, *frame);
}

int QuillrayVQ3Controller::UVCIcoNumber(int stage, int target)
{
    const char* image = UvcAnalysis::stageImage(stage);
    onMain([this, name = std::string(image ? image : "")] { styleCalibrationTargetImage(name); });
    uvc::uvcTarget = target;
    uvc::analysisTarget = target;
    return target;
}

uvc::SpotPoint QuillrayVQ3Controller::TouchCalibrationPoint() const { return uvc_->TouchCalibrationPoint(); }

// ---- The standard preview -----------------------------------------------------------------

void QuillrayVQ3Controller::AddBackground(int) { uvc_->AddBackground(); }

void QuillrayVQ3Controller::StandPrivew()
{
    AddBackground(0);
    camera::liveViewActive = 1;
    const std::size_t pixels = static_cast<std::size_t>(std::max(ui::sensorWidth.load(), 0)) *
                               static_cast<std::size_t>(std::max(ui::sensorHeight.load(), 0));
    camera::setLiveViewMap(std::make_shared<camera::GreyMap>(pixels * 8, 0));
    camera::setGainViewMap(std::make_shared<camera::GreyMap>(pixels * 8, 0));
    applicationDidFinishLaunching(0);
    RunstandardImage();
}

std::uint8_t QuillrayVQ3Controller::uvcfpsSwitch() const { return uvc_->uvcfpsSwitch(); }

} // namespace tessivane
