// The HID link: finds interface 1 of the edition's device, opens it, resends the last
// command, sets up the queues and starts the points and geometry threads.
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"
#include "platform/usb/UsbRegistry.h"

namespace tessivane {

namespace {
signed char lowByte(std::uint32_t code) { return static_cast<signed char>(code & 0xFF); }
std::atomic<bool> startsOffMainThread{false};
// Set while the program's end sends its own commands on this thread.
thread_local bool sendingEndCommands = false;
} // namespace

void EventGeneratorVQ3::setStartsOffMainThread(bool on) { startsOffMainThread = on; }

// A start asked for on the main thread goes to the start thread: the answer is true when it
// was handed over (or dropped because the program ends), false when the caller runs it.
bool EventGeneratorVQ3::runStartOffMainThread(std::function<void()> start)
{
    if (!startsOffMainThread.load() || !platform::isMainThread())
        return false;
    std::lock_guard lock(threadMutex_);
    if (ending_)
        return true;
    linkStarts_.push_back(std::move(start));
    if (!linkStartThread_.joinable()) {
        linkStartThread_ = WorkerThread([this] { linkStartLoop(); });
        linkStartThreadId_ = linkStartThread_.get_id();
    }
    linkStartsChanged_.notify_all();
    return true;
}

// On the main thread while a start is under way or waits on the start thread: `step` is
// queued behind it (true). Otherwise, and once the program ends, the caller runs it (false).
bool EventGeneratorVQ3::runAfterLinkStarts(std::function<void()> step)
{
    if (!startsOffMainThread.load() || !platform::isMainThread())
        return false;
    std::lock_guard lock(threadMutex_);
    if (ending_ || !linkStartThread_.joinable() || (linkStarts_.empty() && !linkStartRunning_))
        return false;
    linkStarts_.push_back(std::move(step));
    linkStartsChanged_.notify_all();
    return true;
}

void EventGeneratorVQ3::linkStartLoop()
{
    std::unique_lock lock(threadMutex_);
    for (;;) {
        linkStartsChanged_.wait(lock, [this] { return ending_.load() || !linkStarts_.empty(); });
        if (ending_) {
            linkStarts_.clear();
            linkStartsChanged_.notify_all();
            return;
        }
        std::function<void()> start = std::move(linkStarts_.front());
        linkStarts_.pop_front();
        linkStartRunning_ = true;
        lock.unlock();
        try {
            start();
        } catch (const std::exception& e) {
            platform::log::error(std::string("The start of the device link failed: ") + e.what());
        }
        lock.lock();
        linkStartRunning_ = false;
        linkStartsChanged_.notify_all();
    }
}

void EventGeneratorVQ3::waitForLinkStarts()
{
    std::unique_lock lock(threadMutex_);
    if (linkStartThreadId_ == std::this_thread::get_id())
        return;
    // Each start ends with its commands, each of which is bounded.
    linkStartsChanged_.wait(lock, [this] { return ending_.load() || (linkStarts_.empty() && !linkStartRunning_); });
}

bool EventGeneratorVQ3::onLinkStartThread() const
{
    std::lock_guard lock(threadMutex_);
    return linkStartThreadId_ == std::this_thread::get_id();
}

void EventGeneratorVQ3::stopLinkStarts()
{
    WorkerThread starts;
    {
        std::lock_guard lock(threadMutex_);
        starts = std::move(linkStartThread_);
        linkStartsChanged_.notify_all();
    }
    starts.joinWithin("link start thread");
}

signed char EventGeneratorVQ3::startHIDMode()
{
    {
        // A stop of the program's end stays: nothing starts the link again.
        std::lock_guard lock(threadMutex_);
        if (ending_)
            return 1;
        stopThread_ = false;
    }
    // A start (also the one after the newer models' automatic calibration) lets the screen
    // geometry follow the selected screen again.
    resumeScreenGeometry();
    auto service = getZanHWService();
    {
        std::lock_guard lock(deviceMutex_);
        hidDevice_ = service;
    }
    link::points.calibrationPointIndex = 0;
    link::device.gainTableMode = 0;

    if (!service) {
        link::setLinkErrorMessage("error. HID device null.");
        platform::log::error("error. HID device null.");
        link::transport.linkInfoCode = kNoHidService;
        link::transport.linkFailed = 1;
        isStaring_ = false;
        return 1;
    }

    std::uint32_t e = createHIDDeviceInterface();
    if (e != 0) {
        reportStepFailure(kCreateInterface, e);
        return lowByte(e);
    }
    e = openHIDInterface();
    if (e != 0) {
        reportStepFailure(kOpenInterface, e);
        return lowByte(e);
    }
    setToDefault();
    deviceMode_ = 0;

    // The last command the device took goes out again, as a command of its own (one at a
    // time, its reply checked), even when it was the nine-point read (which is otherwise never
    // sent twice in a row). A command the device did not take is not sent again. Only a
    // failure of the device itself ends the start here.
    e = resendLastCommand();
    if (e != 0 && platform::isSystemClassError(e)) {
        reportStepFailure(kResend, e);
        return lowByte(e);
    }

    e = setUpHIDQueueAndCallback();
    if (e != 0)
        reportStepFailure(kMainQueueSetUp, e);

    auto points = calibrationPointsFromFlash_();
    {
        std::lock_guard lock(readBackMutex_);
        calibrationPoints_ = std::move(points);
    }
    if (link::transport.linkInfoCode.load() != 0) {
        std::lock_guard lock(deviceMutex_);
        hidDevice_.reset();
    }
    return lowByte(e);
}

int EventGeneratorVQ3::HidStart() const
{
    std::lock_guard lock(deviceMutex_);
    return hidDevice_ ? 1 : 0;
}

std::optional<platform::HidInterfaceInfo> EventGeneratorVQ3::getZanHWService()
{
    auto& registry = platform::Services::get<platform::UsbRegistry>();
    const int pid = link::device.devicePid.load();
    if (pid < 0 || pid > 0xFFFF)
        return std::nullopt;
    for (const auto& service : registry.hidInterfaces(kVendorId)) {
        if (platform::ZQIOServiceMatchingServer::vidOfHIDIOService(service) != kVendorId
            || platform::ZQIOServiceMatchingServer::pidOfHIDIOService(service) != pid) {
            sleepTime(2.0);
            continue;
        }
        if (platform::ZQIOServiceMatchingServer::interfaceNumberOfHIDIOService(service) == kHidInterface)
            return service;
    }
    // Right after an arrival the node may not be there yet: the registry waits for it.
    return registry.findHidInterface(kVendorId, static_cast<std::uint16_t>(pid), kHidInterface);
}

std::uint32_t EventGeneratorVQ3::createHIDDeviceInterface()
{
    // The interface is the node itself: nothing to create beyond having found the service.
    std::lock_guard lock(deviceMutex_);
    return hidDevice_ ? 0 : platform::code(platform::IoReturn::NoDevice);
}

std::uint32_t EventGeneratorVQ3::openHIDInterface()
{
    std::optional<platform::HidInterfaceInfo> service;
    {
        std::lock_guard lock(deviceMutex_);
        // A restart on a live link keeps the open node: one open per node.
        if (pphidDeviceInterface_ && pphidDeviceInterface_->isOpen() && hidDevice_
            && pphidDeviceInterface_->info().node == hidDevice_->node)
            return 0;
        service = hidDevice_;
    }
    if (!service)
        return platform::code(platform::IoReturn::NoDevice);
    auto opened = platform::Services::get<platform::UsbRegistry>().openHid(*service);
    if (opened.result != platform::IoReturn::Success || !opened.device)
        return platform::code(opened.result == platform::IoReturn::Success ? platform::IoReturn::Error
                                                                           : opened.result);
    std::shared_ptr<platform::HidDevice> previous;
    {
        std::lock_guard lock(deviceMutex_);
        previous = std::move(pphidDeviceInterface_);
        pphidDeviceInterface_ = std::move(opened.device);
    }
    if (previous)
        previous->close();
    return 0;
}

std::uint32_t EventGeneratorVQ3::closeHIDInterface()
{
    if (!isDevicePlugIn())
        return platform::code(platform::IoReturn::NoDevice);
    if (auto dev = device())
        dev->close();
    return 0;
}

void EventGeneratorVQ3::releaseHIDInterface()
{
    std::shared_ptr<platform::HidDevice> dev;
    {
        std::lock_guard lock(deviceMutex_);
        dev = std::move(pphidDeviceInterface_);
        hidDevice_.reset();
    }
    if (dev)
        dev->close();
}

std::uint32_t EventGeneratorVQ3::setUpHIDQueueAndCallback()
{
    // The main queue nobody reads stays a flag: it gates the second points thread.
    if (mainQueueExists_.exchange(true))
        return 0;
    setUpPointQueue();
    return 0;
}

void EventGeneratorVQ3::setToDefault() { deviceMode_ = 1; }

void EventGeneratorVQ3::setUpPointQueue()
{
    prepareEventPoster();
    if (delegate() != nullptr || link::transport.linkFailed.load() != 0)
        return;
    startPointsThread();
    resumeScreenGeometry();
    if (!geometryThreadRunning_.load()) {
        sleepTime(8.99);
        std::lock_guard lock(threadMutex_);
        if (!ending_ && !geometryThread_.joinable()) {
            geometryThreadRunning_ = true;
            geometryThread_ = WorkerThread([this] { geometryThreadLoop(); });
        }
    }
}

void EventGeneratorVQ3::startPointsThread(bool clearStop)
{
    std::lock_guard lock(threadMutex_);
    if (ending_ || pointsThread_.joinable())
        return;
    if (clearStop)
        stopThread_ = false;
    {
        std::lock_guard deviceLock(deviceMutex_);
        pointsQueue_ = pphidDeviceInterface_ ? pphidDeviceInterface_->createQueue(1) : nullptr;
        // One report deep, as the points thread wants the touch as it is now; a burst
        // keeps its last report, so a lift right behind a touch is never lost.
        if (pointsQueue_)
            pointsQueue_->setKeepsNewest(true);
    }
    pointsThreadStarts_ += 1;
    pointsThread_ = WorkerThread([this] { pointsThreadLoop(); });
}

// The stop flag is set: wakes every thread waiting on the link, the points thread in its
// wait on the queue too, and joins the points thread.
void EventGeneratorVQ3::wakeAndJoinPointsThread(WorkerThread& points)
{
    threadWake_.notify_all();
    {
        // The points thread may be in a long wait on its queue.
        std::lock_guard lock(deviceMutex_);
        if (pointsQueue_)
            pointsQueue_->interruptWait();
    }
    points.joinWithin("points thread");
}

void EventGeneratorVQ3::stopPointsThread()
{
    WorkerThread points;
    {
        std::lock_guard lock(threadMutex_);
        stopThread_ = true;
        points = std::move(pointsThread_);
    }
    wakeAndJoinPointsThread(points);
}

void EventGeneratorVQ3::stopLinkThreads()
{
    WorkerThread points, geometry;
    {
        std::lock_guard lock(threadMutex_);
        stopThread_ = true;
        geometryThreadRunning_ = false;
        points = std::move(pointsThread_);
        geometry = std::move(geometryThread_);
    }
    wakeAndJoinPointsThread(points);
    geometry.joinWithin("screen-geometry thread");
}

void EventGeneratorVQ3::beginLinkEnd()
{
    {
        std::lock_guard lock(threadMutex_);
        ending_ = true;
        linkStartsChanged_.notify_all();
    }
    // A delegate call still under way (a form's picture series) is waited for within a bound
    // from now on: the end goes on without it.
    delegateCalls_.beginEnd();
}

void EventGeneratorVQ3::runEndCommands(const std::function<void()>& commands)
{
    struct Open {
        Open() { sendingEndCommands = true; }
        ~Open() { sendingEndCommands = false; }
    } open;
    commands();
}

bool EventGeneratorVQ3::commandsClosedByEnd() const { return ending_.load() && !sendingEndCommands; }

bool EventGeneratorVQ3::lastCommandCutByEnd() const
{
    return commandsClosedByEnd() && lastReplyOutcome() == ReplyOutcome::NotSent;
}

void EventGeneratorVQ3::endLinkThreads()
{
    beginLinkEnd();
    stopLinkStarts();
    stopLinkThreads();
}

bool EventGeneratorVQ3::linkEnding() const { return ending_.load(); }

// The points thread runs passes of its loop (EventGeneratorVQ3Points.cpp) until it is told
// to stop; the screen-geometry thread's loop is in EventGeneratorVQ3Geometry.cpp.
void EventGeneratorVQ3::pointsThreadLoop()
{
    std::shared_ptr<platform::HidReportQueue> queue;
    {
        std::lock_guard lock(deviceMutex_);
        queue = pointsQueue_;
    }
    PointsThreadState state = beginPointsThread();
    while (!stopThread_.load() && pointsLoopPass(state, queue.get())) {
    }
}

} // namespace tessivane
