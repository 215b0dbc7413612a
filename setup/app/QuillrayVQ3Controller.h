#pragma once
// The setup program's controller: owner of its windows, the status item and the calibration
// centre; the device link's device delegate and its `VornDelegate`.
//
// The class is defined over several files, one per topic:
//   QuillrayVQ3ControllerStartup.cpp          class initialiser, start-up, screens, placement
//   QuillrayVQ3ControllerDeviceCallbacks.cpp  the read-out, device added and removed, echoes
//   QuillrayVQ3ControllerMonitor.cpp          the monitor thread and the display step
//   QuillrayVQ3ControllerProfiles.cpp         camera profiles, sensitivity, the settings copy
//   QuillrayVQ3ControllerMenu.cpp             languages, the status menu, its pictures, Exit
//   QuillrayVQ3ControllerCapture.cpp          the camera capture (CameraCapture) and its forwards
//   QuillrayVQ3ControllerCalibration.cpp      the manual calibration and its calibration centre
//   QuillrayVQ3ControllerPanel.cpp            the settings panel: layout, skin, opening, busy indicator
//   QuillrayVQ3ControllerDisplays.cpp         the language buttons and the display switch
//   QuillrayVQ3ControllerAbout.cpp            About, the panel's window actions, inputs, the viewer's step
//   QuillrayVQ3ControllerPreview.cpp          the preview panel, photo mode, the camera views,
//                                             the camera-side touch mask
//   QuillrayVQ3ControllerPopup.cpp            the message popup and the guided setup on it
//   QuillrayVQ3ControllerKeyPanel.cpp         the key panel and its hidden commands
//   QuillrayVQ3ControllerDebug.cpp            the debug window: opening, register steppers, raw command
//   QuillrayVQ3ControllerDebugReadBack.cpp    the read-back grids, the calibration log, the laser-curtain
//                                             and coordinate windows, the curtain test
//   QuillrayVQ3ControllerUvc.cpp              the camera-assisted calibration (UvcAnalysis)
//
// Program-wide state lives in ControllerState.h (tessivane::ui).
//
// Threads: the controller is made and started on the main thread. The link calls it back on
// the main thread (arrival, removal) and on its own and the workers' threads (command echoes,
// profile loads, the settings hand-over): device work runs on the calling thread, window and
// menu work is posted to the main thread (run at once when the caller is the main thread).
// The monitor thread never waits for the main thread.
#include "setup/app/CurtainTest.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/StatusMenuModel.h"
#include "setup/calibration/CameraCapture.h"
#include "setup/calibration/CameraMaskThreads.h"
#include "setup/calibration/UvcAnalysis.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3Protocols.h"
#include "setup/device/ThreadEnd.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/geometry/Geometry.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QMenu;
class QWidget;

namespace platform {
class StatusItem;
}

