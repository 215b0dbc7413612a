// The device link object: creation, start, hot plug, relaunch and the link's pause.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "setup/device/ApplicationLauncher.h"
#include "setup/device/EditionConfig.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/foundation/UserDefaults.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cmath>
#include <mutex>

namespace tessivane {

namespace {

const char* const kRelaunchName = "Tessivane";

struct SharedCreationState {
    std::recursive_mutex mutex;
    EventGeneratorVQ3* instance = nullptr;
};

SharedCreationState& sharedCreation()
{
    static SharedCreationState* state = new SharedCreationState;   // never freed
    return *state;
}

platform::PropertyList loadEditionList(const std::string& name) { return EditionConfig::loadList(name); }

std::vector<std::int64_t> userProductIds()
{
    std::vector<std::int64_t> ids;
    for (const auto& entry : platform::Services::get<platform::UserDefaults>().array("pidTypesum"))
        ids.push_back(entry.integer());
    return ids;
}

bool validProductId(std::int64_t id) { return id >= 0 && id <= 0xFFFF; }

// Ends the program on a fatal mismatch with a failure status; the program's end logs the
// reason, in one line.
void endOnMismatch(const std::string& reason) { platform::exitProgram(1, reason); }

} // namespace

// ---- Shared instance -----------------------------------------------------------------------

EventGeneratorVQ3& EventGeneratorVQ3::sharedEventGeneratorVQ3()
{
    auto& creation = sharedCreation();
    std::lock_guard lock(creation.mutex);
    if (!creation.instance) {
        // Known before init() runs, so the start may reach the instance again on this thread.
        creation.instance = new EventGeneratorVQ3;
        creation.instance->init();
    }
    return *creation.instance;
}

void EventGeneratorVQ3::discardSharedInstanceForTests()
{
    auto& creation = sharedCreation();
    std::lock_guard lock(creation.mutex);
    delete creation.instance;
    creation.instance = nullptr;
}

EventGeneratorVQ3::EventGeneratorVQ3() = default;

EventGeneratorVQ3::~EventGeneratorVQ3()
{
    platform::ZQIOServiceMatchingServer::defaultServer().removeObserver(this);
    joinAutoForms();
    joinFormThreads();
    joinGainTableUpload();
    beginLinkEnd();
    stopLinkStarts();
    stopLinkThreads();
    releaseHIDInterface();
}

// ---- Creation --------------------------------------------------------------------------------

void EventGeneratorVQ3::init()
{
    // 1. The edition lists.
    platform::PropertyList vq = loadEditionList("VQ.plist");
    link::tables().with([&](link::Tables& t) {
        t.editionSettings = vq;
        t.checkImagePoints = loadEditionList("checkImagePoints.plist");
        t.calibrationAndCurtainEnergy = loadEditionList("CalibrationAndCurtainEnergy.plist");
        t.autoForm9 = loadEditionList("AutoForm_9.plist");
        t.autoCalibView = loadEditionList("AutoCalibView.plist");
    });

    // 2. "VQ.plist" becomes a registration domain; the product ids come from the defaults.
    platform::Services::get<platform::UserDefaults>().registerDefaults(vq.dictionary());
    link::setProductIdList(userProductIds());
    link::device.pidRangeLimit = static_cast<int>(vq.integer("PIDrange"));
    link::device.linkLogLevel = static_cast<long>(vq.integer("LogMessage"));
    link::device.linkEditionIndex = static_cast<int>(vq.integer("ControlNumberType"));

    // 3. Screens.
    {
        std::vector<link::ScreenFrame> screens;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            for (QScreen* screen : QGuiApplication::screens()) {
                const QRect g = screen->geometry();
                screens.push_back({double(g.x()), double(g.y()), double(g.width()), double(g.height()), true});
            }
        link::tables().with([&](link::Tables& t) {
            t.linkScreens = screens;
            t.selectedScreen = screens.empty() ? link::ScreenFrame{} : screens.front();
        });
    }

    // 4. No device yet.
    deviceMode_ = -1;
    setDelegate(nullptr);
    {
        std::lock_guard lock(outputMutex_);
        outputReportBuffer_ = {};
        outputReportBufferSet_ = false;
        resendCommand_.reset();
    }

    // 5. Observers, 6. system version, 7. the system-table area.
    bool attached = false;
    {
        const auto ids = link::productIdList();
        auto& server = platform::ZQIOServiceMatchingServer::defaultServer();
        for (auto i = ids.size(); i-- > 0;) {
            link::device.devicePid = static_cast<int>(ids[i]);
            if (!validProductId(ids[i]))
                continue;
            const auto match = platform::ZQIOServiceMatchingServer::matchingDictionaryForUSBDeviceWithVenderIDProductID(
                kVendorId, static_cast<std::uint16_t>(ids[i]));
            auto onRemove = [this](platform::ZQIOServiceIterator& it) { deviceDidRemove(it); };
            auto onAdd = [this](platform::ZQIOServiceIterator& it) { deviceDidAdd(it); };
            server.addServiceDidRemoveObserverSelectorMacthing(this, onRemove, match);
            server.addServiceDidAddObserverSelectorMacthing(this, onAdd, match);
            server.addServiceDidRemoveObserverSelectorMacthing(this, onRemove, match);
            if (server.addServiceDidAddObserverSelectorMacthing(this, onAdd, match)
                == platform::ZQIOServiceMatchingServer::kDeviceAttached) {
                attached = true;
                break;
            }
        }
    }
    readSystemVersion();
    link::tables().with([&](link::Tables& t) { t.systemTable.fill(0); });

    // 8. Start the attached device; a device of another edition (or one without its HID
    // interface) ends the program.
    if (!attached)
        return;
    auto start = [this] {
        if (startDevice() == 1)
            endOnMismatch("The attached device does not belong to this edition or has no HID interface 1.");
    };
    if (!runStartOffMainThread(start))
        start();
}

void EventGeneratorVQ3::readSystemVersion()
{
    const auto numbers = platform::dottedVersionNumbers(
        platform::Services::get<platform::SystemVersion>().productVersion());
    link::device.linkSystemMajor = numbers.major;
    link::device.linkSystemMinor = numbers.minor;
}

void EventGeneratorVQ3::logMessageNumber(long level) { link::device.linkLogLevel = level; }
int EventGeneratorVQ3::modeTypePid() const { return link::device.linkEditionIndex.load(); }
int EventGeneratorVQ3::getPIDnumber() const { return link::device.devicePid.load(); }

bool EventGeneratorVQ3::isDevicePlugIn()
{
    const auto ids = link::productIdList();
    const int edition = link::device.linkEditionIndex.load();
    if (edition < 0 || static_cast<std::size_t>(edition) >= ids.size()) {
        link::device.deviceRemoved = 1;
        endOnMismatch("The edition index " + std::to_string(edition) + " has no product id.");
        return false;
    }
    const std::int64_t pid = ids[static_cast<std::size_t>(edition)];
    link::device.devicePid = static_cast<int>(pid);
    bool present = false;
    if (validProductId(pid)) {
        auto& server = platform::ZQIOServiceMatchingServer::defaultServer();
        for (std::size_t tries = 0; tries < ids.size() && !present; ++tries)
            present = server.matchUSBDeviceWithVenderIDProductID(kVendorId, static_cast<std::uint16_t>(pid));
    }
    link::device.devicePresent = present;
    link::tables().with([&](link::Tables& t) {
        const auto& size = t.editionSettings.get("ImageSize");
        link::device.sensorWidth = static_cast<int>(size.get("IMAGE_WIDTH").at(static_cast<std::size_t>(edition)).integer());
        link::device.sensorHeight = static_cast<int>(size.get("IMAGE_HEIGHT").at(static_cast<std::size_t>(edition)).integer());
        shortFocalProject_ =
            t.editionSettings.get("ThisIsShortFocalProject?").at(static_cast<std::size_t>(edition)).boolean();
    });
    return present;
}

signed char EventGeneratorVQ3::startDevice()
{
    if (!isDevicePlugIn())
        return 1;
    screenRatio(9);
    isStaring_ = true;
    hasNoise_ = false;
    const signed char result = startHIDMode();
    isStaring_ = false;
    return result;
}

// ---- Hot plug --------------------------------------------------------------------------------

void EventGeneratorVQ3::deviceDidAdd(platform::ZQIOServiceIterator& iterator)
{
    if (link::device.linkLogLevel.load() >= 1 && link::device.linkLogLevel.load() <= 3)
        Logmessage("<deviceDidAdd> ");
    iterator.drain();
    // The second registration of the same match, and an arrival with no removal before it,
    // do nothing.
    // A removal still finishing on the start thread is seen first: the arrival follows it there.
    if (runAfterLinkStarts([this] { takeArrival(); }))
        return;
    takeArrival();
}

void EventGeneratorVQ3::takeArrival()
{
    if (link::device.deviceRemoved.load() == 0)
        return;
    link::device.deviceRemoved = 0;
    // The pause and the start wait for the device: off the main thread when the program asks.
    if (!runStartOffMainThread([this] { startAddedDevice(); }))
        startAddedDevice();
}

void EventGeneratorVQ3::startAddedDevice()
{
    sleepTime(89.9);
    link::setProductIdList(userProductIds());
    link::device.autoFormMode = 100;
    if (startDevice() != 0)
        return;
    deviceMode_ = 0;
    if (auto dd = deviceDelegate()) {
        // The controller registered long ago: noise seen during this start is reported now,
        // or touches would stay dropped.
        reportPendingNoise(*dd);
        if (dd->answers(EventGeneratorVQ3DeviceCallbackProtocol::Operation::deviceDidAddCallback))
            dd->deviceDidAddCallback(*this);
    }
}

void EventGeneratorVQ3::deviceDidRemove(platform::ZQIOServiceIterator& iterator)
{
    if (link::device.linkLogLevel.load() >= 1 && link::device.linkLogLevel.load() <= 3)
        Logmessage("<deviceDidRemove> ");
    link::points.pointsPollingPaused = 0;
    link::device.autoFormMode = 0;
    link::points.pointsThreadMode = link::PointsMode::Touches;
    iterator.drain();
    // A device that did not answer is gone; the next one is asked afresh.
    link::transport.kitSilent = 0;
    // A gain-table upload in progress ends with the device, and so does a start under way.
    joinGainTableUpload();
    // A start under way on the start thread may wait for its commands a while yet: the rest
    // of the removal follows it there, so that the main thread does not wait for it.
    if (runAfterLinkStarts([this] { finishRemoval(); }))
        return;
    waitForLinkStarts();
    finishRemoval();
}

void EventGeneratorVQ3::finishRemoval()
{
    if (link::device.deviceRemoved.load() != 0)
        return;
    stopThread_ = true;
    deviceMode_ = -1;
    // The threads stop and are joined before the device they read is closed.
    stopLinkThreads();
    releaseHIDInterface();
    {
        std::lock_guard lock(deviceMutex_);
        if (Ncucommand_)
            Ncucommand_->stop();
        Ncucommand_.reset();
        pointsQueue_.reset();
    }
    mainQueueExists_ = false;
    link::device.devicePresent = false;
    link::transport.maskReadFromDevice = 0;   // the next device's table is read anew
    commands::forgetRegisters();             // and so are its settings
    if (auto dd = deviceDelegate();
        dd && dd->answers(EventGeneratorVQ3DeviceCallbackProtocol::Operation::deviceDidRemoveCallback))
        dd->deviceDidRemoveCallback(*this);
    link::device.deviceRemoved = 1;
    addRunApp(kRelaunchName);
}

void EventGeneratorVQ3::addRunApp(const std::string& name)
{
    auto& launcher = platform::Services::get<ApplicationLauncher>();
    const std::string path = launcher.installedApplicationPath(name);
    if (!launcher.isInstalled(path) || launcher.runningInstances(path) > 0)
        return;
    if (!launcher.launchDetached(path)) {
        platform::log::warning("Could not start the installed setup application " + path);
        return;
    }
    platform::exitProgram(0, "The installed setup application takes over.");
}

bool EventGeneratorVQ3::ShortFocalProject() const { return shortFocalProject_.load(); }

std::string EventGeneratorVQ3::localizedDisplayProductName() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return {};
    return screens.front()->model().toStdString();
}

QImage EventGeneratorVQ3::imageWithZanHIDBytes(const std::uint8_t* bytes, int width, int height,
                                               const std::function<bool()>& stopped)
{
    if (!bytes || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (stopped)
        image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y) {
        if (stopped && stopped())
            break;
        std::uint8_t* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t g = bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            line[4 * x] = g;
            line[4 * x + 1] = g;
            line[4 * x + 2] = g;
            line[4 * x + 3] = 255;
        }
    }
    return image;
}

std::chrono::microseconds EventGeneratorVQ3::ticksDuration(double x, std::chrono::microseconds tick)
{
    const double ticks = std::trunc(100.0 * x);
    if (!(ticks > 0))
        return std::chrono::microseconds{0};
    return static_cast<std::int64_t>(std::min(ticks, 1e12)) * tick;
}

std::chrono::microseconds EventGeneratorVQ3::sleepTimeDuration(double x)
{
    return ticksDuration(x, std::chrono::microseconds{50});
}

void EventGeneratorVQ3::sleepTime(double x) { platform::sleepFor(sleepTimeDuration(x)); }

void EventGeneratorVQ3::Logmessage(std::string_view) {}

} // namespace tessivane
