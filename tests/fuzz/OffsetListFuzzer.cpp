// Feeds arbitrary text as a calibration offset list from the defaults ("n,n,...,") for both
// axes. It must set no more offsets than the targets, and every offset it sets must be finite.
#include "setup/calibration/CalibrationState.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::array<tessivane::calib::PercentPoint, tessivane::calib::kNineTargets> offsets{};
    for (int axis = 0; axis < 2; ++axis) {
        const int set = tessivane::calib::parseOffsetList(text, axis, offsets);
        if (set < 0 || set > tessivane::calib::kNineTargets)
            std::abort();
    }
    for (const auto& o : offsets)
        if (!std::isfinite(o.x) || !std::isfinite(o.y))
            std::abort();
    (void)tessivane::calib::displayedTargets(5.0, offsets);
    return 0;
}
