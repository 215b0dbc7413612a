// The automatic calibration and the automatic touch area: thin scripts over the link's
// commands, the controller's capture, the pattern panel and the dot steps of DotPattern.h.
//
// Every loop asks whether the form still runs (`autoFormMode` non-zero and the forms' stop
// flag clear); a removal ends the form at its next step. Captures that keep failing end it
// too: after kMaxFailedCaptures in a row it takes its failure path.
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"
#include "setup/device/SetupDefaults.h"
#include "setup/device/ThreadEnd.h"

#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/DotPattern.h"
#include "setup/calibration/PatternState.h"

#include "platform/camera/CameraFrames.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <memory>
#include <optional>
#include <string>

namespace tessivane {

namespace {

constexpr int kPhotoMode = 0xF1;
constexpr int kShutter = 0xE1;
constexpr int kMountingWrite = 0x41;
constexpr int kMountingRead = 0x40;
constexpr int kRecordWrite = 0x89;
constexpr double kPause50ms = 10;    // in the link's sleep units
constexpr double kPause500ms = 100;
constexpr int kWhite = calib::kPatternWhiteFull;   // white level in tenths
constexpr int kLowestWhite = 3;
// Older models: the gain adaptation's start, bounds and passes.
constexpr int kOlderStartGain = 48;
constexpr int kOlderTooBright = 35000;
constexpr int kOlderTooDark = 14999;
constexpr int kOlderPasses = 3;

double number(const platform::PropertyList& list, const std::string& key, int edition)
{
    return list.get(key).at(static_cast<std::size_t>(edition)).real();
}

calib::FrameView view(const platform::GreyFrame& f) { return {f.width, f.height, f.pixels.data()}; }

// How a form's measuring part ended.
enum class Outcome { Measured, Removed, CaptureFailed, NoCalibration };

// One run of a form: the controller's capture and the pattern switch.
class FormRun {
public:
    explicit FormRun(EventGeneratorVQ3& link)
        : link_(link), controller_(link.VornDelegate()), width_(link::device.sensorWidth.load()),
          height_(link::device.sensorHeight.load())
    {
    }

    bool running() const { return link::device.autoFormMode.load() != 0 && !link_.autoFormStopped(); }
    bool givenUp() const { return failedInARow_ >= calib::kMaxFailedCaptures; }
    // Why a loop must end now, if it must.
    std::optional<Outcome> halt() const
    {
        if (!running())
            return Outcome::Removed;
        if (givenUp())
            return Outcome::CaptureFailed;
        return std::nullopt;
    }
    void show(int state) { link_.panelDisplay(1, state, 1); }
    void closeCamera()
    {
        if (controller_)
            controller_->closePreview();
    }
    // A picture of the sensor's size, or nothing (counted as a failure).
    std::shared_ptr<const platform::GreyFrame> capture()
    {
        std::shared_ptr<const platform::GreyFrame> frame;
        if (controller_ && link_.TostarttakePicture(1) != 0)
            frame = controller_->GetimageBuffer();
        if (!frame || frame->width != width_ || frame->height != height_
            || frame->pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
            ++failedInARow_;
            return nullptr;
        }
        failedInARow_ = 0;
        return frame;
    }
    // n passes, each counting, folded into `into`.
    std::optional<Outcome> series(int passes, int state, platform::GreyFrame& into)
    {
        bool first = true;
        for (int pass = 0; pass < passes; ++pass) {
            if (auto h = halt())
                return h;
            show(state);
            if (auto f = capture()) {
                calib::foldFrame(into.pixels, view(*f), first);
                first = false;
            }
        }
        closeCamera();
        return halt();
    }
    // Passes until n captures have succeeded.
    std::optional<Outcome> goodSeries(int good, int state, platform::GreyFrame& into)
    {
        for (int k = 0; k < good;) {
            if (auto h = halt())
                return h;
            show(state);
            if (auto f = capture()) {
                calib::foldFrame(into.pixels, view(*f), k == 0);
                ++k;
            }
        }
        closeCamera();
        return halt();
    }

