/*
 * Keeps the one guarded Tables object of the link and gives its values out as copies. Getters and
 * setters each enter tables().with(...) once, so two calls in a row may see different states. The
 * atomic flags live in the header's structs; resetLinkState puts both kinds back.
 */
#include "setup/device/LinkState.h"

#include "setup/device/EventGeneratorVQ3CommandSet.h"

namespace tessivane::link {

// A function-local static is built on the first call, safely even when several threads make it at
// once.
platform::Guarded<Tables>& tables()
{
    static platform::Guarded<Tables> t;
    return t;
}

platform::PropertyList editionSettings()
{
    return tables().with([](const Tables& t) { return t.editionSettings; });
}

std::vector<std::int64_t> productIdList()
{
    return tables().with([](const Tables& t) { return t.productIdList; });
}

// Taking the list by value puts the copying before the lock; under it the vector is only moved in.
void setProductIdList(std::vector<std::int64_t> ids)
{
    tables().with([&](Tables& t) { t.productIdList = std::move(ids); });
}

std::string linkErrorMessage()
{
    return tables().with([](const Tables& t) { return t.linkErrorMessage; });
}

void setLinkErrorMessage(std::string text)
{
    tables().with([&](Tables& t) { t.linkErrorMessage = std::move(text); });
}

ScreenFrame selectedScreen()
{
    return tables().with([](const Tables& t) { return t.selectedScreen; });
}

// The frame is replaced as a whole under the lock, so a reader cannot get the x of one screen with
// the width of another.
void setSelectedScreen(const ScreenFrame& screen)
{
    tables().with([&](Tables& t) { t.selectedScreen = screen; });
}

std::int64_t editionInteger(const std::string& key)
{
    const int edition = device.linkEditionIndex.load();
    // A negative index would become a huge position in the size_t cast below.
    if (edition < 0)
        return 0;
    return tables().with([&](const Tables& t) {
        return t.editionSettings.get(key).at(static_cast<std::size_t>(edition)).integer();
    });
}

// Each atomic is stored on its own, so a thread running meanwhile can see a half-reset link. The
// values repeat the header's initializers: a default changed there must be changed here too, while
// Tables{} brings its own.
void resetLinkState()
{
    device.autoFormMode = 100;
    device.deviceRemoved = 0;
    device.linkEditionIndex = 100;
    device.devicePid = 0;
    device.pidRangeLimit = 0;
    device.hardwareVariant = 100;
    device.sensorWidth = 0;
    device.sensorHeight = 0;
    device.linkLogLevel = 0;
    device.linkSystemMajor = 0;
    device.linkSystemMinor = 0;
    device.devicePresent = false;
    device.gainTableMode = 0;
    device.mountingMode = 0;
    device.setUpFor = SetUpForNothing;
    points.pointsPollingPaused = 0;
    points.pointsThreadMode = PointsMode::Touches;
    points.calibrationPointIndex = 0;
    points.maskDragActive = 0;
    points.calibrationPenPhase = PenPhase::Idle;
    transport.commandBusy = false;
    transport.linkFailed = 0;
    transport.maskValid = 0;
    transport.usbErrorLatch = ErrorLatch::Free;
    transport.switchErrorLatch = ErrorLatch::Free;
    transport.usbErrorCode = 0;
    transport.linkInfoCode = 0;
    transport.calibrationReadRepeat = 0;
    transport.kitSilent = 0;
    transport.commandMissed = 0;
    transport.replyTroubleLogged = 0;
    transport.opmessFlag = 0;
    transport.probeHolding = false;
    transport.maskReadFromDevice = 0;
    roi.roiColumn = 0;
    roi.roiRow = 0;
    roi.roiByteCount = 0;
    roi.roiTileCount = 0;
    commands::resetReadBack();
    tables().set(Tables{});
}

} // namespace tessivane::link
