/*
 * Holds the shared tables and their mutex, and hands out copies taken under the lock.
 */
#include "setup/app/ControllerState.h"

#include "setup/app/DebugToolsState.h"

namespace tessivane::ui {

// Built on first use, so it is ready even for code that runs during static initialisation.
std::mutex& tablesMutex()
{
    static std::mutex m;
    return m;
}

Tables& tablesLocked()
{
    static Tables t;
    return t;
}

Tables snapshot()
{
    // The mutex is not recursive: calling this, or another reader here, from inside with() would
    // deadlock.
    return with([](Tables& t) { return t; });
}

std::shared_ptr<const EditionConfig> editionLists()
{
    // Only the pointer is copied; the caller's lists stay alive even if the tables are replaced.
    return with([](Tables& t) { return t.editionLists; });
}

std::array<int, 64> deviceSettingsBlock()
{
    return with([](Tables& t) { return t.deviceSettingsBlock; });
}

void resetControllerState()
{
    for (auto* flag : {&uiReady, &uiScreenIndex, &osMajorVersion, &osMinorVersion, &firstReadoutDone, &appStarted,
                       &monitorStopFlag, &debugWindowEnabled, &devicePid, &sensorWidth, &sensorHeight, &pidRangeLimit,
                       &hardwareVariant, &autoCalibrationOffered, &fullReadbackRequested, &maskReadThisConnection,
                       &leaseCount, &silentKitNotReady, &popupCode, &processingPopupCount, &resolutionPopupCount, &handledScreenCount,
                       &minimizedUI, &panelMode, &panelUnlocked, &panelOpenedOnce, &aboutLayoutDone, &mountingChanged, &touchAreaByHand, &instructionMode, &uvcTarget, &cameraOpen, &osTypeSetting,
                       &deviceModeSetting, &lcdProjectorFlag, &profileVariant, &profileLoaded,
                       &mashAutoFlag, &areaAdjustLatch, &prefixArmed, &touchAreaEditOpen})
        *flag = 0;
    // These follow separately because they start at other values or, like logLevel and
    // classInitialized, are not atomic ints and cannot join the list above.
    editionIndex = 100;
    curtainTypeCode = 192;
    antiIrLevel = 6;
    previewPhotoExposure = 1;
    selectedAreaPoint = 1;
    logLevel = 0;
    classInitialized = false;
    // Replaces all tables in one locked step, whereas the flags above change one by one.
    with([](Tables& t) { t = Tables{}; });
    resetDebugToolsState();
}

} // namespace tessivane::ui
