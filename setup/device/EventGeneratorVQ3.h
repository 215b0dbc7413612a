#pragma once
// The device link: one process-wide object that finds the touch device on USB, follows its
// arrival and removal, holds its HID link, runs the command transport, and carries the
// calibration operations that work on the link's state.
//
// The class is defined over several files, one per topic:
//   EventGeneratorVQ3.cpp             creation, start, hot plug, relaunch, pauses
//   EventGeneratorVQ3HidLink.cpp      the HID link: open, resend, queues, link threads
//   EventGeneratorVQ3Transport.cpp    one command at a time: busy flag, resends, replies
//   EventGeneratorVQ3Commands.cpp     the commands the start and the calibration save send
//   EventGeneratorVQ3Delegates.cpp    delegates, requests to the controller, status record
//   EventGeneratorVQ3Points.cpp, ...Geometry.cpp, ...Mouse.cpp   the touch pipeline
//   ../calibration/EventGeneratorVQ3TouchArea.cpp     touch-area points and the mask table
//   ../calibration/EventGeneratorVQ3Calibration.cpp   target geometry, record, save
//
// Program-wide state lives in LinkState.h (tessivane::link) and, for the calibration,
// CalibrationTables.h (tessivane::calib); the calibration's own operations on it are in
// setup/calibration/.
#include "setup/device/CalibrationTables.h"
#include "setup/device/DelegateCalls.h"
#include "setup/device/EventGeneratorVQ3Protocols.h"
#include "setup/device/LinkState.h"
#include "setup/device/TouchAreaTypes.h"
// Touch pipeline
#include "setup/device/MouseEventInjector.h"
#include "setup/device/ThreadEnd.h"
#include "setup/device/TouchDecoder.h"

#include "platform/usb/HidDevice.h"
#include "platform/usb/HidReportQueue.h"
#include "platform/usb/IoReturn.h"
#include "platform/usb/UsbDeviceInfo.h"
#include "platform/usb/ZQIOServiceMatchingServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
// Touch pipeline
#include <array>
#include <functional>

class QImage;
namespace platform {
struct GreyFrame;
}

namespace tessivane {

// One byte of a command: used only when its position equals its place in the list.
struct CommandPair {
    int position = 0;
    int value = 0;
};

class EventGeneratorVQ3 {
public:
    static constexpr std::uint16_t kVendorId = 0x1C4D;   // 7245
    static constexpr int kHidInterface = 1;
    static constexpr const char* kFolderName = "Tessivane";
    // Attempts of one command before it gives up (each unanswered one costs 449.5 ms).
    static constexpr int kMaxCommandAttempts = 5;
    // Device link codes (stored in `linkInfoCode`).
    enum LinkCode {
        kSendFailed = 302,
        kMainQueueStart = 303,
        kMainQueueCallout = 304,
        kMainQueueSource = 305,
        kCreateInterface = 306,
        kOpenInterface = 307,
        kResend = 308,
        kMainQueueSetUp = 309,
        kNoHidService = 310,
        kSwitchFirst = 312,
        kSwitchLast = 318,
        kCloseInterface = 319,
        kServiceLookup = 320,
    };

    // ---- Shared instance -----------------------------------------------------------------
    // Created on the first call under a recursive class lock, then started; a call made on
    // the creating thread during the start gets the instance being created, other threads
    // wait until creation is done. Never freed.
    static EventGeneratorVQ3& sharedEventGeneratorVQ3();
    // Tests only: stops the shared instance's threads, closes its device and forgets it, so
    // the next sharedEventGeneratorVQ3() creates a fresh one.
    static void discardSharedInstanceForTests();

    // A link object that is not the shared one (tests). init() is creation.
    EventGeneratorVQ3();
    ~EventGeneratorVQ3();
    EventGeneratorVQ3(const EventGeneratorVQ3&) = delete;
    EventGeneratorVQ3& operator=(const EventGeneratorVQ3&) = delete;

