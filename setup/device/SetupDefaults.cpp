/*
 * Reads and writes the setup program's defaults as ints, bringing wider or fractional values into
 * int range instead of letting them wrap.
 */
#include "setup/device/SetupDefaults.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessivane {

namespace {
platform::UserDefaults& defaults() { return platform::Services::get<platform::UserDefaults>(); }

// Saturates at the int limits: a stored 3000000000 is answered as 2147483647.
int clampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

// Casting a double outside the int range is undefined, hence the clamp before the cast and the 0
// for NaN and infinities. 1919.9 gives 1919, -3.7 gives -3.
int truncatedInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}
} // namespace

int getStandDefautlts(std::string_view key) { return clampToInt(defaults().integer(key)); }

void WrideStandDefautlts(const std::string& key, int value) { defaults().set(key, value); }

std::pair<double, double> ReadOrWrideSizeResolution(int type, double width, double height)
{
    // The answer keeps the fraction that the store loses: a width of 1919.6 comes back unchanged
    // here, but as 1919 from a later type 1 call.
    if (type == 2) {
        defaults().set("widthSize", truncatedInt(width));
        defaults().set("heightSize", truncatedInt(height));
        return {width, height};
    }
    if (type == 1)
        return {double(getStandDefautlts("widthSize")), double(getStandDefautlts("heightSize"))};
    return {width, height};
}

void registerSystemSettingDefaults(const EditionConfig& config)
{
    defaults().registerDefaults(config.systemSetting().dictionary());
}

} // namespace tessivane
