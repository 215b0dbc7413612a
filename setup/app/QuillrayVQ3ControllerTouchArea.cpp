// The manual touch-area setting: the touch-area window with the live camera image and the
// editor over it, the point choice, the exit that saves the points, and the mounting choices.
//
// Every device command and every pause of these flows runs on the controller's device thread;
// the window changes that follow come back to the interface thread. Opening the camera is
// tried there too, and the waits between the tries and the exit's wait for the "Processing…"
// popup are timers on the interface thread, each bounded, so that the popups paint and the
// program keeps answering.
#include "setup/app/CameraImageView.h"
#include "setup/app/CeilingFrontPanel.h"
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/SetupImages.h"
#include "setup/app/TouchAreaWindows.h"

#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskView.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/UserDefaults.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace tessivane {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr int kPhotoModeWrite = 0xF1;
constexpr int kShutterWrite = 0xE1;
constexpr int kExposureWrite = 0x11;
constexpr int kAdGainWrite = 0x21;
constexpr int kMountingWrite = 0x41;
constexpr int kMountingRead = 0x40;
constexpr int kPopupProcessing = 201;
constexpr int kPopupNoCamera = 301;
constexpr int kCameraTargetTouchArea = 2;

int variant() { return ui::hardwareVariant.load(); }
bool variantThreeOrFive() { return variant() == 3 || variant() == 5; }
bool olderModel() { return !isNewGeneration(ui::devicePid.load(), ui::pidRangeLimit.load()); }
// Older models and hardware variants 3 to 5 use the four corners.
bool fourPointDevice() { return olderModel() || (variant() >= 3 && variant() <= 5); }

QString text(const QuillrayVQ3Controller& c, const char* english)
{
    return QString::fromStdString(c.localizedText(english));
}

QFont times(int size)
{
    QFont f("Times");
    f.setPointSize(std::max(size, 1));
    return f;
}

// Photo mode off, whatever the settings block holds.
void photoModeOff(EventGeneratorVQ3& l) { l.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 0); }

// A point button's picture, "onpop" or "offpop".
void showPointImage(QPushButton* cell, bool on)
{
    const char* name = on ? "onpop" : "offpop";
    cell->setIcon(QIcon(QString::fromStdString(images::namedImagePath(name))));
    cell->setProperty("image", name);
}

// The keyboard goes back to the touch-area editor when the viewer's exposure field is left: a
// press anywhere else in the window (the picture, a point button, the background) or Enter in
// the field.
class EditorKeysKeeper final : public QObject {
public:
    EditorKeysKeeper(QWidget& window, QLineEdit& field) : QObject(&window), window_(&window), field_(&field)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~EditorKeysKeeper() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!window_ || !field_ || !watched->isWidgetType())
            return false;
        // Enter ends the entry whatever the field holds (an empty one gives no signal of its own).
        if (event->type() == QEvent::KeyPress && watched == field_) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                giveKeysToEditor();
            return false;
        }
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto* pressed = static_cast<QWidget*>(watched);
        if (pressed->window() == window_ && pressed != field_ && !field_->isAncestorOf(pressed))
            giveKeysToEditor();
        return false;
    }

private:
    static void giveKeysToEditor()
    {
        if (QWidget* view = calib::maskEditorWindows().touchAreaEditorView.data(); view && view->isVisible())
            view->setFocus(Qt::MouseFocusReason);
    }
    QPointer<QWidget> window_;
    // Held as a widget: the filter also hears the field's own destruction, when it is no longer
    // a line edit.
    QPointer<QWidget> field_;
};

} // namespace

link::ScreenFrame QuillrayVQ3Controller::AreaImageNsRct()
{
    if (!TouchAreaWindows_)
        return {};
    const AreaRect r = TouchAreaWindows_->touchAreaImageRect;
    return {r.x, r.y, r.width, r.height, r.width > 0 && r.height > 0};
}