    // ---- Creation, start, hot plug -------------------------------------------------------
    void init();
    void logMessageNumber(long level);
    int modeTypePid() const;
    int getPIDnumber() const;
    bool isDevicePlugIn();
    signed char startDevice();
    void deviceDidAdd(platform::ZQIOServiceIterator& iterator);
    // An arrival's pause, start and the delegate's set-up.
    void startAddedDevice();
    void deviceDidRemove(platform::ZQIOServiceIterator& iterator);
    // The halves of an arrival and a removal that may follow a start on the start thread.
    void takeArrival();
    void finishRemoval();
    void addRunApp(const std::string& name);
    bool ShortFocalProject() const;
    // The first screen's product name; empty when there is none.
    std::string localizedDisplayProductName() const;
    // Grey bytes (sensorWidth x sensorHeight, one per pixel) as an opaque RGBA image. With
    // `stopped`, asked before each row, the copy ends at the first row it answers true for and
    // the rows from there stay transparent.
    static QImage imageWithZanHIDBytes(const std::uint8_t* bytes, int width, int height,
                                       const std::function<bool()>& stopped = {});
    // Pauses trunc(100 x) x 50 us.
    static void sleepTime(double x);
    static std::chrono::microseconds sleepTimeDuration(double x);
    // trunc(100 x) ticks of `tick`; none for a value below a hundredth, or not a number.
    static std::chrono::microseconds ticksDuration(double x, std::chrono::microseconds tick);
    // Sink of the link's traffic texts; it discards them.
    void Logmessage(std::string_view text);
    int deviceMode() const { return deviceMode_.load(); }

    // ---- Delegates and controller services ---------------------------------------------
    // Every setter keeps the new object alive while it is registered, drops the old one and
    // does nothing when the object is unchanged. Setting nullptr returns only once no other
    // thread is inside a call of one of the link's delegates (DelegateCalls), so an owner may
    // free a delegate the link holds without owning as soon as it has detached it.
    //
    // The calibration delegate: while set, the points thread hands calibration points to it
    // instead of posting mouse events. Set under the instance lock; the points thread reads
    // it without the lock.
    void setDelegate(std::shared_ptr<EventGeneratorVQ3CallbackProtocol> delegate);
    std::shared_ptr<EventGeneratorVQ3CallbackProtocol> delegate() const;
    // Clears the calibration delegate.
    void open_delegate();
    // The controller's device callbacks. Registering reports noise seen during a start.
    void setDeviceDelegate(std::shared_ptr<EventGeneratorVQ3DeviceCallbackProtocol> delegate);
    std::shared_ptr<EventGeneratorVQ3DeviceCallbackProtocol> deviceDelegate() const;
    // The controller's services; a change pauses 13.45 ms afterwards.
    void setInfoMessage(std::shared_ptr<QuillrayVQ3CallbackProtocol> vornDelegate);
    std::shared_ptr<QuillrayVQ3CallbackProtocol> VornDelegate() const;
    void setApDelegate(std::shared_ptr<EventGeneratorVQ3ApplicationCallbackProtocol> delegate);
    std::shared_ptr<EventGeneratorVQ3ApplicationCallbackProtocol> apDelegate() const;
    void setCalibrationCenter(std::shared_ptr<KVLCalibrationProtocol> centre);
    std::shared_ptr<KVLCalibrationProtocol> calibrationCenter() const;
    void setInputReportBuffer(const platform::HidReport& buffer);
    platform::HidReport inputReportBuffer() const;
    void setOutputReportBuffer(const platform::HidReport& buffer);

    // Requests to the controller.
    int GetStandDefautltsID(int a, int b, int c);
    // Tells the controller the calibration pen phase (pressed or normal target icon).
    void ManualCalibrationIcoID();
    int MashAutoID();
    std::string EInfoage();
    void LeasecountInfo();
    // Hands the read-back to the controller: manual targets, the mask words, the register
    // cache and the calibration read buffer, in that order.
    void AllDataArray_(int ignored = 0);

    // The status record the monitor thread polls: {linkInfoCode, width, height of the
    // selected screen}, or all zero while no code is pending.
    struct InfoRecord {
        int code = 0;
        int width = 0;
        int height = 0;
        bool operator==(const InfoRecord&) const = default;
    };
    InfoRecord InfoMessage(int ignored = 0) const;
    // Clears the status code and takes the selected screen (the controller's choice) and its
    // size afresh.
    void OutMessage(int ignored = 0);
    void opmess1(int value);
    // How many points the last touch report held since the last call: 0, 1, or 2 for two
    // or more. The count is cleared.
    int Switch0x32or0x01(int ignored = 0);

