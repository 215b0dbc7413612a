#pragma once
// The setup program's services for an end-to-end run with a simulated kit: the USB registry,
// the event poster and the sound swapped for test backends, and the user defaults in a file of
// the test's own, for as long as the kit lives.
#include "platform/desktop/SystemSound.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"
#include "platform/testing/FakeSystemSound.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/SimulatedUsb.h"

#include <string>

namespace e2e {

struct SimulatedKit {
    explicit SimulatedKit(const std::string& defaultsFile)
        : defaults(defaultsFile), useUsb(usb), usePoster(poster), useSound(sound), useDefaults(defaults)
    {
    }

    platform::testing::SimulatedUsb usb;
    platform::testing::RecordingEventPoster poster;
    platform::testing::FakeSystemSound sound;
    platform::UserDefaults defaults;

private:
    platform::Services::Override<platform::UsbRegistry> useUsb;
    platform::Services::Override<platform::EventPoster> usePoster;
    platform::Services::Override<platform::SystemSound> useSound;
    platform::Services::Override<platform::UserDefaults> useDefaults;
};

} // namespace e2e
