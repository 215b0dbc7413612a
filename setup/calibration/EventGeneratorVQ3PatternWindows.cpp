// The common end of every touch-area setting and pattern display: the camera back to normal,
// closed, and a camera profile loaded.
#include "setup/device/EventGeneratorVQ3.h"

#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/foundation/Log.h"

namespace tessivane {

void EventGeneratorVQ3::closeTouchPriview(int type)
{
    const auto controller = VornDelegate();
    switch (type) {
    case 0:
        if (!isNewGeneration(link::device.devicePid.load(), link::device.pidRangeLimit.load())) {
            ShutterControl(0xE1, 0);
            sleepTime(44.95);
        }
        UpdatePhotoMode(0xF1, 0, 0, 0);
        sleepTime(5.0);
        if (controller) {
            controller->closePreview();
            controller->PenModeType(0);
        }
        return;
    case 1:
    case 2:
        if (controller)
            controller->PenModeType(type);
        return;
    case 3:
    case 4:
    case 5: {
        constexpr int kDriverless[] = {0, 1, 3};
        // The smoothing and anti-IR levels go back as the device reported them: read again when
        // it has not, and nothing is sent while they stay unread.
        if (!commands::registersKnown({19, 41}))
            commands::send(*this, commands::LensCalibrationDriverlessModeEnable(0, 0, 0, 0, 0));
        if (!commands::registersKnown({19, 41})) {
            if (linkEnding() || HidStart() == 0)
                return;
            const std::string reason = "The driverless mode was not changed: the device did not answer the read of "
                                       "its smoothing and anti-IR levels.";
            platform::log::error(reason);
            if (controller)
                controller->deviceReadFailed(reason);
            return;
        }
        const auto cache = commands::readBack().registerCache;
        LensCalibrationDriverlessModeEnable(1, 1, kDriverless[type - 3], cache[19], cache[41]);
        return;
    }
    default:
        return;
    }
}

} // namespace tessivane