    // ---- HID link ------------------------------------------------------------------------
    signed char startHIDMode();
    // Non-zero while the link is open and no error code is pending.
    int HidStart() const;
    std::optional<platform::HidInterfaceInfo> getZanHWService();
    std::uint32_t createHIDDeviceInterface();
    std::uint32_t openHIDInterface();
    std::uint32_t closeHIDInterface();
    void releaseHIDInterface();
    std::uint32_t setUpHIDQueueAndCallback();
    void setToDefault();
    void setUpPointQueue();
    // The points and geometry threads: told to stop and joined.
    void stopLinkThreads();
    // The program's own starts of the link (the attached device's at creation, an arrival's)
    // wait for the device's replies. With this on, such a start asked for on the main thread
    // runs on the link's start thread instead, one after the other and in the order asked;
    // off (the default), every start runs where it is asked.
    static void setStartsOffMainThread(bool on);
    // Waits until every start handed to the start thread has run (at once on that thread
    // itself, or once the program ends).
    void waitForLinkStarts();
    bool onLinkStartThread() const;
    // Asked on the main thread while a start runs or waits on the start thread: `step` runs
    // there after it, and the answer is true; otherwise false and the caller runs it.
    bool runAfterLinkStarts(std::function<void()> step);
    // The program ends: from now on no start of the link starts a thread (a start answers 1,
    // an upload is not started) and no command is sent (work still under way ends soon);
    // endLinkThreads also stops and joins the link's threads.
    void beginLinkEnd();
    void endLinkThreads();
    bool linkEnding() const;
    // Runs `commands` on the calling thread with the command path open again for it alone:
    // what the program's end itself still tells the device (its normal mode back).
    void runEndCommands(const std::function<void()>& commands);
    // Whether a command asked now on the calling thread is refused because the program ends.
    bool commandsClosedByEnd() const;
    // Whether the calling thread's last command was not sent because the program ends (an
    // abort of our own, not the device's answer).
    bool lastCommandCutByEnd() const;
    int pointsThreadStarts() const { return pointsThreadStarts_.load(); }
    bool mainQueueExists() const { return mainQueueExists_.load(); }

    // ---- Command transport ---------------------------------------------------------------
    signed char command_dataBytes(const std::uint8_t* bytes, int count);
    signed char UpdataCommandCode(const std::vector<CommandPair>& pairs, int count);
    // The accepted reply, or nothing when the command expects none, was refused or failed.
    std::optional<platform::HidReport> MCUcommand(const std::uint8_t* command64);
    void GetMcuTOMacHIDData(std::uint8_t* dest64);
    int ROITable(std::uint8_t* scratch64);
    std::uint32_t doFlashCommandFromOutputBuffer();
    platform::HidReport outputReportBuffer() const;
    int chackNcuStop();
    // The one-shot report of the first USB error: logged, kept as the status code, and the
    // command path stays closed until the program ends. Errors of the separate projector
    // switch (codes 312 to 318) are reported once on their own and leave the touch device's
    // command path open.
    void usbError(int code, std::uint32_t io, std::uint32_t lowBits);
    int MakeTypeNumber(std::uint8_t) { return 0; }
    std::string ErrorMessage() const;
    // The device is up on USB but the monitor's question found it not answering (silent, or
    // garbage replies); cleared by its next valid reply or a removal.
    bool kitNotAnswering() const;
    // Whether the last command sent on the calling thread got a valid reply: a write of
    // several commands checks each before it goes on.
    bool lastCommandAccepted() const;
    // Asks the device one question (the firmware version: one send, and the wait of one resend
    // gap for its reply) and tells whether it gave a valid reply; when it did not, the device
    // is taken for not answering. The question takes only a free transport: while a command
    // runs it is not asked, which is no verdict (the question stays owed).
    enum class ProbeAnswer { Answers, NotAnswering, NotAsked };
    ProbeAnswer askSilentKit();
    // Whether a command went out without a valid reply since the last call (and clears it).
    bool takeCommandMissed();
    // How the last command of the calling thread ended.
    enum class ReplyOutcome {
        Answered,   // a valid reply to the command asked
        Refused,    // 0x40
        Garbage,    // replies came, none of them a valid reply to the command
        Silent,     // sent, and nothing came back
        NotSent,    // dropped, no device, or nothing to send
    };
    static ReplyOutcome lastReplyOutcome();

