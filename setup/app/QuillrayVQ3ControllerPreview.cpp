// The controller's camera preview: the preview panel with photo mode around it, its layout
// and buttons, the camera views the capture feeds, and the forwards of the camera-side touch
// mask (CameraMaskGeometry, CameraMaskThreads).
#include "setup/app/CameraImageView.h"
#include "setup/app/CameraWindow.h"
#include "setup/app/ControllerState.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/SetupPlacement.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/LinkState.h"

#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessivane {

namespace {

using std::chrono::microseconds;

constexpr int kPhotoModeWrite = 0xF1;
constexpr int kShutterWrite = 0xE1;
constexpr int kExposureWrite = 0x11;
constexpr int kAdGainWrite = 0x21;
constexpr int kAwbRead = 0x30;
// How often the raw-point display is asked to come on before the preview goes on without it.
constexpr int kRawPointTries = 200;

// The integer value of a field's text (leading blanks and a sign; 0 when there is none).
int fieldInteger(const QLineEdit* field)
{
    if (!field)
        return 0;
    const std::string text = field->text().trimmed().toStdString();
    int value = 0;
    const char* begin = text.data();
    if (!text.empty() && text.front() == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0;
}

} // namespace

// ---- Camera views ---------------------------------------------------------------------------

CameraImageView* QuillrayVQ3Controller::cameraView(PreviewView view) const
{
    const char* outlet = view == PreviewView::CustomView     ? "CustomView"
                         : view == PreviewView::preview1View ? "preview1View"
                                                             : "preview2View";
    for (QWidget* w : allWindows())
        if (auto* found = w->findChild<CameraImageView*>(outlet))
            return found;
    return nullptr;
}

void QuillrayVQ3Controller::attachPreview(PreviewChoice choice)
{
    // The views take the capture's frames on the main thread; one view at a time.
    for (PreviewView v : {PreviewView::CustomView, PreviewView::preview1View, PreviewView::preview2View})
        if (CameraImageView* view = cameraView(v)) {
            view->follow(v == choice.view ? &capture_->frameFeed() : nullptr);
            if (v == choice.view) {
                view->setGravity(choice.gravity);
                view->setAutoFillBackground(true);
                QPalette p = view->palette();
                p.setColor(QPalette::Window, Qt::black);
                view->setPalette(p);
            }
        }
    // Hardware variants 3 and 5 put each still, de-interleaved, into the touch-area window's
    // `ImagePriver` as well: their preview goes to the main panel's view, which is not shown.
    // The whole picture covers the image area, as the editor over it maps it.
    if (CameraImageView* priver = touchAreaImagePriver()) {
        const int variant = ui::hardwareVariant.load();
        priver->follow(variant == 3 || variant == 5 ? &capture_->frameFeed() : nullptr);
        priver->setGravity(PreviewGravity::Resize);
    }
}

CameraImageView* QuillrayVQ3Controller::touchAreaImagePriver() const
{
    return TouchAreaWindows_ ? TouchAreaWindows_->findChild<CameraImageView*>("ImagePriver") : nullptr;
}

void QuillrayVQ3Controller::detachPreview()
{
    for (PreviewView v : {PreviewView::CustomView, PreviewView::preview1View, PreviewView::preview2View})
        if (CameraImageView* view = cameraView(v))
            view->follow(nullptr);
    if (CameraImageView* priver = touchAreaImagePriver())
        priver->follow(nullptr);
}

// ---- The camera-side touch mask -----------------------------------------------------------

MaskInput QuillrayVQ3Controller::maskInput() const
{
    MaskInput in;
    const CameraSettings s = cameraSettings();
    in.width = s.sensorWidth;
    in.height = s.sensorHeight;
    in.newerModel = s.newerModel;
    in.fourCorners = s.fourCornerMask;
    in.mountingMode = link::device.mountingMode.load();
    in.cameraMask = s.cameraMask;
    return in;
}

BrightnessInput QuillrayVQ3Controller::brightnessInput() const
{
    return {newerModel(), ui::deviceSettingsBlock()[6], ui::curtainTypeCode.load(), ui::lcdProjectorFlag.load() != 0};
}

std::unique_ptr<CameraMaskThreads> QuillrayVQ3Controller::makeMaskThreads()
{
    CameraMaskThreads::Inputs inputs{[this] { return maskInput(); },
                                     [] { return static_cast<unsigned>(ui::deviceSettingsBlock()[6]); }};
    CameraMaskThreads::Hooks hooks;
    hooks.showMasks = [this] {
        onMain([this] {
            if (PreviewPanel_) {
                PreviewPanel_->maskImage()->show();
                PreviewPanel_->outlineImage()->show();
            }
        });
    };
    hooks.showOutline = [this](const QImage& image) {
        onMain([this, image] {
            if (PreviewPanel_)
                PreviewPanel_->outlineImage()->showImage(image);
        });
    };
    hooks.showLiveImage = [this](const QImage& image) {
        onMain([this, image] {
            if (PreviewPanel_)
                PreviewPanel_->maskImage()->showImage(image);
        });
    };
    hooks.rawPoints = [](int on) { deviceLink().Switch0x32or0x01ToONoff(on); };
    return std::make_unique<CameraMaskThreads>(std::move(inputs), std::move(hooks));
}

camera::MaskGeometry QuillrayVQ3Controller::aTmask_valueArrey()
{
    return CameraMaskGeometry::aTmask_valueArrey(maskInput());
}
void QuillrayVQ3Controller::drawMyRect() { maskThreads_->drawMyRect(); }
void QuillrayVQ3Controller::RunstandardImage() { maskThreads_->RunstandardImage(); }
void QuillrayVQ3Controller::BrightnessAdjustment(int cell, int value, int ignored)
{
    CameraMaskGeometry::BrightnessAdjustment(brightnessInput(), cell, value, ignored);
}
int QuillrayVQ3Controller::maskToallPoint(unsigned x, unsigned y) const
{
    return CameraMaskGeometry::maskToallPoint(maskInput(), x, y);
}

// ---- The preview panel -------------------------------------------------------------------

void QuillrayVQ3Controller::connectPreviewPanel()
{
    if (!PreviewPanel_ || previewConnected_)
        return;
    previewConnected_ = true;
    if (auto* exit = PreviewPanel_->control<QPushButton>("PreviewExit"))
        QObject::connect(exit, &QPushButton::clicked, [this] { ExitPreview(); });
    if (auto* stopStart = PreviewPanel_->control<QPushButton>("Stop_Start"))
        QObject::connect(stopStart, &QPushButton::clicked, [this] { stop_start(); });
    if (auto* field = PreviewPanel_->control<QLineEdit>("Photo2Exposure"); field && field->text().isEmpty()) {
        const auto& defaults = platform::Services::get<platform::UserDefaults>();
        const auto step = defaults.integer("Trouble-shooting Viewer");
        field->setText(QString::number(step > 0 ? step : 4));
    }
}

void QuillrayVQ3Controller::tvPwindow(bool hide)
{
    if (auto* exit = PreviewPanel_ ? PreviewPanel_->control<QPushButton>("PreviewExit") : nullptr)
        exit->setVisible(!hide);
}

void QuillrayVQ3Controller::PviewWindow(int argument)
{
    auto& l = deviceLink();
    // One viewer at a time: a request while one opens or is up does nothing.
    if (camera::previewWindowMode.load() == 1)
        return;
    // 1. No injected mouse events while the preview is up.
    l.SetmouseTest(1);
    // 2.
    if (!ZANCameraName()) {
        TmessageInfo(301, 0, 0);
        ui::uiReady = 0;
        return;
    }
    connectPreviewPanel();
    // The buttons in the current language.
    if (auto* stopStart = PreviewPanel_->control<QPushButton>("Stop_Start"))
        stopStart->setText(QString::fromStdString(localizedText(texts::Start)));
    if (auto* exit = PreviewPanel_->control<QPushButton>("PreviewExit"))
        exit->setText(QString::fromStdString(localizedText(texts::Exit)));
    // 3. The pauses and the device's part run on the device thread.
    tvPwindow(true);
    camera::previewWindowMode = 1;
    platform::WindowStack::shared().setLevel(*PreviewPanel_, platform::WindowLevel::ScreenSaver);
    PPviewWindow(argument);
    const int step = fieldInteger(PreviewPanel_->control<QLineEdit>("Photo2Exposure"));
    startProgressBar(0);
    runDeviceWork([this, step] {
        auto& link = deviceLink();
        // The pauses around the layout: 5 ms, the layout's own 5 ms, 30 ms.
        platform::sleepFor(microseconds(5000));
        platform::sleepFor(microseconds(5000));
        platform::sleepFor(microseconds(30000));
        // 4. The raw-point display on (a device that never confirms does not hold the preview).
        for (int i = 0; i < kRawPointTries && link.Switch0x32or0x01ToONoff(1) != 1; ++i)
            platform::sleepFor(microseconds(5340));
        // 5. Photo mode with the trouble-shooting viewer's step.
        if (!newerModel()) {
            link.UpdatePhotoMode(kPhotoModeWrite, 1, 1, step * 16);
        } else {
            link.UpdatePhotoMode(kPhotoModeWrite, 0, camera::previewPhotoExposure.load(), step);
            link.UpdateExposureTime(kExposureWrite, 180);
            link.ADGAGC(kAdGainWrite, 280);
        }
        // 6. With the preview window up this starts the continuous capture.
        applicationDidFinishLaunching(0);
        // 7.
        camera::liveViewActive = 1;
        onMain([this] {
            if (PreviewPanel_ && camera::previewWindowMode.load() == 1)
                platform::WindowStack::shared().orderFront(*PreviewPanel_);
            startProgressBar(1);
        });
        platform::sleepFor(microseconds(449500));
        if (camera::liveViewActive.load() == 1)
            drawMyRect();
    });
}

// The layout's pause is its callers': they wait on the device thread.
void QuillrayVQ3Controller::PPviewWindow(int)
{
    // 1.
    panel_minimize();
    const platform::Rect screen = ui::snapshot().uiScreenFrame;
    // 2. Once per screen size.
    const platform::Size size = screen.size;
    if (!previewLaidOut_ || !(previewLayoutSize_ == size)) {
        layOutPreviewPanel(screen);
        previewLaidOut_ = true;
        previewLayoutSize_ = size;
    }
    // 3.
    tvPwindow(false);
}

void QuillrayVQ3Controller::layOutPreviewPanel(const platform::Rect& screen)
{
    PreviewPanel& panel = *PreviewPanel_;
    const int w = std::max(ui::sensorWidth.load(), 1), h = std::max(ui::sensorHeight.load(), 1);
    const auto tables = ui::snapshot();
    const platform::ScreenCoordinates coords(tables.screenList.empty() ? QRect() : tables.screenList.front());
    // Controls are placed with their origin at the panel's bottom left, y up.
    auto place = [&panel](const char* outlet, int x, int y, int cw, int ch) {
        if (auto* c = panel.findChild<QWidget*>(outlet))
            c->setGeometry(x, panel.height() - y - ch, cw, ch);
    };
    auto* background = panel.control<QLabel>("t2A_image");
    auto* slider = panel.control<QSlider>("Chelp_A_8_1");
    auto* button = panel.control<QPushButton>("Chelp8_1");
    if (ui::hardwareVariant.load() != 2) {
        const platform::Rect frame{{screen.origin.x + std::trunc(screen.size.width / 4),
                                    screen.origin.y + static_cast<float>((h + 100) / 4)},
                                   {float(w), float(h + 100)}};
        layOutWindowedPreview(frame, w, h);
        return;
    }
    // The full-screen form: the image centred, the controls beside it.
    panel.setGeometry(coords.toQt(screen));
    const int pw = panel.width(), ph = panel.height();
    const int x = (pw - w) / 2, y = (ph - h) / 2;
    place("t2A_image", 0, 0, pw, ph);
    place("Mask_Image", x, y, w, h);
    place("Mask1_Image", x, y, w, h);
    place("PreviewExit", x + w + 25, y + 40, 72 + 10, 30 + 5);
    place("Chelp4_1", x + w + 25, y + h - 40, 200, 40);
    place("Chelp_A_8_1", x + w + 25, y + h - 80, 200, 30);
    place("Chelp8_1", x + w + 25, y + h - 120, 72, 30);
    // The exposure step beside the picture, under the other controls.
    place("dark32", x + w + 25, y + h - 160, 36, 30);
    place("Photo2Exposure", x + w + 65, y + h - 160, 60, 30);
    place("light32", x + w + 129, y + h - 160, 36, 30);
    for (QWidget* c : std::initializer_list<QWidget*>{background, slider, button})
        if (c)
            c->show();
    if (background)
        background->lower();
}

void QuillrayVQ3Controller::layOutWindowedPreview(const platform::Rect& frame, int pictureWidth, int pictureHeight)
{
    PreviewPanel& panel = *PreviewPanel_;
    const auto tables = ui::snapshot();
    const platform::ScreenCoordinates coords(tables.screenList.empty() ? QRect() : tables.screenList.front());
    panel.setGeometry(coords.toQt(frame));
    // Controls are placed with their origin at the panel's bottom left, y up.
    auto place = [&panel](const char* outlet, int x, int y, int cw, int ch) {
        if (auto* c = panel.findChild<QWidget*>(outlet))
            c->setGeometry(x, panel.height() - y - ch, cw, ch);
    };
    const int pw = panel.width();
    const int x = std::max(0, (pw - pictureWidth) / 2);
    place("Mask_Image", x, 100, pictureWidth, pictureHeight);
    place("Mask1_Image", x, 100, pictureWidth, pictureHeight);
    place("PreviewExit", pw / 2 + 8, 0, 72, 30);
    place("Stop_Start", pw / 2 - 80, 0, 72, 30);
    place("Chelp4_1", 0, 30, pw, 40);
    // The exposure step in the band between the help text and the picture.
    place("dark32", pw / 2 - 70, 72, 36, 26);
    place("Photo2Exposure", pw / 2 - 30, 72, 60, 26);
    place("light32", pw / 2 + 34, 72, 36, 26);
    for (const char* hidden : {"t2A_image", "Chelp_A_8_1", "Chelp8_1"})
        if (auto* c = panel.findChild<QWidget*>(hidden))
            c->hide();
}

void QuillrayVQ3Controller::placePreviewBesideDebugWindow()
{
    // The full-screen form of variant 2 covers the screen whatever lies under it.
    if (!PreviewPanel_ || !DebugWindows_ || !DebugWindows_->isVisible() || ui::hardwareVariant.load() == 2)
        return;
    const auto tables = ui::snapshot();
    const platform::ScreenCoordinates coords(tables.screenList.empty() ? QRect() : tables.screenList.front());
    const int w = std::max(ui::sensorWidth.load(), 1), h = std::max(ui::sensorHeight.load(), 1);
    // As wide as the controls' band needs: the two buttons and the exposure step.
    constexpr float kControlsHeight = 100, kMinimumWidth = 240;
    const auto beside = placement::previewBesideWindow(tables.uiScreenFrame, coords.fromQt(DebugWindows_->geometry()),
                                                       {float(w), float(h)}, kControlsHeight, kMinimumWidth);
    if (beside.scale <= 0)
        return;   // a screen too small for both: the preview where it always goes
    DebugWindows_->setGeometry(coords.toQt(beside.window));
    layOutWindowedPreview(beside.preview, static_cast<int>(std::floor(float(w) * beside.scale)),
                          static_cast<int>(std::floor(float(h) * beside.scale)));
    // The viewer lays its own form out at its next opening.
    previewLaidOut_ = false;
}

void QuillrayVQ3Controller::ExitPreview()
{
    auto& l = deviceLink();
    // 1.
    camera::liveViewActive = 0;
    l.SetmouseTest(1);
    // 2.
    const bool newer = newerModel();
    if (newer) {
        camera::previewTarget = 1;
        camera::captureState = 1;
        if (auto* field = PreviewPanel_ ? PreviewPanel_->control<QLineEdit>("Photo2Exposure") : nullptr)
            field->setText("4");
    }
    // The viewer goes at once; the device and the camera follow on the device thread.
    orderOut(CameraWindow_.get());
    orderOut(PreviewPanel_.get());
    runDeviceWork([this, newer] {
        auto& link = deviceLink();
        if (!newer) {
            link.UpdatePhotoMode(kPhotoModeWrite, 0, 1, 32);
            link.ShutterControl(kShutterWrite, 0);
        } else {
            link.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 0);
        }
        // 3. The camera closed: its continuous capture has ended when this returns.
        platform::sleepFor(microseconds(50000));
        closePreview();
        link.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 0);
        // 4.
        onMain([this] {
            if (ui::editionLists() && panelMode(*ui::editionLists(), ui::editionIndex.load(), ui::hardwareVariant.load()))
                Win_deminiaturize();
            ui::uiReady = 1;
        });
        // 5.
        link.SetmouseTest(0);
        PenModeType(0);
        // 6.
        int previous = 0;
        for (int i = 0; i < 5; ++i) {
            platform::sleepFor(microseconds(5340));
            previous = link.Switch0x32or0x01ToONoff(previous);
        }
        // 7. The outline thread has ended with the live flag.
        maskThreads_->join();
        camera::previewWindowMode = 0;
        link.SetmouseTest(0);
    });
}