    EventGeneratorVQ3& link() { return link_; }
    QuillrayVQ3CallbackProtocol* controller() { return controller_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    platform::GreyFrame frame() const { return platform::GreyFrame(width_, height_); }

private:
    EventGeneratorVQ3& link_;
    std::shared_ptr<QuillrayVQ3CallbackProtocol> controller_;
    int width_;
    int height_;
    int failedInARow_ = 0;
};

struct Measured {
    Outcome outcome = Outcome::Removed;
    calib::PatternOutline outline = calib::initialPatternOutline();
    calib::DotSlots dotSlots;
    // What the debug pictures show: the dark frame, the dot frame and the dot mask.
    calib::GreyBytes dark, dot, dotMask;
};

// The debug pictures "AC1.tiff" to "AC3.tiff" of a measured run, the found centres marked in
// the dot mask; the picture writer's workers write them.
void writeDotPictures(EventGeneratorVQ3& link, Measured& m)
{
    calib::markDotCentres(m.dotMask, link::device.sensorWidth.load(), link::device.sensorHeight.load(),
                          m.dotSlots.centres());
    link.imageVoid(m.dark, m.dot, m.dotMask, 1);
}

// The end of a run's measuring part: whether the form still runs, and the pictures it keeps.
void keepPictures(Measured& m, const FormRun& run, platform::GreyFrame& dark, platform::GreyFrame& dot,
                  const calib::GreyBytes& mask)
{
    m.outcome = run.running() ? Outcome::Measured : Outcome::Removed;
    m.dark = std::move(dark.pixels);
    m.dot = std::move(dot.pixels);
    m.dotMask = mask;
}

calib::PatternOutline outlineAfter(EventGeneratorVQ3& link, const platform::GreyFrame& dark,
                                   const platform::GreyFrame& bright, std::vector<std::uint8_t>& regionMap)
{
    link.checkImagePoints(dark, bright, 0);
    const auto t = calib::analysisSnapshot();
    regionMap = t.patternRegionMap ? *t.patternRegionMap : std::vector<std::uint8_t>{};
    return t.patternOutline;
}

// Newer models, steps 1 to 15: dark and mounting series, the white level, the outline, the
// gain measurement and the dot search.
Measured measureNewer(FormRun& run)
{
    EventGeneratorVQ3& link = run.link();
    Measured m;
    const int edition = link::device.linkEditionIndex.load();
    const auto [energy, dots] = link::tables().with(
        [](const link::Tables& t) { return std::pair{t.calibrationAndCurtainEnergy, t.autoForm9}; });
    const int e1 = calib::truncatedOrZero(number(energy, "eXposuretime1", edition));
    const int g1 = calib::truncatedOrZero(number(energy, "potgain1", edition));
    const int n = std::max(calib::truncatedOrZero(number(energy, "yte1", edition)), 1);
    const double over1 = number(energy, "overValue1", edition);
    const int e2 = calib::truncatedOrZero(number(energy, "eXposuretime2", edition));
    const int over2 = calib::truncatedOrZero(number(energy, "overValue2", edition));
    const int dotFrames = std::max(calib::truncatedOrZero(number(dots, "yte1", edition)), 1);
    const int mounting = link::device.mountingMode.load();

    platform::GreyFrame dark = run.frame(), bright1 = run.frame(), bright2 = run.frame(), dot = run.frame();

    // 1. The camera in photo mode, the screen white.
    calib::patternFillFlag = 1;
    calib::patternWhiteLevel = kWhite;
    link.UpdatePhotoMode(kPhotoMode, 1, e1, g1);
    if (run.running())
        run.show(0);
    calib::patternFillFlag = 0;
    calib::patternWhiteLevel = kWhite;

    // 2. Dark series.
    if (auto h = run.series(n, 0, dark)) {
        m.outcome = *h;
        return m;
    }
    // 3. Mounting: the band over the bottom of the screen seen in the upper half of the
    // image means the mounting register is the other way round.
    if (auto h = run.goodSeries(n, 2, bright1)) {
        m.outcome = *h;
        return m;
    }
    const auto sums = calib::mountingBandSums(view(dark), view(bright1));
    if (sums.bottom <= sums.top)
        link.CeilingFrontProjection(kMountingWrite, mounting == 3 ? 0 : 1, 1);

    // 4-5. The white level comes down until the first exposure no longer saturates.
    EventGeneratorVQ3::sleepTime(kPause50ms);
    calib::patternFillFlag = 1;
    calib::patternWhiteLevel = kWhite;
    const int windowMounting = link::device.mountingMode.load();
    for (int k = 0; k < n && calib::patternWhiteLevel.load() > kLowestWhite;) {
        if (auto h = run.halt()) {
            m.outcome = *h;
            return m;
        }
        run.show(0);
        const auto f = run.capture();
        if (!f)
            continue;
        calib::foldFrame(bright1.pixels, view(*f), k == 0);
        if (calib::saturatedCount(view(*f), windowMounting, 250) > over1) {
            calib::patternWhiteLevel -= 1;
            run.show(0);
            EventGeneratorVQ3::sleepTime(kPause50ms);
        } else {
            EventGeneratorVQ3::sleepTime(kPause50ms);
            ++k;
        }
    }
    // 6. The outline.
    run.closeCamera();
    if (run.running())
        run.show(0);
    std::vector<std::uint8_t> regionMap;
    m.outline = outlineAfter(link, dark, bright1, regionMap);

    // 7-8. The second exposure, for the gain measurement.
    link.UpdatePhotoMode(kPhotoMode, 1, e2, g1 - 1);
    run.show(0);
    EventGeneratorVQ3::sleepTime(kPause50ms);
    calib::patternFillFlag = 1;
    calib::patternWhiteLevel = kWhite;
    while (calib::patternWhiteLevel.load() > kLowestWhite) {
        if (auto h = run.halt()) {
            m.outcome = *h;
            return m;
        }
        run.show(0);
        const auto f = run.capture();
        if (!f)
            continue;
        bright2.pixels = f->pixels;
        if (calib::saturatedCount(view(*f), windowMounting, 0, true) <= over2)
            break;
        calib::patternWhiteLevel -= 1;
        run.show(0);
    }
    // 9. Dark at the second exposure, then the gain table.
    run.closeCamera();
    calib::patternFillFlag = 0;
    calib::patternWhiteLevel = 0;
    if (auto h = run.series(n, 0, dark)) {
        m.outcome = *h;
        return m;
    }
    link.checkImagePoints(dark, bright2, 1);
    // 10. Dark at the first exposure again: the reference of the dots.
    link.UpdatePhotoMode(kPhotoMode, 1, e1, g1);
    if (auto h = run.series(n, 0, dark)) {
        m.outcome = *h;
        return m;
    }
    // 11-12.
    link.MaskPoint(0);
    if (!run.controller() || run.controller()->ReadtouchAndPen() != 1) {
        m.outcome = Outcome::NoCalibration;
        return m;
    }
    // 13. The dots.
    calib::patternFillFlag = 0;
    calib::patternWhiteLevel = kWhite;
    if (auto h = run.goodSeries(dotFrames, 1, dot)) {
        m.outcome = *h;
        return m;
    }
    link.UpdatePhotoMode(kPhotoMode, 0, 0, 0);
    // 14-15.
    const auto running = [&run] { return run.running(); };
    const auto mask = calib::dotMask(view(dot), view(dark), regionMap, m.outline,
                                     calib::newerDotMask(number(dots, "nte1", edition), number(dots, "vuen1", edition),
                                                         link::device.mountingMode.load()),
                                     running);
    const int y0 = calib::truncatedOrZero(m.outline[1].y), y1 = calib::truncatedOrZero(m.outline[7].y);
    if (y0 < y1 && run.running())
        m.dotSlots = calib::assignSlots(mask, run.width(), run.height(), y0, y1,
                                     calib::newerSlotRules(run.width(), number(dots, "pTurn1", edition),
                                                           number(dots, "ton1", edition), number(dots, "ton2", edition)),
                                     running);
    keepPictures(m, run, dark, dot, mask);
    return m;
}

// Older models, steps 1 to 7: the gain adaptation, dark series, outline and dot search.
Measured measureOlder(FormRun& run)
{
    EventGeneratorVQ3& link = run.link();
    Measured m;
    platform::GreyFrame dark = run.frame(), bright = run.frame(), dot = run.frame();
    const int mounting = link::device.mountingMode.load();

    // 1.
    calib::patternFillFlag = 1;
    calib::patternWhiteLevel = kWhite;
    if (run.running())
        run.show(0);
    int gain = kOlderStartGain;
    link.UpdatePhotoMode(kPhotoMode, 1, 1, gain);
    EventGeneratorVQ3::sleepTime(kPause50ms);

    // 2. The gain adaptation on the white field.
    int retries = 0;
    bool raisedOnce = false;
    for (int pass = 0; pass < kOlderPasses; ++pass) {
        if (auto h = run.halt()) {
            m.outcome = *h;
            return m;
        }
        run.show(0);
        const auto f = run.capture();
        if (!f)
            continue;
        calib::foldFrame(bright.pixels, view(*f), pass == 0);
        const int c = calib::saturatedCount(view(*f), mounting, 250);
        if (c > kOlderTooBright) {
            link.UpdatePhotoMode(kPhotoMode, 1, 1, --gain);
        } else if (!raisedOnce && c <= kOlderTooDark) {
            link.UpdatePhotoMode(kPhotoMode, 1, 1, ++gain);
        }
        raisedOnce = true;   // only the first good pass may raise it
        EventGeneratorVQ3::sleepTime(kPause50ms);
        const int w = run.width(), ym = run.height() / 2;
        const int centre = bright.at(w / 2, ym);
        if (centre < bright.at(w / 4, ym) || centre < bright.at(3 * (w / 4), ym)) {
            if (retries > 1)
                break;
            ++retries;
            --pass;
        }
    }
    // 3. Dark series.
    if (run.running())
        run.show(0);
    calib::patternFillFlag = 0;
    calib::patternWhiteLevel = kWhite;
    if (auto h = run.series(kOlderPasses, 0, dark)) {
        m.outcome = *h;
        return m;
    }
    // 4. The outline.
    std::vector<std::uint8_t> regionMap;
    m.outline = outlineAfter(link, dark, bright, regionMap);
    // 5. The dots.
    link.UpdatePhotoMode(kPhotoMode, 1, 1, gain);
    if (auto h = run.series(kOlderPasses, 1, dot)) {
        m.outcome = *h;
        return m;
    }
    link.ShutterControl(kShutter, 0);
    // 6-7.
    const auto running = [&run] { return run.running(); };
    const auto mask = calib::dotMask(view(dot), view(dark), regionMap, m.outline,
                                     calib::olderDotMask(link::device.devicePid.load(), link.ShortFocalProject(),
                                                         link::device.mountingMode.load()),
                                     running);
    m.dotSlots = calib::assignSlots(mask, run.width(), run.height(), calib::truncatedOrZero(m.outline[1].y),
                                 calib::truncatedOrZero(m.outline[7].y), calib::olderSlotRules(run.width()), running);
    keepPictures(m, run, dark, dot, mask);
    return m;
}

bool newerModel()
{
    return isNewGeneration(link::device.devicePid.load(), link::device.pidRangeLimit.load());
}

bool allNine(const calib::DotSlots& dotSlots) { return dotSlots.completeCount() == 9; }

} // namespace

bool EventGeneratorVQ3::autoFormStopped() const { return autoFormStop_.load(); }

void EventGeneratorVQ3::startAutoForm(std::function<void()> body)
{
    if (linkEnding())
        return;   // the program ends: no form starts
    std::lock_guard lock(autoFormMutex_);
    if (autoFormThread_.joinable()) {
        if (autoFormThread_.get_id() == std::this_thread::get_id()) {
            // A form that starts the next one runs it itself.
            body();
            return;
        }
        autoFormStop_ = true;
        autoFormThread_.join("last automatic form");
    }
    autoFormStop_ = false;
    // The form counts as running from here, before its thread starts.
    autoFormThread_ = WorkerThread([running = std::make_unique<calib::AutoFormRunning>(), body = std::move(body)]() mutable {
        body();
        running.reset();
    });
}

bool EventGeneratorVQ3::joinAutoForms(bool stop)
{
    WorkerThread running;
    {
        std::lock_guard lock(autoFormMutex_);
        if (stop)
            autoFormStop_ = true;
        running = std::move(autoFormThread_);
    }
    if (linkEnding())
        return running.joinWithin("automatic form");
    running.join("automatic form");
    return true;
}

void EventGeneratorVQ3::stopAutoFormsAtEnd()
{
    autoFormStop_ = true;
    // Every capture and analysis loop of the forms ends when the mode becomes 0.
    link::device.autoFormMode = 0;
}

void EventGeneratorVQ3::AutoForm_9(int)
{
    pauseScreenGeometry();
    FormRun run(*this);
    Measured m = measureNewer(run);
    const auto controller = VornDelegate();
    bool failed = m.outcome == Outcome::CaptureFailed;
    if (failed)
        platform::log::error("automatic calibration: the camera gave no picture " + std::to_string(calib::kMaxFailedCaptures)
                             + " times in a row; the calibration ends.");
    if (m.outcome == Outcome::Measured) {
        // 16-17. Every one of the nine dots must be found: a missing one has no position to
        // write.
        getSystemCalibrAndMask();
        writeDotPictures(*this, m);
        auto centres = m.dotSlots.centres();
        failed = !calib::outlineIsWideEnough(m.outline) || !allNine(m.dotSlots);
        if (failed) {
            platform::log::info("automatic calibration: the outline or the dots were not found ("
                                + std::to_string(m.dotSlots.completeCount()) + " of 9 dots); nothing is written.");
        } else {
            // 18.
            TouchMaskVQN(centres, 1);
            calib::CameraPx last;
            const auto record = calib::recordFromCentres(m.dotSlots.centres(), calib::calibrationSnapshot().autoTargetTable, &last);
            calib::calibrationTables().with([&](calib::CalibrationTables& t) {
                for (std::size_t s = 0; s < record.size(); ++s)
                    t.calibrationRecord[s] = record[s];
            });
            setLastTouchPoint({last.x, last.y});
            WriteCalibrationPoints(kRecordWrite);
            // A refused mask starts no upload, which would end the display: the failure does.
            failed = !saveMasks(1, 1, 0);
        }
    }
    if (failed) {
        link::transport.linkInfoCode = calib::kAutoCalibrationFailed;
        link::device.gainTableMode = 0;
        if (controller)
            controller->PenModeType(0);
        MouseCenter();
        Autowindowrelease();
        sleepTime(kPause500ms);
        Touchwindowrelease();
        MouseCenter();
        if (controller)
            controller->autoFormFailed(calib::kAutoCalibrationFailed);
    }
    // 19.
    storeScreenResolution();
    resumeScreenGeometry();
    if (!failed && m.outcome == Outcome::Measured)
        tellAutoFormDone(controller);
}

void EventGeneratorVQ3::storeScreenResolution()
{
    const auto screen = selectedScreenSize();
    ReadOrWrideSizeResolution(2, screen.x, screen.y);
    const auto [w, h] = ReadOrWrideSizeResolution(1, screen.x, screen.y);
    std::lock_guard lock(touchMutex_);
    screenResolution_ = {w, h};
}

// A form that wrote its results ends the pattern display with its gain-table upload: once
// the upload has ended (or the form was stopped), the user is told that the run is done.
void EventGeneratorVQ3::tellAutoFormDone(const std::shared_ptr<QuillrayVQ3CallbackProtocol>& controller)
{
    const FormRun run(*this);
    for (;;) {
        {
            std::lock_guard lock(gainUploadMutex_);
            if (gainUploadThread_.ended())
                break;
        }
        if (!run.running() || linkEnding())
            return;
        sleepTime(10);   // 50 ms
    }
    if (controller && !linkEnding() && link::device.autoFormMode.load() != 0)
        controller->autoFormDone();
}

void EventGeneratorVQ3::AutoForm_VQ12(int)
{
    FormRun run(*this);
    Measured m = measureOlder(run);
    const auto controller = VornDelegate();
    int failurePopup = 0;
    if (m.outcome == Outcome::Measured || m.outcome == Outcome::CaptureFailed) {
        if (m.outcome == Outcome::Measured) {
            getSystemCalibrAndMask();
            writeDotPictures(*this, m);
        }
        const int mounting = link::device.mountingMode.load();
        if (m.outcome == Outcome::Measured && allNine(m.dotSlots)) {
            const auto centres = m.dotSlots.centres();
            TouchMask(centres);
            if (run.running()) {
                Autowindowrelease();
                Touchwindowrelease();
            }
            const double f = calib::olderCorrectionFactor(m.dotSlots, mounting);
            const long level = link::device.linkLogLevel.load();
            const bool withX = level == 1 || level == 6 || level == 7;
            calib::CameraPx last;
            const auto record = calib::recordFromCentres(calib::olderCorrectedPoints(centres, mounting, f, withX),
                                                         calib::calibrationSnapshot().autoTargetTable, &last);
            calib::calibrationTables().with([&](calib::CalibrationTables& t) {
                for (std::size_t s = 0; s < record.size(); ++s)
                    t.calibrationRecord[s] = record[s];
            });
            setLastTouchPoint({last.x, last.y});
            WriteCalibrationPoints(kRecordWrite);
            Autowindowrelease();
            // The record is in; a refused touch area is what failed.
            if (!saveMasks(1, 1, 0))
                failurePopup = calib::kOlderTouchAreaFailed;
        } else if (run.running()) {
            platform::log::info("automatic calibration: " + std::to_string(m.dotSlots.completeCount())
                                + " of 9 dots found; nothing is written.");
            MashAutoID();
            const int touchAreaChosen = MashAutoID();
            if (touchAreaChosen == 0)
                link::transport.linkInfoCode = calib::kOlderDotsMissing;
            failurePopup = touchAreaChosen == 0 ? calib::kOlderDotsMissing : calib::kOlderTouchAreaFailed;
        }
    }
    // 11. End, on every path.
    Touchwindowrelease();
    if (controller)
        controller->PenModeType(0);
    MouseCenter();
    storeScreenResolution();
    if (failurePopup != 0 && controller)
        controller->autoFormFailed(failurePopup);
    else if (m.outcome == Outcome::Measured && allNine(m.dotSlots))
        tellAutoFormDone(controller);
}

void EventGeneratorVQ3::TouchAutoCalibrationAndCurtainEnergy(int)
{
    const bool newer = newerModel();
    if (newer)
        pauseScreenGeometry();
    FormRun run(*this);
    const Measured m = newer ? measureNewer(run) : measureOlder(run);
    const auto controller = VornDelegate();
    bool written = false;
    if (m.outcome == Outcome::Measured && allNine(m.dotSlots) && (!newer || calib::outlineIsWideEnough(m.outline))) {
        auto centres = m.dotSlots.centres();
        if (newer)
            TouchMaskVQN(centres, 1);
        else
            TouchMask(centres);
        written = saveMasks(1, 1, 0);
    }
    // Without the upload that a written mask starts, the profile comes back here.
    const bool failed = !written && m.outcome != Outcome::Removed;
    if (failed) {
        link::transport.linkInfoCode = calib::kAutoCalibrationFailed;
        if (controller)
            controller->PenModeType(0);
    }
    Touchwindowrelease();
    MouseCenter();
    if (newer)
        resumeScreenGeometry();
    if (failed && controller)
        controller->autoFormFailed(calib::kAutoCalibrationFailed);
    else if (written)
        tellAutoFormDone(controller);
}

int EventGeneratorVQ3::extCheckCeilingFront(int mode)
{
    link::points.pointsThreadMode = link::PointsMode::ParkPointer;
    link::device.autoFormMode = mode;
    calib::autoFormPassCount = 0;
    CeilingFrontProjection(kMountingRead, 0, 0);
    startAutoForm([this] { checkCeilingFront(); });
    return 0;
}

void EventGeneratorVQ3::checkCeilingFront(int)
{
    // The mounting check only chooses: the chosen routine runs on this worker thread.
    if (calib::mountCheckChoice.load() == 1) {
        link::points.pointsThreadMode = link::PointsMode::Touches;
        calib::mountCheckChoice = 0;
        if (newerModel())
            AutoForm_9();
        else
            AutoForm_VQ12();
        return;
    }
    link::points.pointsThreadMode = link::PointsMode::ParkPointer;
    TouchAutoCalibrationAndCurtainEnergy();
}

} // namespace tessivane