    // Command set
    // Each sends one command of the command set (setup/device/EventGeneratorVQ3CommandSet.h
    // has the bytes) and returns its result; the replies fill the read-back values.
    signed char UpdateExposureTime(int code, int value);
    signed char ADGAGC(int code, int value);
    signed char AWBGain(int code, int value);
    signed char CeilingFrontProjection(int code, int ceiling, int front);
    signed char SnrGain(int code, int value);
    signed char gainMain(int code, int value);
    signed char ShutterControl(int code, int value);
    signed char UpdatePhotoMode(int code, int enable, int exposure, int gain);
    signed char ExposureTrigger(int rw, int trigger, int curtain);
    signed char ROIprview(int x, int y, int ignored, int rw);
    // Returns the region-gain byte (the value sent, or the one the device read back).
    int RegionGain(int rw, int value);
    signed char QuantizerSetting(int rw, int enable, int threshold, int dynamic, int minimum);
    signed char PixelThreshold(int rw, int value);
    signed char BackgroundRenoval(int rw, int enable, int frames);
    // The firmware version area (the record at its start); may end the program for a device
    // of another product line.
    std::array<int, 64> GetFWVersion();
    signed char Projector_source_select(int input);
    signed char Projector_with_HDMI3();
    signed char Projector_Features(int flag);
    signed char GainTableOperationFeatures(int op, int offset, const std::uint8_t* data32);
    std::array<int, 32> ReadGainTableOperationFeatures(int offset);
    signed char DeviceModeTP(int rw, int a, int b);
    signed char LensCalibrationDriverlessModeEnable(int rw, int lens, int driverless, int smoothing, int antiIR);
    signed char SW_INFO(int rw, int value);
    signed char SaveActiveSetting(int op);
    signed char ResetUSBDriver();
    signed char ModuleReboot();
    void removeIRFilter() {}
    void putIRFilter() {}

    // ---- Commands used by the start and the calibration save -----------------------------
    std::vector<std::uint8_t> Read_calibrationPoints();
    std::vector<link::DevicePoint> calibrationPointsFromFlash_();
    std::vector<link::DevicePoint> calibrationPointsFromFlash() const;
    signed char WriteCalibrationPoints(int n);
    signed char ImageMask(int rw, int a, int type, const std::uint8_t* data64);
    // Whether the host's mask table is the device's: `readThisConnection` says it was read
    // since the device was connected; when not, it is read now, and set only when the device
    // answered. Nothing writes the table while this answers false (zeros, the default
    // rectangle or another device's area would overwrite the touch area the device keeps).
    bool maskTableReadFromDevice(std::atomic<int>& readThisConnection);
    std::vector<std::uint8_t> calibrationReadBuffer() const;

    // ---- Calibration targets and record --------------------------------------------------
    calib::PercentPoint screenRatio(int count);
    void manuOfset(int axis);
    void calibNumber_();
    void saveCalibration();
    // Writes the record slot of one tap from the device sample and the tap's nominal target.
    void writeCalibrationRecordEntry(int slot, double sampleX, double sampleY,
                                     const calib::PercentPoint& target);

    // ---- Touch area and the device mask table ---------------------------------------------
    // The scale array; also sets `maskEditorSize` to (960 rx, 540 ry). The selected screen is
    // first taken from the controller when it has chosen one.
    calib::MaskScale MaskPoint(int ignored = 0);
    // The mask table as touch-area points in editor units, y upwards; mode 421 also opens
    // the touch-area editor.
    void TouchAdjectPriverMake(int mode);
    // Converts the touch-area points into the mask table, writes it into the device and
    // starts the gain-table upload. Source 0: editor points (y up); source 1: the automatic
    // touch area's points (camera pixels on newer models, whose four-point masks take the
    // corners; editor units with y down on older ones). Points held in another space than the
    // source names are refused with an error, nothing is written and the answer is false.
    bool saveMasks(int source, long ignored, int gainMode);
    // The default rectangle (arguments in mask units); clears `maskValid`, sends nothing.
    void MaskConError(double width, double height);
    // The mask table derived from the calibration record.
    void calibrationToMask();
    // The touch-area editor (opened by TouchAdjectPriverMake 421, which then sends
    // TouchMake) and the gain-table upload thread that saveMasks starts. The upload starter
    // must return at once.
    void setTouchAreaEditor(std::function<void()> openEditor, std::function<void()> touchMake);
    void setGainTableUpload(std::function<void(EventGeneratorVQ3&)> startUpload);