void QuillrayVQ3Controller::endPreviewLoops()
{
    // The preview's wait for the capture and its display loop end; so do the touch-area live
    // image loop and the mouse mask tool.
    camera::liveViewActive = 0;
    camera::liveImageStop = 1;
    camera::maskToolStop = 1;
}

void QuillrayVQ3Controller::invokePreview(int)
{
    if (platform::isMainThread()) {
        runDeviceWork([this] { invokePreview(0); });
        return;
    }
    closePreview();
    deviceLink().UpdatePhotoMode(kPhotoModeWrite, 0, 0, 1);
    platform::sleepFor(microseconds(10000));
}

void QuillrayVQ3Controller::dropSession()
{
    // What a failed picture leaves: the session stopped and the views detached, without
    // hiding windows or touching the capture state.
    capture_->dropDevice();
    camera::cameraOpen = 0;
    onMain([this] { detachPreview(); });
}

void QuillrayVQ3Controller::PVImage()
{
    // The layout on the interface thread; the pictures, with their pauses, on the device thread.
    PPviewWindow(0);
    placePreviewBesideDebugWindow();
    runDeviceWork([this] {
        auto& l = deviceLink();
        // 5 ms, the layout's own 5 ms, 10 ms.
        platform::sleepFor(microseconds(5000));
        platform::sleepFor(microseconds(5000));
        platform::sleepFor(microseconds(10000));
        if (!newerModel())
            l.ShutterControl(kShutterWrite, 0);
        for (int attempt = 0; attempt < kPictureTries; ++attempt) {
            const std::uint32_t sum = l.TostarttakePicture(1);
            platform::sleepFor(microseconds(10000));
            if (sum != 0)
                break;
            if (camera::cameraOpen.load() != 0)
                dropSession();
        }
        applicationDidFinishLaunching(1);
    });
}

