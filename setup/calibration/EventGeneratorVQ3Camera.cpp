// The device link's picture operation: frames for the automatic forms, through the
// controller's camera capture.
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Log.h"

#include <string>

namespace tessivane {

// Takes a camera picture through the controller and returns the sum of its image data, or 0
// without a controller. An empty picture is taken again, up to four in all, and after the third
// the camera is closed and opened afresh. The preview is closed before the sum is returned.
std::uint32_t EventGeneratorVQ3::TostarttakePicture(signed char retry)
{
    auto controller = VornDelegate();
    if (!controller)
        return 0;
    controller->startapplicationDidFinishLaunching();
    sleepTime(49.445);
    std::uint32_t sum = 0;
    for (int pass = 0; pass < 4; ++pass) {
        controller->starttakePicture();
        sleepTime(49.445);
        sum = controller->sumImagedata();
        if (sum != 0 || pass == 3)
            break;
        if (pass == 2) {
            // Three empty pictures: the camera is opened afresh.
            controller->closePreview();
            sleepTime(1);
            const long level = link::device.linkLogLevel.load();
            if (level == 1 || level == 6 || level == 7) {
                const std::string line = " countImage :" + std::to_string(pass + 1);
                Logmessage(line);
                platform::log::info(line);
            }
            sleepTime(1);
            controller->startapplicationDidFinishLaunching();
            sleepTime(13.485);
        }
        // Reached only after an empty picture: a stopped form ends the tries, and with retry 0 so
        // does takeGood() giving 1.
        if (link::device.autoFormMode.load() == 0 || (retry == 0 && controller->takeGood() == 1))
            break;
    }
    controller->closePreview();
    return sum;
}

} // namespace tessivane