    // ---- Gain tables (setup/calibration/EventGeneratorVQ3GainTable.cpp) ---------------------
    // Writes a byte table (8192 cells) into its table file: which 0 the base table, 1 the result
    // table; other values write nothing. A table file that is nowhere is not created.
    void ConversionSaveDemoRegionGainTable(const std::uint8_t* table, int which);
    // Parks the points thread and sets the next uploads' mode and argument.
    void SwitchAutoGainTable(int mode, signed char argument);
    // The upload thread's work: the writer the mode and the model choose, then the hand-back
    // to the controller.
    void writeRanigGain(int ignored = 0);
    // The region writer, the newer and the older writer.
    void WriteGainTableOperationFeatures(int ignored = 0);
    void WriteGainTableVQ16OperationFeatures(int ignored = 0);
    void WriteGainTable3OperationFeatures(int ignored = 0);
    // Runs writeRanigGain on a thread of its own and returns at once; an upload still running
    // finishes first. The thread ends early once joinGainTableUpload is called, which waits
    // for it (a removal and the link's end do).
    void startWriteRanigGain();
    void joinGainTableUpload();

    // ---- Camera (setup/calibration/EventGeneratorVQ3Camera.cpp) ---------------------------
    // Opens the camera through the controller, takes pictures until the frame sum is non-zero
    // (at most four; after the third empty one the camera is opened again), closes it and
    // answers the last sum read (0 without a controller).
    std::uint32_t TostarttakePicture(signed char retry);

    // ---- Camera analysis (setup/calibration/EventGeneratorVQ3PatternAnalysis.cpp) ----------
    // Flag 0 finds the pattern outline and region map, flag 1 measures the gain table in that
    // region; the parameters are the edition's of "checkImagePoints.plist", the results go to
    // setup/calibration/AnalysisState.h. Every call starts a new zero-filled gain table.
    // Answers 0.
    int checkImagePoints(const platform::GreyFrame& dark, const platform::GreyFrame& bright, int flag, double unused = 0);

    // ---- Automatic touch area (setup/calibration/EventGeneratorVQ3AutoTouchArea.cpp) -------
    // From the nine points of an automatic calibration (camera pixels, row by row from the top
    // left), the touch-area points for saveMasks with source 1: older models' corners in
    // editor units with y down (only in touch-and-pen mode; the scale array is set anyway),
    // newer models' points in camera pixels. inPixels 0 means the points are sixteenths of a
    // pixel; they are divided by 16 in place.
    void TouchMask(const std::array<calib::CameraPx, 9>& points);
    void TouchMaskVQN(std::array<calib::CameraPx, 9>& points, int inPixels);

    // ---- Touch pipeline ------------------------------------------------------------------
    // Reports to points and the points thread (EventGeneratorVQ3Points.cpp), mouse events
    // (EventGeneratorVQ3Mouse.cpp), the selected screen's geometry (EventGeneratorVQ3Geometry.cpp).
    // Decodes one report; the several-finger events it makes are posted at once.
    TouchFrame pointFromHIDEvent(const std::uint8_t* bytes, std::size_t length);
    int Switch0x32or0x01ToONoff(int on);
    std::array<TouchPoint, TouchDecoder::kSlots> allPoint();
    int read_startCPG() const;
    int read_TouchCalibratiln() const { return 0; }
    int regionFromPoint(double x, double y);
    TouchDecoder& touchDecoder() { return touchDecoder_; }
    TouchPoint lastTouchPoint() const;
    TouchPoint infoScreenSize() const;
    // The touch-area editor's live view; the points thread has it redrawn on the main thread.
    void setTouchAreaEditorView(std::function<void()> redraw);

    // ---- Automatic forms and the pattern windows (setup/calibration/EventGeneratorVQ3Pattern.cpp,
    // ...PatternWindows.cpp) -----------------------------------------------------------------
    // Starts an automatic form: type 0 gives the points thread back, 1 the automatic
    // calibration (option 7: the curtain-energy routine), 3 the form of the mounting check,
    // 6 the touch-area pattern only; other types do nothing. Main thread.
    void setImageQueue(int option, int type);
    // The pattern panel, full screen on the selected screen, with a fresh dot-pattern view
    // (a new panel each time), or with a fresh touch-area pattern view (the panel reused).
    // Main thread.
    void TouchPriverwindow();
    void AutowindowChTwoPoint();
    void AutoView();
    // Switches the pattern from a worker: with set 1 the state becomes `state`; after 50 ms
    // view 1 (dots) or 2 (touch area) is redrawn on the main thread.
    void panelDisplay(int set, int state, int view);
    // Order the pattern panel out (any thread); both answer 1.
    int Touchwindowrelease();
    int Autowindowrelease();
    // The touch-area editor (setup/calibration/EventGeneratorVQ3MaskEditor.cpp), main thread:
    // a fresh editor view in the host the open hook made, the point it shows selected, and
    // the release (the host out, the outline hidden, the points thread back to touches).
    void TouchMake();
    void Touch1Make(int n);
    void TouchAdjwindowrelease();
    // The points thread back to touches.
    void MouseCenter();
    void messError();
    // The pattern state: 0 blank, 1 dots, 2 the white band over the bottom fifth.
    int startPointOpen() const { return PointOpen_.load(); }
    int AutoPointOpen(int value);
    // Debug images of the automatic forms: three frames (sensor size) as "AC1-3.tiff" (type 1)
    // or "AM1-3.tiff" (type 2) in the folder "message"; other types write nothing. A frame of
    // another size than the sensor's gives no image.
    void imageVoid(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                   std::span<const std::uint8_t> c, int type);
    // A frame of the sensor's size as a picture; the copy stops at the row where `autoFormMode`
    // became 0 (the rest stays transparent).
    QImage imageLTouch(std::span<const std::uint8_t> grey) const;
    // A gain table (128 x 64 bytes, row-major) as a picture, stopping like imageLTouch.
    QImage imageHTouch(std::span<const std::uint8_t> table) const;
    QImage Touchimage(std::span<const std::uint8_t> grey) const;
    // Ends a touch-area setting or a pattern display and restores the camera.
    void closeTouchPriview(int type);