void QuillrayVQ3Controller::PvieDebugwWindow()
{
    aTmask_valueArrey();
    readGainTableVQ();
    connectPreviewPanel();
    platform::WindowStack::shared().setLevel(*PreviewPanel_, platform::WindowLevel::ScreenSaver);
    PVImage();
    platform::WindowStack::shared().orderFront(*PreviewPanel_);
}

void QuillrayVQ3Controller::Preview_ONOFF()
{
    runDeviceWork([this] {
        if (camera::cameraOpen.load() != 0)
            dropSession();
        platform::sleepFor(microseconds(89900));
        onMain([this] { PVImage(); });
    });
}

void QuillrayVQ3Controller::PhotoMode(bool on)
{
    runDeviceWork([this, on] {
        auto& l = deviceLink();
        // The photo mode's exposure and gain go back as the device reported them.
        if (!valuesReadBeforeWrite(l, {10, 11}, "The photo mode"))
            return;
        const auto block = ui::deviceSettingsBlock();
        l.UpdatePhotoMode(kPhotoModeWrite, on ? 1 : 0, block[10], block[11]);
        platform::sleepFor(microseconds(10000));
        l.AWBGain(kAwbRead, 0);
        const int awb = commands::readBack().registerCache[1];
        onMain([this, awb] {
            if (auto* field = PreviewPanel_ ? PreviewPanel_->control<QLabel>("DigitalGain") : nullptr)
                field->setText(QString::asprintf("0x%x", static_cast<unsigned>(awb)));
        });
    });
}

void QuillrayVQ3Controller::gain_sw(bool on) { camera::gainOffsetOn = on ? 1 : 0; }

void QuillrayVQ3Controller::stop_start()
{
    // The viewer gives way to what Start opens: it goes, with its outline, and a later
    // request opens it afresh (the camera stays for the touch-area window).
    if (camera::previewWindowMode.load() == 1) {
        camera::liveViewActive = 0;
        orderOut(CameraWindow_.get());
        orderOut(PreviewPanel_.get());
        runDeviceWork([this] {
            maskThreads_->join();
            camera::previewWindowMode = 0;
        });
    }
    ui::touchAreaByHand = 1;
    if (ReadtouchAndPen() == 0) {
        Menucalibration();
    } else {
        touchOpenImage(0, &deviceLink());
        ui::popupCode = 0;
    }
}

} // namespace tessivane
