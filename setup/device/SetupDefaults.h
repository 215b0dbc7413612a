#pragma once
// The setup program's user defaults, as its controller reads and writes them: integers by
// key, and a screen size kept for the device link. Registered values come from
// "System Setting.plist" (registered at the controller's start) and "VQ.plist" (registered by
// the device link; a key in both takes the later registration). Safe from any thread.
#include "setup/device/EditionConfig.h"

#include <string>
#include <string_view>
#include <utility>

namespace tessivane {

// The key's integer; 0 when neither the user nor a registered list holds it.
int getStandDefautlts(std::string_view key);
void WrideStandDefautlts(const std::string& key, int value);

// Type 2 stores width and height, each truncated, under "widthSize" and "heightSize" and
// answers its arguments; type 1 answers the stored pair as reals; any other type answers its
// arguments.
std::pair<double, double> ReadOrWrideSizeResolution(int type, double width, double height);

// Registers the whole "System Setting.plist" dictionary as user defaults.
void registerSystemSettingDefaults(const EditionConfig& config);

} // namespace tessivane