    // ---- Automatic calibration and touch area (setup/calibration/EventGeneratorVQ3AutoCalibration.cpp)
    // The thread bodies. Each checks `autoFormMode` and the forms' stop flag at every step:
    // a removal (mode 0) ends it within one step.
    void AutoForm_9(int ignored = 0);
    void AutoForm_VQ12(int ignored = 0);
    // The automatic touch area: the model's outline and dot steps, then only the touch area is
    // written.
    void TouchAutoCalibrationAndCurtainEnergy(int ignored = 0);
    // The mounting check: reads the mounting register and starts the routine
    // `mountCheckChoice` names on the forms' worker thread; answers 0.
    int extCheckCeilingFront(int mode);
    void checkCeilingFront(int ignored = 0);
    // Runs a form on the forms' worker thread (a form still running is told to stop and
    // joined first); joinAutoForms joins it, told to stop first unless `stop` is false (the
    // link's end stops it).
    void startAutoForm(std::function<void()> body);
    bool joinAutoForms(bool stop = true);
    // After a form wrote its results: waits for the gain-table upload and tells the controller
    // that the run is done (not when the form was stopped or the program ends).
    void tellAutoFormDone(const std::shared_ptr<QuillrayVQ3CallbackProtocol>& controller);
    bool autoFormStopped() const;

    // ---- ROI image and system table (setup/calibration/EventGeneratorVQ3Roi.cpp) ---------
    // Reads the region (x0, y0, xEnd, yEnd) of the camera image in 64 x 64 tiles, with the
    // points thread stopped; "ROI.tiff" when save is above 0. Each tile is waited for at most
    // kRoiTileTimeout; one that does not come ends the read. Answers the sensor-sized image.
    static constexpr std::chrono::milliseconds kRoiTileTimeout{2000};
    std::vector<std::uint8_t> ReadROIprview(int save, double x0, double y0, double xEnd, double yEnd);
    static QImage ROIimage(const std::uint8_t* grey, int width, int height);
    // Seven reads of the device's system table (offsets 96 + 128 k), 500 ms apart.
    void getSystemCalibrAndMask();
    // The points thread alone: told to stop and joined; started (when none runs), with its
    // stop flag cleared by `clearStop`.
    void stopPointsThread();
    void startPointsThread(bool clearStop = false);

    // The automatic forms' threads as the dispatcher starts them.
    enum class FormThread { checkCeilingFront, AutoForm_9, AutoForm_VQ12 };
    // Runs a form's body on a thread of its own; the link joins it before it goes.
    void startFormThread(FormThread body);
    // Tests: the forms' threads are handed to `starter` instead of being run.
    void setFormThreadStarter(std::function<void(FormThread)> starter);
    // Asks running forms to end (`autoFormMode` 0) and joins their threads; at the program's
    // end each within a bound (false when one was left to end on its own).
    bool joinFormThreads();
    // The program's end: every automatic form is told to stop at once, without a wait.
    void stopAutoFormsAtEnd();

