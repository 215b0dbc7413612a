#include "setup/device/LinkState.h"

#include "setup/device/EventGeneratorVQ3CommandSet.h"

namespace tessivane::link {

std::mutex& tablesMutex()
{
    static std::mutex m;
    return m;
}

Tables& tablesUnlocked()
{
    static Tables t;
    return t;
}

platform::PropertyList editionSettings()
{
    std::lock_guard lock(tablesMutex());
    return tablesUnlocked().editionSettings;
}

std::vector<std::int64_t> productIdList()
{
    std::lock_guard lock(tablesMutex());
    return tablesUnlocked().productIdList;
}

void setProductIdList(std::vector<std::int64_t> ids)
{
    std::lock_guard lock(tablesMutex());
    tablesUnlocked().productIdList = std::move(ids);
}

std::string linkErrorMessage()
{
    std::lock_guard lock(tablesMutex());
    return tablesUnlocked().linkErrorMessage;
}

void setLinkErrorMessage(std::string text)
{
    std::lock_guard lock(tablesMutex());
    tablesUnlocked().linkErrorMessage = std::move(text);
}

ScreenFrame selectedScreen()
{
    std::lock_guard lock(tablesMutex());
    return tablesUnlocked().selectedScreen;
}

void setSelectedScreen(const ScreenFrame& screen)
{
    std::lock_guard lock(tablesMutex());
    tablesUnlocked().selectedScreen = screen;
}

std::int64_t editionInteger(const std::string& key)
{
    const int edition = linkEditionIndex.load();
    if (edition < 0)
        return 0;
    std::lock_guard lock(tablesMutex());
    return tablesUnlocked().editionSettings.get(key).at(static_cast<std::size_t>(edition)).integer();
}

void resetLinkState()
{
    autoFormMode = 100;
    deviceRemoved = 0;
    linkEditionIndex = 100;
    devicePid = 0;
    pidRangeLimit = 0;
    hardwareVariant = 100;
    sensorWidth = 0;
    sensorHeight = 0;
    linkLogLevel = 0;
    linkSystemMajor = 0;
    linkSystemMinor = 0;
    devicePresent = false;
    pointsPollingPaused = 0;
    pointsThreadMode = 0;
    calibrationPointIndex = 0;
    maskDragActive = 0;
    calibrationPenPhase = 0;
    gainTableMode = 0;
    mountingMode = 0;
    commandBusy = false;
    linkFailed = 0;
    maskValid = 0;
    usbErrorLatch = 0;
    switchErrorLatch = 0;
    usbErrorCode = 0;
    linkInfoCode = 0;
    calibrationReadRepeat = 0;
    opmessFlag = 0;
    roiColumn = 0;
    roiRow = 0;
    roiByteCount = 0;
    roiTileCount = 0;
    commands::resetReadBack();
    std::lock_guard lock(tablesMutex());
    tablesUnlocked() = Tables{};
}

} // namespace tessivane::link
