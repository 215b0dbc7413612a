// The automatic forms' start and their pattern panel: the dispatcher, the panel's opening and
// ordering out, the pattern switch of the workers, the points thread's hand-back, the forms'
// threads and the debug pictures of their frames.
#include "setup/device/EventGeneratorVQ3.h"

#include "setup/calibration/AutoCalibView.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoMaskView.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/DebugImages.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/EditionConfig.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"

#include <QImage>

#include <algorithm>
#include <array>

namespace tessivane {

namespace {

// Starts the automatic forms on threads of their own and manages the pattern panel with its two
// views. Starting a form parks the points thread and sets autoFormMode before the form's thread
// runs; setting that mode back to 0 tells the forms, and the picture conversions made for them, to
// stop. The panel and its views are shared through calib::patternWindows(). Redraws and hiding may
// be asked for from worker threads, since they are passed to the main thread, while the opening
// functions build their widgets directly on the calling thread.
bool newerModel() { return isNewGeneration(link::device.devicePid.load(), link::device.pidRangeLimit.load()); }

void parkPointsThread() { link::points.pointsThreadMode = link::PointsMode::ParkPointer; }

// Window work: at once on the main thread, else posted there.
void onMainThread(std::function<void()> work)
{
    // Posted work runs after the caller has gone on, so it must capture by value and look up its
    // windows when it runs.
    if (platform::isMainThread())
        work();
    else
        platform::postToMainThread(std::move(work));
}

QRect selectedFrame()
{
    const link::ScreenFrame s = link::selectedScreen();
    // Without a valid screen the frame is empty, which is what showPanel tests before it orders
    // the panel to the front.
    if (!s.valid)
        return {};
    return QRect(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.width), static_cast<int>(s.height));
}

// A new pattern panel over the selected screen, blue until its view paints; the previous one goes.
AutoPanel& newPatternPanel(EventGeneratorVQ3* link)
{
    calib::PatternWindows& w = calib::patternWindows();
    // The old panel is deleted later, from the event loop, so it may outlive this call; the shared
    // pointer already names the new one by then.
    if (w.patternPanel)
        w.patternPanel->deleteLater();
    w.patternPanel = new AutoPanel(selectedFrame(), link);
    w.patternPanel->setBackgroundColour(Qt::blue);
    return *w.patternPanel;
}

void showPanel(AutoPanel& panel)
{
    if (panel.geometry().isEmpty()) {
        platform::log::warning("Pattern panel: no screen is selected; the panel is not shown.");
        return;
    }
    panel.makeKeyAndOrderFront();
}

bool sensorSized(std::span<const std::uint8_t> bytes, int width, int height)
{
    // The sign tests come first because a negative side would turn into a huge size, and the sides
    // are widened before they are multiplied so that the product cannot overflow an int.
    return width > 0 && height > 0 && bytes.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

QImage stoppableImage(std::span<const std::uint8_t> bytes, int width, int height)
{
    if (!sensorSized(bytes, width, height))
        return {};
    // The predicate becomes true once autoFormMode is 0, so a conversion need not be finished for
    // a form that has been stopped.
    return EventGeneratorVQ3::imageWithZanHIDBytes(bytes.data(), width, height,
                                                   [] { return link::device.autoFormMode.load() == 0; });
}

} // namespace

// ---- The dispatcher ------------------------------------------------------------------------

void EventGeneratorVQ3::setImageQueue(int option, int type)
{
    // Types 1 and 3 start a form thread, type 6 only parks the points thread and sets the mode,
    // and type 0 hands the points thread back to touches. Other types change nothing.
    switch (type) {
    case 0:
        sleepTime(0.0001);
        MouseCenter();
        return;
    case 1: {
        parkPointsThread();
        link::device.autoFormMode = 1;
        calib::autoFormPassCount = 0;
        // Without a controller nothing says touch and pen work together.
        const auto controller = VornDelegate();
        // Only a newer model takes this way, and only when ReadtouchAndPen() is not 1 or there is
        // no controller; the remaining cases go through checkCeilingFront.
        if (newerModel() && (!controller || controller->ReadtouchAndPen() != 1)) {
            startFormThread(FormThread::AutoForm_9);
            return;
        }
        // Option 7 is the only one passed on; whatever else comes in counts as 1.
        calib::mountCheckChoice = option == 7 ? 7 : 1;
        CeilingFrontProjection(0x40, 0, 0);
        startFormThread(FormThread::checkCeilingFront);
        return;
    }
    case 3:
        parkPointsThread();
        calib::autoFormPassCount = 0;
        link::device.autoFormMode = 3;
        CeilingFrontProjection(0x40, 0, 0);
        startFormThread(FormThread::checkCeilingFront);
        return;
    case 6:
        parkPointsThread();
        calib::autoFormPassCount = 0;
        link::device.autoFormMode = 6;
        return;
    default:
        return;
    }
}

// ---- The forms' threads --------------------------------------------------------------------

void EventGeneratorVQ3::setFormThreadStarter(std::function<void(FormThread)> starter)
{
    std::lock_guard lock(formThreadsMutex_);
    formThreadStarter_ = std::move(starter);
}

void EventGeneratorVQ3::startFormThread(FormThread body)
{
    if (linkEnding())
        return;   // the program ends: no form starts
    std::unique_lock lock(formThreadsMutex_);
    if (formThreadStarter_) {
        // The starter is copied and called without the lock, so it can take its time, or be
        // replaced meanwhile, without holding up other users of the mutex.
        auto starter = formThreadStarter_;
        lock.unlock();
        starter(body);
        return;
    }
    // Finished forms are joined before the next one starts.
    for (auto it = formThreads_.begin(); it != formThreads_.end();) {
        // A thread cannot join itself: if a form starts the next one from its own thread, its
        // entry stays in the list for a later call.
        if (it->thread.ended() && it->thread.get_id() != std::this_thread::get_id()) {
            it->thread.join("finished automatic form");
            it = formThreads_.erase(it);
        } else {
            ++it;
        }
    }
    // The form counts as running from here, before its thread starts.
    formThreads_.push_back({WorkerThread([this, body, running = std::make_unique<calib::AutoFormRunning>()]() mutable {
        switch (body) {
        case FormThread::checkCeilingFront:
            checkCeilingFront(0);
            break;
        case FormThread::AutoForm_9:
            AutoForm_9(0);
            break;
        case FormThread::AutoForm_VQ12:
            AutoForm_VQ12(0);
            break;
        }
        // Released as soon as the form's body returns, without waiting for the closure to be
        // destroyed.
        running.reset();
    })});
}

bool EventGeneratorVQ3::joinFormThreads()
{
    // The entries are taken out under the lock but joined without it: a form that is still running
    // may need the same mutex to start another, and would otherwise wait for this join while the
    // join waits for it.
    std::vector<FormThreadEntry> threads;
    {
        std::lock_guard lock(formThreadsMutex_);
        threads.swap(formThreads_);
    }
    // When all forms have already ended, the mode is left as it is.
    if (std::any_of(threads.begin(), threads.end(), [](const FormThreadEntry& e) { return !e.thread.ended(); }))
        link::device.autoFormMode = 0;   // every form's loop ends when it becomes 0
    bool all = true;
    for (FormThreadEntry& e : threads) {
        // While the program ends the wait is limited and a thread that does not finish makes the
        // result false; otherwise the join waits as long as it takes. joinWithin stands left of
        // the && so that the remaining threads are still waited for after one has failed.
        if (linkEnding())
            all = e.thread.joinWithin("automatic form thread") && all;
        else
            e.thread.join("automatic form thread");
    }
    return all;
}

// ---- The pattern panel -----------------------------------------------------------------------

void EventGeneratorVQ3::TouchPriverwindow()
{
    // The panel reads the selected screen's frame once, when it is built, so the screen has to be
    // settled first.
    takeControllersScreen();
    parkPointsThread();
    AutoPanel& panel = newPatternPanel(this);
    auto* view = new AutoCalibView(this);
    calib::patternWindows().calibrationPatternView = view;
    panel.setContentView(view);
    showPanel(panel);
}

void EventGeneratorVQ3::AutowindowChTwoPoint()
{
    takeControllersScreen();
    parkPointsThread();
    // A panel that is already there is kept, and AutoView only exchanges its content.
    if (!calib::patternWindows().patternPanel)
        newPatternPanel(this);
    AutoView();
}

void EventGeneratorVQ3::AutoView()
{
    // Ends the parking set by AutowindowChTwoPoint, even when there is no panel to fill.
    link::points.pointsThreadMode = link::PointsMode::Touches;
    calib::PatternWindows& w = calib::patternWindows();
    if (!w.patternPanel)
        return;
    auto* view = new AutoMaskView(this);
    w.touchAreaPatternView = view;
    w.patternPanel->setContentView(view);
    showPanel(*w.patternPanel);
}

void EventGeneratorVQ3::panelDisplay(int set, int state, int view)
{
    // The new state is stored before the redraw is asked for, so the view paints with it.
    if (set == 1)
        AutoPointOpen(state);
    sleepTime(10);
    if (view != 1 && view != 2)
        return;
    onMainThread([view] {
        // The view is looked up when the work runs, so one replaced since the request is not
        // touched; without a view the redraw is dropped.
        const calib::PatternWindows& w = calib::patternWindows();
        QWidget* target = view == 1 ? static_cast<QWidget*>(w.calibrationPatternView.data())
                                    : static_cast<QWidget*>(w.touchAreaPatternView.data());
        if (target)
            target->update();
    });
}

int EventGeneratorVQ3::AutoPointOpen(int value)
{
    PointOpen_ = value;
    return value;
}

int EventGeneratorVQ3::Touchwindowrelease()
{
    // The panel is hidden but not deleted, so AutowindowChTwoPoint can use it again. From a worker
    // thread, the pass count below may be reset before the panel has gone.
    onMainThread([] {
        if (AutoPanel* panel = calib::patternWindows().patternPanel)
            panel->orderOut();
    });
    calib::autoFormPassCount = 0;
    return 1;
}

int EventGeneratorVQ3::Autowindowrelease() { return Touchwindowrelease(); }

void EventGeneratorVQ3::MouseCenter() { link::points.pointsThreadMode = link::PointsMode::Touches; }

void EventGeneratorVQ3::messError()
{
    link::transport.linkInfoCode = 0;
    MouseCenter();
}

// ---- Debug pictures ----------------------------------------------------------------------------

QImage EventGeneratorVQ3::imageLTouch(std::span<const std::uint8_t> grey) const
{
    return stoppableImage(grey, link::device.sensorWidth.load(), link::device.sensorHeight.load());
}

// The table has a fixed size, so fewer than 128 * 64 = 8192 bytes give an empty image.
QImage EventGeneratorVQ3::imageHTouch(std::span<const std::uint8_t> table) const { return stoppableImage(table, 128, 64); }

QImage EventGeneratorVQ3::Touchimage(std::span<const std::uint8_t> grey) const
{
    // Unlike imageLTouch, this conversion gets no stop predicate and so does not depend on
    // autoFormMode.
    const int width = link::device.sensorWidth.load(), height = link::device.sensorHeight.load();
    if (!sensorSized(grey, width, height))
        return {};
    return imageWithZanHIDBytes(grey.data(), width, height);
}

void EventGeneratorVQ3::imageVoid(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                  std::span<const std::uint8_t> c, int type)
{
    // Type 1 writes AC1.tiff to AC3.tiff and type 2 writes AM1.tiff to AM3.tiff, numbered in the
    // order of the arguments; another type writes nothing.
    const char* prefix = type == 1 ? "AC" : type == 2 ? "AM" : nullptr;
    if (!prefix)
        return;
    const std::array<std::span<const std::uint8_t>, 3> frames{a, b, c};
    for (std::size_t i = 0; i < frames.size(); ++i)
        calib::writeDebugImage(prefix + std::to_string(i + 1) + ".tiff", imageLTouch(frames[i]));
}

} // namespace tessivane