    // One pass of the points thread's loop; false once the thread is to end. The thread runs
    // passes over its own state; tests run them one by one.
    struct PointsThreadState {
        int quietCounter = 0;
        int emptyLoops = 0;
        TouchPoint lastSinglePoint;
        int lastRedrawCount = 0;
        int redrawToggle = 0;
        double screenHeight = 0;
        // A report that ended the last pass's wait, taken at the start of the next pass.
        platform::HidReport arrived{};
        bool hasArrived = false;
    };
    PointsThreadState beginPointsThread();
    bool pointsLoopPass(PointsThreadState& state, platform::HidReportQueue* queue);
    bool pointsLoopSettled(const PointsThreadState& state) const;
    void setIsStaringForTests(bool starting) { isStaring_ = starting; }

    // The real event poster is made once, on the main thread, before the first touch.
    static void prepareEventPoster();
    void postLMouseDown(double x, double y);
    void postLMouseDrag(double x, double y);
    void postLMouseUp(double x, double y);
    void postRMouseDown(double x, double y);
    void postRMouseUp(double x, double y);
    void postRMouseClick(double x, double y);
    void postMousetest(double x, double y);
    void mulitiMouseType(double x, double y, int identifier, int type, int count);
    void SetmouseTest(int value);
    int postLMouseClick() const;
    void wrapper2();
    MouseEventInjector& mouseEvents() { return mouse_; }

    TouchGeometry touchGeometry() const;
    TouchPoint selectedScreenSize() const;
    TouchPoint screenResolution() const;
    // One pass of the geometry thread (tests).
    void refreshScreenGeometry();
    // The newer models' automatic calibration holds the geometry still while it runs and
    // resumes it at its end; a link start resumes it too.
    void pauseScreenGeometry();
    void resumeScreenGeometry();
    bool screenGeometryRunning() const;

private:

    void readSystemVersion();
    bool claimUsbErrorLatch();
    void reportStepFailure(int code, std::uint32_t io);
    std::shared_ptr<platform::HidDevice> device() const;
    std::shared_ptr<platform::HidReportQueue> replyQueue() const;
    void rebuildReplyQueue();
    void disposeReplyQueue();
    std::uint32_t sendOutputBuffer(bool bypassRepeatFilter);
    bool pollReply(platform::HidReport& out);
    // One command under the one-at-a-time rule (what UpdataCommandCode runs).
    signed char runCommand(const platform::HidReport& command);
    // The start's resend of the last command the device took, as a command of its own;
    // answers the send's error code (0 when it went out or there was nothing to send).
    std::uint32_t resendLastCommand();
    void forgetResend();
    void drainReplyQueue();
    // The reply poll: what came in for the command within the poll window.
    enum class Heard { Nothing, Answer, Refusal, Other };
    Heard awaitReply(const std::uint8_t* cmd, platform::HidReport& out);
    // A command that gave up without a valid reply (garbage or silence), and one that got a
    // valid reply.
    void notAnswered(ReplyOutcome outcome, const std::uint8_t* cmd);
    void answered();
    void parseReply(const platform::HidReport& command, const platform::HidReport& reply);
    void pointsThreadLoop();
    // With the stop flag set: wakes the link's waiting threads and joins `points`.
    void wakeAndJoinPointsThread(WorkerThread& points);
    void geometryThreadLoop();

    // ---- Instance variables --------------------------------------------------------------
    std::atomic<int> deviceMode_{-1};
    std::atomic<bool> stopThread_{false};
    std::atomic<bool> isStaring_{false};
    std::atomic<bool> hasNoise_{false};

    // The instance lock of the delegate setters; the calibration delegate is also readable
    // without it.
    mutable std::mutex delegateMutex_;
    std::atomic<std::shared_ptr<EventGeneratorVQ3CallbackProtocol>> delegate_;
    std::shared_ptr<EventGeneratorVQ3DeviceCallbackProtocol> deviceDelegate_;
    std::shared_ptr<QuillrayVQ3CallbackProtocol> vornDelegate_;
    std::shared_ptr<EventGeneratorVQ3ApplicationCallbackProtocol> apDelegate_;
    std::shared_ptr<KVLCalibrationProtocol> calibrationCenter_;
    platform::HidReport inputReportBuffer_{};
    // Every delegate getter leases its delegate here; detaching waits for the calls in progress.
    DelegateCalls delegateCalls_;

    // The HID service (interface 1 of the edition's device) and its opened interface.
    mutable std::mutex deviceMutex_;
    std::optional<platform::HidInterfaceInfo> hidDevice_;
    std::shared_ptr<platform::HidDevice> pphidDeviceInterface_;
    std::shared_ptr<platform::HidReportQueue> pointsQueue_;
    std::shared_ptr<platform::HidReportQueue> Ncucommand_;
    std::atomic<bool> mainQueueExists_{false};