// The link's editor hooks: the host over the window's image (a new one at each opening), and
// the editor view put into it.
void QuillrayVQ3Controller::installTouchAreaEditor()
{
    EventGeneratorVQ3& l = deviceLink();
    QPointer<TouchAreaWindows> window = TouchAreaWindows_.get();
    l.setTouchAreaEditor(
        [window] {
            if (!window)
                return;
            auto& editor = calib::maskEditorWindows();
            delete editor.maskEditorPanel.data();
            auto* host = new QWidget(window);
            host->setObjectName("maskEditorPanel");
            host->setAttribute(Qt::WA_NoSystemBackground);
            const QRect area = window->imageAreaInWindow();
            const calib::TouchAreaTables t = calib::touchAreaSnapshot();
            host->setGeometry(area.x(), area.y(), static_cast<int>(std::lround(t.maskEditorWidth)),
                              static_cast<int>(std::lround(t.maskEditorHeight)));
            editor.maskEditorPanel = host;
        },
        [&l] { l.TouchMake(); });

    if (TouchAreaWindows_->property("wired").toBool())
        return;
    TouchAreaWindows_->setProperty("wired", true);
    // The window out, by any way (a removal too): the panel's next request opens it.
    TouchAreaWindows_->hidden = [] { ui::areaAdjustLatch = 0; };
    // A click on a button of the window leaves the keyboard with the editor.
    for (auto* button : TouchAreaWindows_->findChildren<QAbstractButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    if (auto* field = TouchAreaWindows_->control<QLineEdit>("Photo2Exposure"))
        new EditorKeysKeeper(*TouchAreaWindows_, *field);
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    auto call = [self](auto member) {
        return [self, member] {
            if (auto c = self.lock())
                ((*c).*member)();
        };
    };
    if (auto* exit = TouchAreaWindows_->control<QPushButton>("TouchCancelButton"))
        QObject::connect(exit, &QPushButton::clicked, TouchAreaWindows_.get(), call(&QuillrayVQ3Controller::TouchAreaExit));
    if (auto* mounting = TouchAreaWindows_->control<QPushButton>("CeilingFront"))
        QObject::connect(mounting, &QPushButton::clicked, TouchAreaWindows_.get(),
                         call(&QuillrayVQ3Controller::CeilingFrontPanel));
    if (auto* group = TouchAreaWindows_->findChild<QButtonGroup*>("PnamburGroup"))
        QObject::connect(group, &QButtonGroup::idClicked, TouchAreaWindows_.get(), call(&QuillrayVQ3Controller::TouchPnambur));
    if (CeilingFrontPanel_) {
        if (auto* ceiling = CeilingFrontPanel_->control<QPushButton>("Front_1"))
            QObject::connect(ceiling, &QPushButton::clicked, CeilingFrontPanel_.get(), call(&QuillrayVQ3Controller::CeilingFront));
        if (auto* desktop = CeilingFrontPanel_->control<QPushButton>("Front_2"))
            QObject::connect(desktop, &QPushButton::clicked, CeilingFrontPanel_.get(), call(&QuillrayVQ3Controller::DesktopFrpnt));
    }
}

void QuillrayVQ3Controller::ManualTouchAreaAdjust()
{
    EventGeneratorVQ3& l = deviceLink();
    l.SetmouseTest(1);
    const bool touchAndPen = ReadtouchAndPen() == 1;
    if (ui::uiReady.load() == 1 && ui::areaAdjustLatch.load() == 0 && touchAndPen) {
        ui::areaAdjustLatch = 1;
        // The indicator runs until the window is up.
        startProgressBar(0);
        panel_minimize();
        orderOut(InfoWindow_.get());
        runDeviceWork([this] {
            EventGeneratorVQ3& link = deviceLink();
            photoModeOff(link);
            link.UpdateExposureTime(kExposureWrite, 0);
            link.ADGAGC(kAdGainWrite, 0);
            onMain([this] {
                touchOpenImage(0, nullptr);
                startProgressBar(1);
            });
        });
    } else if (ui::areaAdjustLatch.load() == 1) {
        // one_down's pause is the device thread's.
        runDeviceWork([this] { one_down(); });
    }
}

int QuillrayVQ3Controller::one_down()
{
    if (ui::areaAdjustLatch.load() == 1) {
        platform::sleepFor(microseconds(44900));
        ui::areaAdjustLatch = 0;
        return 0;
    }
    return ui::areaAdjustLatch.load();
}

void QuillrayVQ3Controller::touchOpenImage(int, EventGeneratorVQ3*)
{
    makeWindows();
    TouchAreaWindows& w = *TouchAreaWindows_;
    installTouchAreaEditor();
    ui::popupCode = 0;
    orderOut(InfoWindow_.get());
    ui::mountingChanged = 0;
    const ui::Tables tables = ui::snapshot();
    const double width = tables.uiScreenFrame.size.width;
    const double height = tables.uiScreenFrame.size.height;
    const double x0 = tables.uiScreenFrame.origin.x;
    const double y0 = tables.uiScreenFrame.origin.y;

    const bool four = fourPointDevice();
    for (int n = 1; n <= 8; ++n)
        if (auto* cell = w.findChild<QPushButton*>(QString("P%1").arg(n))) {
            const bool corner = n % 2 == 1;
            cell->setVisible(!four || corner);
            cell->setText(four && corner ? QString::number((n + 1) / 2) : QString::number(n));
        }

    const int s = touchAreaFontSize(width);
    if (auto* exit = w.control<QPushButton>("TouchCancelButton")) {
        exit->setFont(times(s));
        exit->setText(text(*this, "Exit"));
    }
    // The mounting button speaks in the Exit button's type, as the window's other buttons do.
    if (auto* mounting = w.control<QPushButton>("CeilingFront")) {
        mounting->setFont(times(s));
        mounting->setText(text(*this, "Mounting"));
    }
    if (auto* t = w.control<QLabel>("stpText"))
        t->setText(text(*this, "Ambient light mode"));
    if (auto* t = w.control<QLabel>("stpText_1"))
        t->setText(text(*this, "Touch Area Setting"));
    if (auto* t = w.control<QLabel>("stpText_2")) {
        t->setVisible(variant() == 2);
        if (variant() == 2)
            t->setText(text(*this, "Please refer to \u201cLaser Curtain Adjustment\u201d to check if the laser curtain is "
                                   "parallel to the projected surface."));
    }

    auto& stack = platform::WindowStack::shared();
    stack.setLevel(w, platform::WindowLevel::ScreenSaver);
    w.setGeometry(tables.uiScreen.isValid() ? tables.uiScreen : QRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
    if (!w.touchAreaLaidOut || w.touchAreaLayoutSize != QSizeF(width, height)) {
        w.layOut(width, height);
        w.touchAreaImageRect = {x0 + 0.3 * width, y0 + 0.3 * height, 0.5 * width, 0.5 * height};
        w.touchAreaLaidOut = true;
        w.touchAreaLayoutSize = QSizeF(width, height);
    }
    const auto lists = ui::editionLists();
    if (auto* mounting = w.control<QPushButton>("CeilingFront"))
        mounting->setVisible(lists->boolAt("CeilibgFrontIco", ui::editionIndex.load()));
    if (auto* step = w.control<QLineEdit>("Photo2Exposure"))
        step->setText(QString::number(getStandDefautlts("Trouble-shooting Viewer")));

    stack.orderFront(w);
    const int language = getStandDefautlts("Language Setting");
    for (const char* name : {"stpText", "stpText_2"})
        if (auto* t = w.control<QLabel>(name))
            t->setFont(times(s));
    if (auto* t = w.control<QLabel>("stpText_1"))
        t->setFont(times(language == 3 || language == 13 ? s - 1 : s));

    // The editor's point and the buttons' mark agree from the opening on.
    pnumberVoid(ui::selectedAreaPoint.load());
    ToAdjOpenImage();
}

void QuillrayVQ3Controller::openUvcChack() { deviceLink().SetmouseTest(1); }

void QuillrayVQ3Controller::ToAdjOpenImage()
{
    EventGeneratorVQ3& l = deviceLink();
    openUvcChack();

    TouchAreaWindows& w = *TouchAreaWindows_;
    const auto lists = ui::editionLists();
    if (auto* matrix = w.control<QWidget>("Pnambur"))
        matrix->setVisible(!lists->boolAt("MaskLineShow", ui::editionIndex.load()));
    for (const char* name : {"TouchCancelButton", "stpText", "stpText_1"})
        if (auto* c = w.control<QWidget>(name))
            c->show();
    if (auto* image = w.control<QWidget>(variantThreeOrFive() ? "ImagePriver" : "preview2View"))
        image->show();

    l.TouchAdjectPriverMake(421);

    const auto* step = w.control<QLineEdit>("Photo2Exposure");
    const int e = step ? step->text().toInt() : 0;
    ui::touchAreaEditOpen = 1;
    ++touchAreaPending_;
    runDeviceWork([this, e] {
        EventGeneratorVQ3& link = deviceLink();
        // The quantizer of the profile loaded last (the settings block), not of the last read-back.
        const auto block = ui::deviceSettingsBlock();
        link.QuantizerSetting(1, block[5], 255, block[7], block[8]);
        if (olderModel()) {
            link.UpdatePhotoMode(kPhotoModeWrite, 1, 1, 16 * e);
            link.ShutterControl(kShutterWrite, 1);
        } else if (variant() == 1 || variant() == 3 || variant() == 5) {
            chackCloseVideo(e);
        } else {
            const int p = variant() == 0 ? e : ui::previewPhotoExposure.load();
            link.UpdatePhotoMode(kPhotoModeWrite, 1, p, e);
        }
        const bool open = ui::cameraOpen.load() == 1;
        onMain([this, open] {
            --touchAreaPending_;
            // The live image: the camera into this window, opened when it is not open yet.
            std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
            auto live = [self](bool opened) {
                if (auto c = self.lock(); c && opened && !variantThreeOrFive())
                    c->capture_->startLiveImage();
            };
            if (!open) {
                retryCamera(kCameraTries, touchAreaCameraWait, live);
            } else {
                attachPreview(CameraCapture::previewChoice(kCameraTargetTouchArea, variant()));
                live(true);
            }
        });
    });
}

// One try now; when it fails popup 301 shows and the next try follows after the wait. After
// the last failed try the popup stays, the editor is released and touches drive the pointer
// again.
void QuillrayVQ3Controller::retryCamera(int triesLeft, milliseconds wait, std::function<void(bool)> done)
{
    // The camera's start waits for its first picture: on the device thread.
    ++touchAreaPending_;
    runDeviceWork([this, triesLeft, wait, done = std::move(done)]() mutable {
        const bool opened = applicationDidFinishLaunching(kCameraTargetTouchArea);
        onMain([this, opened, triesLeft, wait, done = std::move(done)]() mutable {
            --touchAreaPending_;
            if (opened) {
                if (done)
                    done(true);
                return;
            }
            TmessageInfo(kPopupNoCamera, 0, 0);
            if (triesLeft <= 1) {
                platform::log::warning("No camera was found for the touch-area setting; giving up.");
                EventGeneratorVQ3& l = deviceLink();
                l.TouchAdjwindowrelease();
                l.SetmouseTest(0);
                if (done)
                    done(false);
                return;
            }
            ++touchAreaPending_;
            std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
            QTimer::singleShot(wait, TouchAreaWindows_.get(), [self, triesLeft, wait, done = std::move(done)] {
                if (auto c = self.lock()) {
                    --c->touchAreaPending_;
                    c->retryCamera(triesLeft - 1, wait, done);
                }
            });
        });
    });
}

void QuillrayVQ3Controller::pnumberVoid(int n)
{
    ui::selectedAreaPoint = n;
    int point = n;
    const bool four = fourPointDevice();
    if (four)
        point = n == 1 ? 1 : n == 3 ? 2 : n == 5 ? 3 : 4;
    deviceLink().Touch1Make(point);
    if (!TouchAreaWindows_)
        return;
    // One mark: the button of the point the editor marks, pressed and lit, the others not. A
    // four-corner model's corners are the cells P1, P3, P5 and P7; the editor takes a number
    // out of range as the last point.
    const int marked = four ? 2 * point - 1 : n >= 1 && n <= 7 ? n : 8;
    for (int k = 1; k <= 8; ++k)
        if (auto* cell = TouchAreaWindows_->findChild<QPushButton*>(QString("P%1").arg(k))) {
            showPointImage(cell, k == marked);
            if (k == marked)
                cell->setChecked(true);
        }
}

void QuillrayVQ3Controller::TouchPnambur()
{
    if (!TouchAreaWindows_)
        return;
    if (auto* group = TouchAreaWindows_->findChild<QButtonGroup*>("PnamburGroup"))
        if (group->checkedId() > 0)
            pnumberVoid(group->checkedId());
}

void QuillrayVQ3Controller::keywork(int code)
{
    switch (code) {
    case 36:
        InfoOk();
        InfoExit();
        break;
    case 120: TouchAreaExit(); break;
    case 31:
        if (TouchAreaWindows_)
            if (auto* matrix = TouchAreaWindows_->control<QWidget>("Pnambur"))
                matrix->show();
        break;
    default: break;
    }
}

void QuillrayVQ3Controller::Image_Hidden()
{
    deviceLink().TouchAdjwindowrelease();
    if (!TouchAreaWindows_)
        return;
    for (const char* name : {"preview2View", "ImagePriver", "Mask_Image", "Mask1_Image"})
        if (auto* v = TouchAreaWindows_->control<QWidget>(name)) {
            v->hide();
            v->update();
        }
    if (auto* info = TouchAreaWindows_->control<QWidget>("InfoView"))
        info->update();
}

void QuillrayVQ3Controller::offTouchAreaWindows()
{
    deviceLink().TouchAdjwindowrelease();
    orderOut(TouchAreaWindows_.get());
    ui::areaAdjustLatch = 0;
}

void QuillrayVQ3Controller::TouchAreaExit()
{
    // One exit at a time: the Exit button and F2 while an exit runs do nothing.
    if (touchAreaExiting_)
        return;
    touchAreaExiting_ = true;
    ++touchAreaPending_;
    EventGeneratorVQ3& l = deviceLink();
    Image_Hidden();
    camera::captureState = 1;
    l.SetmouseTest(1);
    if (TouchAreaWindows_)
        TouchAreaWindows_->setEnabled(false);
    // The camera back to normal, with its pauses, on the device thread.
    runDeviceWork([this] {
        EventGeneratorVQ3& link = deviceLink();
        if (olderModel()) {
            link.ShutterControl(kShutterWrite, 0);
            photoModeOff(link);
            platform::sleepFor(microseconds(449500));
        } else if (variantThreeOrFive()) {
            closePreview();
            platform::sleepFor(microseconds(449500));
            photoModeOff(link);
        } else {
            link.UpdateExposureTime(kExposureWrite, 0);
            link.ADGAGC(kAdGainWrite, 0);
            platform::sleepFor(microseconds(449500));
            photoModeOff(link);
            closePreview();
        }
        platform::sleepFor(microseconds(50000));
        onMain([this] { touchAreaExitShowProcessing(); });
    });
}

// The window out and "Processing…" up; the profile and the points go to the device.
void QuillrayVQ3Controller::touchAreaExitShowProcessing()
{
    ui::uiReady = 1;
    if (TouchAreaWindows_) {
        TouchAreaWindows_->setEnabled(true);
        for (int k = 1; k <= 8; ++k)
            if (auto* cell = TouchAreaWindows_->findChild<QPushButton*>(QString("P%1").arg(k)))
                showPointImage(cell, k == 1);
        if (auto* group = TouchAreaWindows_->findChild<QButtonGroup*>("PnamburGroup"))
            if (auto* first = group->button(1))
                first->setChecked(true);
    }
    const bool save = ui::touchAreaEditOpen.exchange(0) == 1;
    offTouchAreaWindows();
    TmessageInfo(kPopupProcessing, 0, 0);

    const bool mountingAgain = ui::mountingChanged.load() == 1 && ui::autoCalibrationOffered.load() != 0;
    if (mountingAgain && LightPanel_)
        if (auto* operation = LightPanel_->control<QWidget>("OperationPnambur"))
            operation->hide();
    runDeviceWork([this, mountingAgain, save] {
        EventGeneratorVQ3& link = deviceLink();
        PenModeType(0);
        if (mountingAgain)
            PenModeType(2);
        one_down();
        if (save)
            link.saveMasks(0, 1, 0);
        link.SetmouseTest(0);
        onMain([this, save] {
            panel_minimize();
            ui::selectedAreaPoint = 1;
            WrideStandDefautlts("StartMode", 0);
            if (!save && ui::panelMode.load() != 0 && LightPanel_)
                platform::WindowStack::shared().orderFront(*LightPanel_);
            // The pause and the wait for the monitor are timers: the "Processing…" popup
            // paints and stays up meanwhile.
            std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
            QTimer::singleShot(milliseconds(450), TouchAreaWindows_.get(), [self] {
                if (auto c = self.lock()) {
                    if (c->TouchAreaWindows_)
                        if (auto* info = c->TouchAreaWindows_->control<QWidget>("InfoView"))
                            info->update();
                    c->waitForProcessingPopup(milliseconds(0));
                }
            });
        });
    });
}

// The popup stays until the monitor's time-out clears the count; then "Processing…" goes. A
// popup that took its place (the device did not take the points, or their gain table) stays
// until its OK. A monitor that has stopped never clears the count: the wait ends after its
// limit.
void QuillrayVQ3Controller::waitForProcessingPopup(milliseconds waited)
{
    if (ui::processingPopupCount.load() > 0 && waited < processingWaitLimit) {
        std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
        QTimer::singleShot(kProcessingPoll, TouchAreaWindows_.get(), [self, waited] {
            if (auto c = self.lock())
                c->waitForProcessingPopup(waited + kProcessingPoll);
        });
        return;
    }
    if (ui::processingPopupCount.load() > 0)
        platform::log::warning("The processing popup was not cleared in time; the touch-area setting ends anyway.");
    const bool processingShown = InfoWindow_ && InfoWindow_->shownCode == kPopupProcessing;
    if (processingShown) {
        orderOut(InfoWindow_.get());
        if (ui::panelMode.load() != 0 && LightPanel_)
            platform::WindowStack::shared().orderFront(*LightPanel_);
    }
    touchAreaExiting_ = false;
    --touchAreaPending_;
}

// ---- Mounting ---------------------------------------------------------------------------
//
// The mounting register says what the device is: a non-zero ceiling value reads back as
// `mountingMode` 3 (ceiling), zero as 1 (desktop). Every choice writes the register and reads
// it back, so that the mode, `mountingChanged` and the indicators keep that one meaning.

void QuillrayVQ3Controller::showMountingStatus()
{
    if (!CeilingFrontPanel_)
        return;
    const bool ceiling = link::device.mountingMode.load() == 3;
    auto show = [](QPushButton* b, bool on) {
        if (!b)
            return;
        const std::string_view name = on ? images::StatusAvailable : images::StatusNone;
        b->setIcon(QIcon(images::systemImage(name)));
        b->setProperty("statusImage", QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    };
    show(CeilingFrontPanel_->control<QPushButton>("Front_1"), ceiling);
    show(CeilingFrontPanel_->control<QPushButton>("Front_2"), !ceiling);
}

// The register read back (it sets `mountingMode`) on the device thread, then the dots, and
// the panel gives way to the window it was opened over.
void QuillrayVQ3Controller::mountingChosen()
{
    if (platform::isMainThread()) {
        runDeviceWork([this] { mountingChosen(); });
        return;
    }
    deviceLink().CeilingFrontProjection(kMountingRead, 0, 0);
    onMain([this] {
        showMountingStatus();
        if (CeilingFrontPanel_ && CeilingFrontPanel_->isVisible())
            closeMountingPanel();
    });
}

void QuillrayVQ3Controller::CeilingFrontPanel()
{
    makeWindows();
    installTouchAreaEditor();
    auto& panel = *CeilingFrontPanel_;
    const QRect screen = ui::snapshot().uiScreen;
    if (screen.isValid())
        panel.move(screen.center().x() - panel.width() / 2, screen.center().y() - panel.height() / 2);
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(panel, platform::WindowLevel::ScreenSaver);
    showMountingStatus();
    orderOut(LightPanel_.get());
    stack.orderFront(panel);
    panel.activateWindow();
}

// Escape in the mounting panel: the panel alone goes, and the window it was opened over gets
// the front and the keys back. Answers whether that was the touch-area editor.
bool QuillrayVQ3Controller::closeMountingPanel()
{
    if (!CeilingFrontPanel_)
        return false;
    orderOut(CeilingFrontPanel_.get());
    return giveFrontBackAfterMountingPanel();
}

bool QuillrayVQ3Controller::giveFrontBackAfterMountingPanel()
{
    auto& stack = platform::WindowStack::shared();
    QWidget* view = calib::maskEditorWindows().touchAreaEditorView.data();
    if (TouchAreaWindows_ && TouchAreaWindows_->isVisible() && view && view->isVisible()) {
        // Opened over the touch-area editor: the editor keeps the front and the keys.
        stack.orderFront(*TouchAreaWindows_);
        TouchAreaWindows_->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Only an edition with the settings panel has one to come back to.
    if (LightPanel_ && ui::panelMode.load() != 0)
        stack.orderFront(*LightPanel_);
    return false;
}

void QuillrayVQ3Controller::chooseMounting(int mode, int closeVideoCode, int ceiling)
{
    ui::mountingChanged = ui::autoCalibrationOffered.load() != 0 && link::device.mountingMode.load() != mode ? 1 : 0;
    runDeviceWork([this, closeVideoCode, ceiling] {
        if (variantThreeOrFive())
            chackCloseVideo(closeVideoCode);
        else
            deviceLink().CeilingFrontProjection(kMountingWrite, ceiling, 1);
        mountingChosen();
    });
}

void QuillrayVQ3Controller::CeilingFront() { chooseMounting(3, 101, 1); }

void QuillrayVQ3Controller::DesktopFrpnt() { chooseMounting(1, 100, 0); }

// The device part runs on the device thread (posted there when asked on the interface thread).
void QuillrayVQ3Controller::chackCloseVideo(int v)
{
    if (platform::isMainThread()) {
        runDeviceWork([this, v] { chackCloseVideo(v); });
        return;
    }
    EventGeneratorVQ3& l = deviceLink();
    const bool v35 = variantThreeOrFive();
    if (v35) {
        l.SetmouseTest(1);
        PreviewClose();
        platform::sleepFor(microseconds(899000));
    }
    if (v == 101)
        l.CeilingFrontProjection(kMountingWrite, 1, 1);
    else if (v == 100)
        l.CeilingFrontProjection(kMountingWrite, 0, 1);
    else if (v <= 99)
        photoView(v);
    if (v35 && ui::cameraOpen.load() != 1) {
        onMain([this] {
            std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
            retryCamera(kCameraTries, mountingCameraWait, [self](bool opened) {
                if (auto c = self.lock(); c && opened)
                    c->deviceLink().SetmouseTest(0);
            });
        });
    }
}

} // namespace tessivane