namespace tessivane {

class AboutWindows;
class BusyIndicator;
class CameraImageView;
class CameraWindow;
class Coordwindow;
class CurtainTouch;
class DebugWindows;
class DeviceWrite;
class EventGeneratorVQ3;
class InfoWindow;
class KVLCalibrationCenter;
class LanguageWindow;
class Laseritem;
class LightPanel;
class MainCkey;
class KeyPanelFilter;
class PreviewPanel;
class TouchAreaWindows;
class minUI;
class CeilingFrontPanel;

// Major and minor of a "ProductVersion" text: the major is the integer value of the whole
// text, the minor that of the (at most three) characters after the first three.
struct OsVersion {
    int major = 0;
    int minor = 0;
};
OsVersion osVersionFromProductVersion(std::string_view productVersion);

// A title in the font "Times": text, colour, alignment and point size.
struct AttributedTitle {
    QString text;
    QColor colour;
    Qt::Alignment alignment = Qt::AlignCenter;
    double size = 14;
    QFont font() const;
};
// Sets the title on a button or a label.
void applyTitle(QWidget& control, const AttributedTitle& title);

class QuillrayVQ3Controller final : public EventGeneratorVQ3DeviceCallbackProtocol,
                                    public QuillrayVQ3CallbackProtocol,
                                    public std::enable_shared_from_this<QuillrayVQ3Controller> {
public:
    // Runs the class initialiser once, then makes the one controller (the link keeps its
    // delegates as shared pointers). Main thread only.
    static std::shared_ptr<QuillrayVQ3Controller> make();
    // The class initialiser: the screens, the three edition lists, the edition index and the
    // registered "System Setting.plist" defaults.
    static void initialize();

    ~QuillrayVQ3Controller() override;
    QuillrayVQ3Controller(const QuillrayVQ3Controller&) = delete;
    QuillrayVQ3Controller& operator=(const QuillrayVQ3Controller&) = delete;

    // ---- Start-up ------------------------------------------------------------------------
    void awakeFromNib();
    void chackScreen();
    int appOpen() const;
    void calibrationDidComplete(const platform::Notification& notification);
    // At most this many passes of the start-up wait while a device's link does not come up.
    static constexpr int kStartupWaitPasses = 3;

    // ---- Device callbacks ----------------------------------------------------------------
    // The device read-out: 1 when the device is ready, 0 when its link did not come up (or it
    // belongs to another product line).
    int ReadDefValue();
    void deviceDidAddCallback(EventGeneratorVQ3& sender) override;
    void deviceDidRemoveCallback(EventGeneratorVQ3& sender) override;
    void noiseDetectedCallback(EventGeneratorVQ3& sender) override;
    void Command_outValue(const std::uint8_t* reply64) override;
    void ResetWindows() override;
    std::optional<link::ScreenFrame> nsreencopy_() override;
    void CurtainProgectorType();
    // Blocks the calling thread for trunc(100 x) x 100 us.
    static void sleepTwoTime(double x);
    static std::chrono::microseconds sleepTwoTimeDuration(double x);
    static platform::Rect GetRect(double a, double b, int n, double c, double d);
    int GetMessagelength(const std::string& key) const;
    int LampLaserProjectorType() const { return 0; }
    void Leasecount(int value, EventGeneratorVQ3& sender) override;
    // A title in the font "Times" (size 14 when none is given).
    static AttributedTitle setFontColor(Qt::Alignment alignment, double size, const QColor& colour,
                                        const QString& text);
    // The text the debug window shows for a reply: its first 24 bytes in two lines.
    static std::string commandOutText(const std::uint8_t* reply64);

    // ---- Monitor -------------------------------------------------------------------------
    // The monitor loop (the body of the monitor thread).
    void TmessagtimeAdj();
    // The popup time-out step (its arguments are not used).
    void inTmInfo(int code, double width, double height);
    void followSilentKit(EventGeneratorVQ3& l);
    // Waits for the automatic forms and the profile, then restarts the monitor.
    void TouchUVCadj();
    // Runs TouchUVCadj on a thread of its own (joined before the next one and at the end).
    void startTouchUVCadj();
    // Starts a monitor thread and the main-thread display step; joins a finished one first.
    void startMonitor();
    // Stops the monitor (the flag) and joins its thread (within a bound once the program ends).
    bool stopMonitor();
    // The program's end. beginProgramEnd (any thread, as soon as the end is asked for): the
    // device thread takes nothing new and drops what waits; the monitor, the automatic forms
    // and the device link's commands stop. endProgram (main thread, after the event loop):
    // every thread of the controller joined within a bound, saying what it waited for; false
    // when a thread was left to end on its own. restoreNormalModeAtEnd, once the link's
    // threads have ended too: a device that a cut calibration or form left in its calibration
    // set-up is put back in its normal mode while it still answers.
    void beginProgramEnd();
    bool endProgram();
    void restoreNormalModeAtEnd();
    bool programEnding() const { return closing_.load(); }
    bool monitorRunning() const { return monitorRunning_.load(); }
    // The display step: the screen set and the chosen screen's frame (main thread).
    void followDisplays();

    // ---- Camera profiles and sensitivity --------------------------------------------------
    void PenModeType(int mode) override;
    int readFixedThreshold(const std::string& mode, const std::string& variant, int edition, int level);
    std::optional<std::vector<int>> readNsdataArray(const std::string& key, int edition) const;
    int SmointNumber(int index) const;
    int ReadArrayNsdata(int index) const;
    void LansExposuretime(int level);
    void Chelp_A_8_adj();
    void Chelp_A_8_1_adj();
    void TH17_1() { TH17(1); }
    void TH17_2() { TH17(2); }
    void TH17_3() { TH17(3); }
    void TH17_4() { TH17(4); }
    void TH17_5() { TH17(5); }
    void OperationMode();
    void USBReset();
    void ReadAnalogGain(const std::array<int, 64>& block) override;
    int ReadtouchAndPen() override;
    void touchAndPen(int value);

    // ---- Camera capture ----------------------------------------------------------------
    CameraCapture& cameraCapture() { return *capture_; }
    // The edition and device values the capture reads.
    CameraSettings cameraSettings() const;
    std::optional<platform::CaptureDeviceInfo> ZANCameraName() const;
    bool setupAVCapture(int target);
    bool applicationDidFinishLaunching(int target);
    void startapplicationDidFinishLaunching() override;
    signed char starttakePicture() override;
    signed char takePicture() { return starttakePicture(); }
    signed char takeExe();
    void avTakeImage();
    std::shared_ptr<const platform::GreyFrame> GetimageBuffer() override;
    std::uint32_t sumImagedata() override;
    signed char takeGood() override;
    int maskToRegtion(std::uint64_t x, std::uint64_t y, std::uint64_t rowWidth) const;
    static QImage videoimage(const platform::GreyFrame& frame) { return CameraCapture::videoimage(frame); }
    void closePreview() override;
    void PreviewClose() { closePreview(); }
    // The touch-area window out (Escape in the pattern and touch-area panels).
    void offTouchAreaWindows() override;
    std::vector<platform::CaptureDeviceInfo> refreshDevices();

    // ---- Gain tables (QuillrayVQ3ControllerGainTables.cpp) ---------------------------------
    // A table file's 16,384 values (all zeros when it cannot be read).
    static std::vector<std::int32_t> fileRead(const std::string& path);
    // New camera buffers, and the working gain table from the last uploaded table.
    void readGainTableVQ();
    // The debug window's dump of the device's table into the folder "message".
    void ReadGainTable_SW();
    // The debug window says where the dump went, or that it was not written.
    void showGainTableDump(const std::optional<std::string>& path);
    // The wall clock that dates the dumps (tests put a fixed one here).
    std::chrono::system_clock::time_point (*gainTableDumpClock)() = &std::chrono::system_clock::now;
    std::vector<std::uint32_t> regionGain_() override;
    std::array<std::uint32_t, 24> regionTableGain_() override;
    void gainTableNotUploaded(const std::string& reason) override;
    void deviceWriteFailed(const std::string& reason) override;
    void deviceReadFailed(const std::string& reason) override;
    // The region gains of the edition's "RangeGainMaxData" into the region fields.
    void WriteRegionGainTData_();
    // The debug window's region-gain writes: the mask saved again with an upload of mode 1.
    void Writeregiongain();
    void MeWriteregiongain();
    // ---- Preview panel and the camera-side touch mask (main thread) ------------------------
    void PviewWindow(int argument);
    void PPviewWindow(int argument);
    void tvPwindow(bool hide);
    void ExitPreview();
    void PVImage();
    void PvieDebugwWindow();
    void Preview_ONOFF();
    void PhotoMode(bool on);
    void gain_sw(bool on);
    void stop_start();
    void DigitalGain() {}
    void standard() {}
    // At most this many pictures for the debug preview.
    static constexpr int kPictureTries = 10;
    MaskInput maskInput() const;
    BrightnessInput brightnessInput() const;
    camera::MaskGeometry aTmask_valueArrey();
    void drawMyRect();
    void RunstandardImage();
    void BrightnessAdjustment(int cell, int value, int ignored);
    int maskToallPoint(unsigned x, unsigned y) const;
    CameraMaskThreads& maskThreads() { return *maskThreads_; }
    // The camera view of that outlet in any of the windows (null when none has it).
    CameraImageView* cameraView(PreviewView view) const;
    // The touch-area window's image view of hardware variants 3 and 5 (null before the window).
    CameraImageView* touchAreaImagePriver() const;

    // ---- Languages and the status menu (main thread) ---------------------------------------
    // Loads the string table of the language "Language Setting" selects and answers a new
    // menu, owned by the caller (the status item's menus are replaced with setStatusMenu).
    QMenu* constructMenu();
    QMenu* constructMenuForLocalIdentifier(const std::string& language);
    // A language item: the language identifier it carries.
    void switchLanguage(const std::string& language);
    void resetLanguageSetting();
    // Sets a fresh menu on the status item; the old one goes once control is back in the
    // event loop (the rebuild may run inside one of its actions). From any thread.
    void setStatusMenu();
    // The current string table's text for an English text; the text itself when the table has
    // none.
    std::string localizedText(std::string_view english) const;
    // The Localizable table's text, in the system's language when it is one of the 18.
    static std::string localizableText(const std::string& key);
    // The skin picture (type "png" or "ico") set on a button, label or action; a null target
    // is the status item.
    void icon_name_type(const std::string& name, const std::string& type, QObject* target);
    // The status menu's Exit.
    void appexit();

    // ---- Calibration --------------------------------------------------------------------
    // The settings panel's calibration start: the automatic calibration when it is offered
    // and chosen, else the manual one.
    void CalibrationSelect();
    // The manual calibration after a fresh device read-out.
    void ManualCalibration();
    // The manual calibration (also the status menu's "Calibration").
    void Menucalibration();
    // Its two halves: the device's set-up for tapping (on any thread), and the calibration
    // centre started on the screen (main thread).
    // false when the device did not take the set-up (the entry then gives up with its popup).
    bool calibrationCommands();
    void calibrationStart();
    // The settings-panel entries run their device work on a thread of their own, so that a
    // device that does not answer never holds the main thread; joined before the next entry
    // and before the controller goes. Tests wait for it.
    bool joinCalibrationEntry();
    // The device's read-out and set-up (start-up, arrival, recovery) run on one device thread,
    // in the order asked, so that the main thread never waits for the device; window and menu
    // changes go back to the main thread. finishDeviceWork waits until the thread is idle
    // (tests); stopDeviceWork drops what is still waiting, joins the thread and takes no more.
    void runDeviceWork(std::function<void()> work);
    // The calibration windows' device work goes to this thread too (made with the controller).
    void installDeviceWorkRunner();
    void finishDeviceWork();
    // Whether the device thread has nothing queued or running (a test's wait polls it while
    // it runs what the thread hands to the main thread).
    bool deviceWorkIdle() const;
    bool stopDeviceWork();
    static bool onDeviceThread();
    std::thread::id deviceThreadId() const;
    void toggleAutoCalibration(int value);
    // Requests of the link: the current target again, the target's icon (pressed while the
    // flag is set; from the points thread), a user default by number.
    void themTargetold() override;
    void ManualCalibrationIco(int flag, EventGeneratorVQ3& sender) override;
    int GetStandDefautltsNumber(int n, int b, int c, EventGeneratorVQ3& sender) override;
    // The current calibration centre (null before the first chackScreen).
    KVLCalibrationCenter* calibrationCenter() const { return calibrationCenter_.get(); }

    // ---- The settings panel (QuillrayVQ3ControllerPanel.cpp) -------------------------------
    void UIFrame();
    void PopEnabled(bool enabled);
    void About_name_type();
    void tCLingOpen(int open);
    void SW_control(bool show);
    void LCopen(bool hidden);
    void ScreenHidden(bool hidden);
    // Lays the language buttons out (while the panel was not opened) and shows the language
    // window; with a sender (a click) the settings panel goes first.
    void Languagetouch(const QObject* sender = nullptr);
    void aboutouch();
    void startProgressBar(int state);
    void incrementProgressBar();
    void stopZrin();
    // Every item of the pop-up button titled in "Times" at the size with the alignment;
    // answers the last title made.
    AttributedTitle setPopUpButtonCellFontColor(Qt::Alignment alignment, double size, QComboBox* popup);
    // Connects the windows' controls to their actions (PanelWiring), once.
    void wirePanels();
    BusyIndicator& busyIndicator() { return *busy_; }

    // ---- Languages and displays (QuillrayVQ3ControllerDisplays.cpp) -------------------------
    // Language button k (1 to 18).
    void lb_n(int k);
    void LanguagePopup(int index);
    void extendedScreen_SW();
    void mainScreen_SW();
    // What the display switch logs.
    static constexpr const char* kToExtendedDisplay = "The windows go to the extended display.";
    static constexpr const char* kToBuiltInDisplay = "The windows go to the built-in display.";
    double sreenNSpoint_() override;

    // ---- About and the panel's actions (QuillrayVQ3ControllerAbout.cpp) ---------------------
    void about();
    // The About window filled from the last firmware record and ordered front.
    void showAbout();
    void aboutexit();
    void Win_minimize();
    void openMaxUI_SW();
    void panel_minimize();
    void Win_deminiaturize() override;
    void win_close_r_exit();
    void systemsetting();
    void HDM1_SW();
    void HDM2_SW();
    void VGA1_SW();
    void VGA2_SW();
    void Source_HDMI3();
    void TroubleshootingViewer();
    // The exposure step of the window of the sender (a control of the viewer or of the
    // touch-area window; the viewer's when null).
    void Photo2ExposureAdj(const QObject* sender = nullptr);
    void Photo2ExposureAdj_dark32(const QObject* sender = nullptr);
    void Photo2ExposureAdj_light32(const QObject* sender = nullptr);
    void photoView(int step);
    // The model line and the firmware line of the About window.
    std::string aboutModelLine();
    static std::string aboutFirmwareLine(const std::array<int, 64>& record);

    // ---- Automatic forms (QuillrayVQ3ControllerAutoForms.cpp) -------------------------------
    // Choose the automatic touch area (popup 3) or calibration (popup 10) and show the hint.
    void toggleAutoTouchArea(int value);
    // The hint's OK: the automatic calibration.
    void text1();
    // The common start of the automatic forms: 0 touch area, 1 calibration, 5 the mounting
    // check, 7 the calibration of option 7, 6 the touch-area pattern only.
    void AutoMaskOrCalibrationForm(int form);
    void ResetMaskandClib(int mode);
    void TouchAreaAdjust();
    int MashAuto(EventGeneratorVQ3& sender) override;
    // Shows the failure's popup (its answers bring the settings panel back or start the manual
    // way); from any thread.
    void autoFormFailed(int code) override;
    void autoFormDone() override;

    // ---- Built with their windows (logged as not built yet until then) --------------------
    void invokePreview(int open);
    void ManualTouchAreaAdjust();
    void chackCloseVideo(int step);
    // The mounting panel.
    void CeilingFrontPanel() override;

    // ---- The touch-area window and mounting (QuillrayVQ3ControllerTouchArea.cpp) ----------
    void touchOpenImage(int mode, EventGeneratorVQ3* sender) override;
    void AdjectTouch(int) override {}
    link::ScreenFrame AreaImageNsRct() override;
    void keywork(int code) override;
    void pnumberVoid(int n) override;
    int one_down();
    void ToAdjOpenImage();
    // The point matrix's action: the tag of its selected cell.
    void TouchPnambur();
    // Ends the touch-area setting and saves the points; the "Processing…" popup is waited for
    // by a timer, for at most processingWaitLimit.
    void TouchAreaExit();
    void Image_Hidden();
    void openUvcChack();
    TouchAreaWindows* TouchareaName() const { return TouchAreaWindows_.get(); }
    void CeilingFront();
    void DesktopFrpnt();
    tessivane::CeilingFrontPanel* ceilingFrontPanel() const { return CeilingFrontPanel_.get(); }
    // Opening the camera is tried this many times, a wait apart, while popup 301 shows.
    static constexpr int kCameraTries = 10;
    std::chrono::milliseconds touchAreaCameraWait{899};
    std::chrono::milliseconds mountingCameraWait{90};
    static constexpr std::chrono::milliseconds kProcessingPoll{45};
    std::chrono::milliseconds processingWaitLimit{10000};
    // Whether a camera retry or the exit's wait is pending (tests).
    bool touchAreaContinuationPending() const { return touchAreaPending_ > 0; }

    // Shows the popup for the code (0 closes it); a and b are the numbers codes 1 and 2 show.
    void TmessageInfo(int code, double a, double b);
    // The popup's OK and Cancel/Exit, by `popupCode`.
    void InfoOk();
    void InfoExit();
    // Closes the popup and every secondary window (Escape).
    void offInfoWindow();
    std::string Emessage(EventGeneratorVQ3& sender) override;

    // ---- Key panel and hidden commands (QuillrayVQ3ControllerKeyPanel.cpp) ---------------
    // A new key panel on the chosen screen, taking the keys (each device arrival).
    void mainWin();
    // The key panel lets mouse events through from now on.
    void LightPanelFrame();
    MainCkey* keyPanel() const { return keyPanel_.get(); }
    // One key pressed in the key panel or another of the controller's windows.
    void keyDown(int qtKey);
    // Escape in a window with controls of its own: that window closes (the popup alone, the
    // touch-area window as its editor's Escape does) and the key panel takes the keys again.
    void closeByEscape(QWidget& window);

    // ---- Camera-assisted calibration (QuillrayVQ3ControllerUvc.cpp) ---------------------
    // The two forms: the one the region-gain preparation starts (the centre's run 1), and the
    // interface's (a new centre, run 3), which also prepares the camera and measures target 0.
    void ManuUVCcalibration();
    void ManuUVC_Onecalibration();
    void cameraAssistedCalibrationDone();
    // The link's target-icon request while a camera-assisted calibration runs.
    int ManualUVCCalibrationIco(int flag);
    void RunUVCAnalysis();
    int UVC_ImageAnalysis(double x0, double y0, double x1, double y1);
    int ROI_ImageAnalysis(double x0, double y0, double x1, double y1);
    void RunROIAnalysis();
    void ThreasOldAdj();
    void RunThread();
    void RegionAdjPreview();
    // The stage's progress picture on the target button; the target becomes the current one.
    int UVCIcoNumber(int stage, int target);
    uvc::SpotPoint TouchCalibrationPoint() const;
    // The background frame of the camera-assisted calibration.
    void AddBackground(int sender);
    void StandPrivew();
    std::uint8_t uvcfpsSwitch() const;
    UvcAnalysis& uvcAnalysis() { return *uvc_; }

    // ---- The debug window (QuillrayVQ3ControllerDebug.cpp; main thread) --------------------
    // Every action acts only while the program is ready (`uiReady` 1) and the debug window is
    // armed (`debugWindowEnabled` 1).
    // Opens the About window and, when ready and armed, the debug window over a fresh read-back
    // (which appends one row to the calibration log).
    void Dwindow();
    // The register steppers (sender: the stepper).
    void exposureTime_(QSpinBox& stepper) { stepRegister(RegisterStepper::exposureTime, stepper); }
    void ADGAGC_(QSpinBox& stepper) { stepRegister(RegisterStepper::ADGAGC, stepper); }
    void AWB_(QSpinBox& stepper) { stepRegister(RegisterStepper::AWB, stepper); }
    void SNR_(QSpinBox& stepper) { stepRegister(RegisterStepper::SNR, stepper); }
    void gainM_(QSpinBox& stepper) { stepRegister(RegisterStepper::gainM, stepper); }
    void QS_T_(QSpinBox& stepper) { stepRegister(RegisterStepper::QS_T, stepper); }
    void QS_D_(QSpinBox& stepper) { stepRegister(RegisterStepper::QS_D, stepper); }
    void PixelThreshold_(QSpinBox& stepper) { stepRegister(RegisterStepper::PixelThreshold, stepper); }
    void stepRegister(RegisterStepper which, QSpinBox& stepper);
    // Sends every setting the window shows, then reads the device back.
    void AllConrrol_SW();
    void Save_SW();
    void Reset_SW();
    // The driverless-mode row chosen in `LCD_DL` (row 0, 1 or 2: lens mode 0, 1 or 3).
    void LensCalibrationDriverlessModeEnable_SW_1(int row);
    // Sends the bytes the text of `Command_Code1` gives.
    void Command_Code_input_SW();
    void Preview_SW() {}
    void Regular_SW() {}
    // The region fields Region0 to Region23 show the region gains (those the model has).
    void showRegionGainFields();

    // ---- Debug read-back, calibration log, curtain test (QuillrayVQ3ControllerDebugReadBack.cpp)
    void MSDataArray(const std::array<int, 64>& maskWords, EventGeneratorVQ3& sender) override;
    void CPDataArray(const std::vector<std::uint8_t>& calibrationReadBuffer, EventGeneratorVQ3& sender) override;
    // The wall clock that dates the calibration log's rows (tests put a fixed one here).
    std::chrono::system_clock::time_point (*calibrationLogClock)() = &std::chrono::system_clock::now;
    void Coordwindow();
    void Save_Coord() {}
    void ItemLaserWindows();
    void ZANcurtain_SW();
    void Vellitra_SW();
    // Opens the curtain-test window with its markers.
    void CurtainMeassage();
    // The test's toggle: starts the test while none runs, else stops it (on: the button's state).
    void Curtain_SW(bool on);
    void curtainStop();
    CurtainTest& curtainTest() { return *curtainTest_; }

    // ---- Windows (made by the controller; null before awakeFromNib) ------------------------
    LightPanel* lightPanel() const { return LightPanel_.get(); }
    InfoWindow* infoWindow() const { return InfoWindow_.get(); }
    LanguageWindow* languageWindow() const { return LanguageWindow_.get(); }
    AboutWindows* aboutWindows() const { return AboutWindows_.get(); }
    Laseritem* laseritem() const { return Laseritem_.get(); }
    minUI* smallWindow() const { return minUI_.get(); }
    DebugWindows* debugWindows() const { return DebugWindows_.get(); }
    tessivane::Coordwindow* coordinateWindow() const { return Coordwindow_.get(); }
    CurtainTouch* curtainTouch() const { return CurtainTouch_.get(); }
    TouchAreaWindows* touchAreaWindows() const { return TouchAreaWindows_.get(); }
    PreviewPanel* previewPanel() const { return PreviewPanel_.get(); }
    CameraWindow* cameraWindow() const { return CameraWindow_.get(); }
    // The status menu built last (what the status item shows).
    QMenu* statusMenu() const;
    // Every window the controller owns.
    std::vector<QWidget*> allWindows() const;
    platform::StatusItem* statusItem() const { return statusItem_.get(); }

    // Makes the windows (once); start-up does it first.
    void makeWindows();

private:
    QuillrayVQ3Controller();
    void placeWindows();
    void placeMinUI();
    bool driverlessExit();
    // Steps 1-5 of a menu build: the language, written back, and its string table; answers
    // the language's identifier.
    std::string loadStringTable();
    StatusMenuState menuState(const std::string& language);
    StatusMenu buildMenuModel(const std::string& language);
    void retitlePanel();
    // The calibration group's start buttons and the panel's picture buttons, titled and given
    // their tool tips in the current language.
    void titlePanelButtons();
    void applyOsSettings();
    void triggerMenuItem(const MenuItem& item, const QString& language);
    void TH17(int level);
    bool newerModel() const;
    static EventGeneratorVQ3& deviceLink();
    // Window and menu work: now on the main thread, else posted there.
    void onMain(std::function<void()> work);
    // A control's device work: from the main thread posted to the device thread, on any other
    // thread run at once. afterDeviceWork runs window work on the main thread once the device
    // work asked before it has run.
    void onDevice(std::function<void()> work);
    void afterDeviceWork(std::function<void()> work);
    // The same, with the control disabled until its work has run.
    void onDevice(QWidget* control, std::function<void()> work);
    // Stores the sensitivity and sends its threshold and the save (device thread); a write the
    // device did not take whole is reported and the stored value kept.
    bool writeSensitivity(int level, const char* what);
    // Whether the device settings `entries` (register-cache entries, as the read-back fills the
    // block) hold what the device reported; those it has not are read again first and taken
    // into the block (39 also the curtain type, 41 the anti-IR level). False while one stays
    // unread: nothing is then to be written on its strength. Device thread.
    bool deviceValuesRead(EventGeneratorVQ3& link, const std::vector<int>& entries);
    // deviceValuesRead, and when a value stays unread the user is told that `what` was not sent
    // (not when the program ends or the device is gone).
    bool valuesReadBeforeWrite(EventGeneratorVQ3& link, const std::vector<int>& entries, const std::string& what);
    // The entries whose read-back a profile and the automatic forms send again: the anti-IR
    // level, and the curtain type where the edition does not fix it.
    std::vector<int> profileReadEntries() const;
    // Ends a write of several commands, telling the user what was lost.
    bool finishWrite(const DeviceWrite& write);
    void showStoredSensitivity();
    void orderOut(QWidget* window);
    void loadTouchProfile(EventGeneratorVQ3& link, DeviceWrite& write);
    void loadPenProfile(EventGeneratorVQ3& link, DeviceWrite& write);
    void finishProfile();
    int thresholdForVariant(int variant, int level);
    void showSensitivity(QWidget* label, QWidget* slider, int value);
    void monitorLoop();
    void readOutCommands(EventGeneratorVQ3& link);
    void attachPreview(PreviewChoice choice);
    void detachPreview();
    void connectPreviewPanel();
    void layOutPreviewPanel(const platform::Rect& screen);
    // The windowed form in the given frame (placement coordinates), its picture of the given
    // size at the top, centred, over the band of the controls.
    void layOutWindowedPreview(const platform::Rect& frame, int pictureWidth, int pictureHeight);
    // The preview opened from the debug window goes beside it, off its controls.
    void placePreviewBesideDebugWindow();
    void dropSession();
    void endPreviewLoops();
    // The old centre gets the manual inset and the first offset; a new one (mode 0, white,
    // bezel style 2) is made on `uiScreen`.
    void makeCalibrationCenter();
    // The target's icon, size and image position, not bordered, disabled.
    void styleCalibrationTarget(int flag);
    void styleCalibrationTargetImage(const std::string& name);

    std::unique_ptr<LightPanel> LightPanel_;
    std::unique_ptr<InfoWindow> InfoWindow_;
    std::unique_ptr<LanguageWindow> LanguageWindow_;
    std::unique_ptr<AboutWindows> AboutWindows_;
    std::unique_ptr<Laseritem> Laseritem_;
    std::unique_ptr<minUI> minUI_;
    std::unique_ptr<DebugWindows> DebugWindows_;
    std::unique_ptr<TouchAreaWindows> TouchAreaWindows_;
    std::unique_ptr<tessivane::CeilingFrontPanel> CeilingFrontPanel_;
    std::unique_ptr<tessivane::Coordwindow> Coordwindow_;
    std::unique_ptr<CurtainTouch> CurtainTouch_;
    std::unique_ptr<PreviewPanel> PreviewPanel_;
    std::unique_ptr<CameraWindow> CameraWindow_;
    // The key panel (a new one per device arrival) and the filter that hands it the keys of
    // the controller's other windows.
    std::unique_ptr<MainCkey> keyPanel_;
    std::unique_ptr<KeyPanelFilter> keyFilter_;
    void installKeyFilter();
    void wirePopup();
    void cancelCameraForPopup();
    bool popupWired_ = false;
    std::unique_ptr<platform::StatusItem> statusItem_;
    std::unique_ptr<BusyIndicator> busy_;
    bool panelsWired_ = false;
    // The touch-area window's retries and waits: how many are pending, and the editor hooks.
    int touchAreaPending_ = 0;
    bool touchAreaExiting_ = false;
    void touchAreaExitShowProcessing();
    void installTouchAreaEditor();
    void retryCamera(int triesLeft, std::chrono::milliseconds wait, std::function<void(bool opened)> done);
    void waitForProcessingPopup(std::chrono::milliseconds waited);
    void showMountingStatus();
    void mountingChosen();
    bool closeMountingPanel();
    bool giveFrontBackAfterMountingPanel();
    // A mounting button: `mode` is the mounting it stands for, `closeVideoCode` what the
    // camera models close their video with, `ceiling` the value the others write.
    void chooseMounting(int mode, int closeVideoCode, int ceiling);
    void selectInput(int switchInput, int projectorSource, bool needsReady);
    void applyExposureStep(int step);
    void stepExposure(int delta, const QObject* sender);
    QLineEdit* exposureField(const QObject* sender) const;
    void placeMinUIOnScreen();
    // The display switch to screen n (0 built-in, 1 extended; present).
    void switchDisplay(int n);
    std::unique_ptr<CameraCapture> makeCapture();
    std::unique_ptr<CameraCapture> capture_ = makeCapture();
    // Joined before the capture goes.
    std::unique_ptr<CameraMaskThreads> makeMaskThreads();
    std::unique_ptr<CameraMaskThreads> maskThreads_ = makeMaskThreads();
    // The preview panel: laid out once per screen size.
    bool previewLaidOut_ = false;
    platform::Size previewLayoutSize_{};
    bool previewConnected_ = false;
    platform::ObserverToken calibrationCompleted_;
    std::shared_ptr<KVLCalibrationCenter> calibrationCenter_;
    // Every centre made, the current one last; none is released.
    std::vector<std::shared_ptr<KVLCalibrationCenter>> calibrationCentres_;

    // The monitor: one thread at a time, joined before the next starts and before the
    // controller goes; the display step is a main-thread timer.
    std::mutex monitorMutex_;
    WorkerThread monitorThread_;
    std::atomic<bool> monitorRunning_{false};
    std::mutex restartMutex_;
    WorkerThread restartThread_;
    // Wakes the monitor's time-out wait when the monitor stops.
    std::mutex monitorWakeMutex_;
    std::condition_variable monitorWake_;
    void wakeMonitor();
    // One calibration entry at a time: from the click until its targets are up (or it gave
    // up) the entry is running, and another click is ignored. Cleared on the main thread.
    std::mutex calibrationEntryMutex_;
    WorkerThread calibrationEntry_;
    std::atomic<bool> calibrationEntryRunning_{false};
    // The calibration window up is the camera-assisted one (its end closes the camera).
    std::atomic<bool> cameraAssistedCalibration_{false};
    bool runCalibrationEntry(std::function<void()> work);
    // On the entry's thread after its read-out and set-up: false when the device could not be
    // read, in which case the entry gives up on the main thread with the popup of a device
    // that does not answer.
    bool calibrationEntryReadDevice(int readOut);
    bool calibrationEntryGiveUp();
    void finishCalibrationEntry();
    // An entry runs, a calibration window is up or an automatic form runs.
    bool calibrationRunning() const;
    mutable std::mutex deviceWorkMutex_;
    std::condition_variable deviceWorkChanged_;
    std::deque<std::function<void()>> deviceWork_;
    bool deviceWorkRunning_ = false;
    bool deviceWorkStopped_ = false;
    WorkerThread deviceWorker_;
    std::thread::id deviceWorkerId_;
    void deviceWorkLoop();
    // The device thread takes nothing more and drops what waits (under deviceWorkMutex_).
    void dropDeviceWorkLocked();
    // The set-up of a newly added device (any thread but the main one).
    void setUpAddedDevice(EventGeneratorVQ3& sender);
    // The start-up's device part, on the device thread.
    void startUpDevice(bool firstStart);
    std::atomic<bool> closing_{false};
    std::unique_ptr<QTimer> displayTimer_;

    // Localisation: the edition's languages, the identifier -> table map (read once) and the
    // current string table. Main thread; the table is also read by other threads' texts.
    std::vector<std::string> languages_;
    std::optional<std::map<std::string, std::string>> languageDict_;
    mutable std::mutex stringDictMutex_;
    std::map<std::string, std::string> stringDict_;
    MenuTitleKey menuTitleKey_;
    QPointer<QMenu> statusMenu_;

    // The debug tools: their controls connected once; the curtain test's thread, joined before
    // the capture and the windows it uses go (it is the last member).
    void connectDebugTools();
    // The debug window in front, filled (main thread, after its read-back).
    void showDebugWindow();
    void finishCurtainType();
    // Ends a curtain test the removal of the device cuts short.
    void stopCurtainTest();
    bool debugToolsConnected_ = false;
    std::unique_ptr<CurtainTest> makeCurtainTest();
    std::unique_ptr<CurtainTest> curtainTest_ = makeCurtainTest();

    // The camera-assisted calibration's threads use the capture and the windows: joined first.
    std::unique_ptr<UvcAnalysis> makeUvcAnalysis();
    std::unique_ptr<UvcAnalysis> uvc_ = makeUvcAnalysis();
};

} // namespace tessivane