    mutable std::mutex outputMutex_;
    platform::HidReport outputReportBuffer_{};
    bool outputReportBufferSet_ = false;
    // The last command the device took: what the next start sends again.
    std::optional<platform::HidReport> resendCommand_;

    mutable std::mutex readBackMutex_;
    std::vector<std::uint8_t> calibrationReadBuffer_;
    int calibrationReadIndex_ = 0;
    std::vector<link::DevicePoint> calibrationPoints_;

    // Link threads. ending_ (under threadMutex_) is set once, when the program ends; every
    // start of a link thread checks it under the same lock.
    mutable std::mutex threadMutex_;
    std::condition_variable threadWake_;
    std::atomic<bool> ending_{false};
    WorkerThread pointsThread_;
    WorkerThread geometryThread_;
    // The start thread: runs the starts in linkStarts_ (under threadMutex_) until the end.
    bool runStartOffMainThread(std::function<void()> start);
    void linkStartLoop();
    void stopLinkStarts();
    std::condition_variable linkStartsChanged_;
    std::deque<std::function<void()>> linkStarts_;
    bool linkStartRunning_ = false;
    WorkerThread linkStartThread_;
    std::thread::id linkStartThreadId_;
    std::atomic<bool> geometryThreadRunning_{false};
    std::atomic<int> pointsThreadStarts_{0};
    std::atomic<bool> shortFocalProject_{false};

    // ---- Touch pipeline ------------------------------------------------------------------
    bool severalFingerMode() const;
    bool handleTouchReport(PointsThreadState& state, const platform::HidReport& report);
    void sleepStep(PointsThreadState& state, platform::HidReportQueue* queue);
    void recordCalibrationPoint();
    void releasePen();
    void finishManualCalibration();
    void reportPendingNoise(EventGeneratorVQ3DeviceCallbackProtocol& delegate);
    void redrawTouchAreaEditorView();
    TouchPoint previousPoint() const;
    void setPreviousPoint(TouchPoint p);
    void setLastTouchPoint(TouchPoint p);
    void takeControllersScreen();
    void beginScreenGeometry();
    void waitInGeometryThread(std::chrono::microseconds duration);

    TouchDecoder touchDecoder_;
    MouseEventInjector mouse_;
    std::atomic<int> quillrayState_{0};
    std::atomic<bool> geometryPaused_{false};
    mutable std::atomic<int> deviceModeEdition_{-2};
    mutable std::atomic<bool> deviceModeOS10_{false};
    mutable std::mutex touchMutex_;
    TouchGeometry touchGeometry_;
    TouchPoint selectedScreenSize_;
    TouchPoint screenResolution_;
    TouchPoint lastTouchPoint_;
    TouchPoint infoScreenSize_;
    TouchPoint previousPoint_;
    std::function<void()> touchAreaEditorRedraw_;

    // ---- Touch area ----------------------------------------------------------------------
    bool fourPointMask() const;
    mutable std::mutex touchAreaHooksMutex_;
    std::function<void()> openTouchAreaEditor_;
    std::function<void()> touchMake_;
    std::function<void(EventGeneratorVQ3&)> startGainTableUpload_;

    // ---- Gain tables ---------------------------------------------------------------------
    // Sends chunks 0 to 248 of the table and the commit; paced: each non-zero byte at least
    // 15 and 5 ms after each chunk and before the commit. True when the device took every
    // chunk and the commit; a chunk it did not take ends the upload uncommitted, which is
    // logged and reported to the controller.
    bool uploadGainTable(const std::uint8_t* table, bool paced);
    std::mutex gainUploadMutex_;
    WorkerThread gainUploadThread_;
    std::shared_ptr<std::atomic<bool>> gainUploadStop_;

    // ---- Pattern state and the automatic forms --------------------------------------------
    std::atomic<int> PointOpen_{0};
    // The selected screen's size stored in the user defaults and read back as the resolution.
    void storeScreenResolution();
    std::mutex autoFormMutex_;
    WorkerThread autoFormThread_;
    std::atomic<bool> autoFormStop_{false};
    // The forms' threads the dispatcher starts.
    struct FormThreadEntry {
        WorkerThread thread;
    };
    std::mutex formThreadsMutex_;
    std::vector<FormThreadEntry> formThreads_;
    std::function<void(FormThread)> formThreadStarter_;
};

} // namespace tessivane
