// Feeds arbitrary text as a gain table file. The reader must always answer its 16,384 values
// (zero past the 8,192 it reads), and writing what it read back as table text must read the
// same values again.
#include "setup/calibration/GainTableFiles.h"

#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::installQuietServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace calib = tessivane::calib;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::int32_t> values = calib::parseGainTable(text);
    if (values.size() != static_cast<std::size_t>(calib::kGainFileValues))
        std::abort();
    for (std::size_t i = calib::kGainCells; i < values.size(); ++i)
        if (values[i] != 0)
            std::abort();
    std::string written;
    for (int row = 0; row < calib::kGainRows; ++row)
        written += calib::gainTableLine(values.data() + row * calib::kGainColumns, calib::kGainColumns);
    if (calib::parseGainTable(written) != values)
        std::abort();
    return 0;
}
