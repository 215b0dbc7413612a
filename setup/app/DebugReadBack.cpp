/*
 * Decodes register words and read-buffer bytes into points, and formats points as on-screen grids
 * or as a row of the CSV log. The decoders' arrays go straight into the grid texts, and the
 * calibration points also into `calibrationLogRow`, which takes its date as text from
 * `calibrationLogDate`. Nothing is kept between calls. Only `appendCalibrationLogRow` touches the
 * disk, and it expects a finished row.
 */
#include "setup/app/DebugReadBack.h"

#include "setup/calibration/DebugImages.h"
#include "setup/calibration/GainTableFiles.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Services.h"

#include <QDateTime>

#include <filesystem>
#include <iterator>
#include <span>

namespace tessivane::debugtools {

namespace {

// The slots are filled in reading order, so the order of points in `maskGridText` must match the
// numbers printed here.
constexpr const char* kMaskGrid =
    "\n"
    "\n"
    "1                            2                           3 \n"
    "%.0f*%.0f            %.0f*%.0f            %.0f*%.0f\n"
    "8                                                         4\n"
    "%.0f*%.0f\t\t\t\t          %.0f*%.0f\n"
    "7                            6                           5 \n"
    "%.0f*%.0f            %.0f*%.0f            %.0f*%.0f";
// Fifty slots, two per point, filled row by row across the columns rather than in point order.
constexpr const char* kCalibrationGrid =
    "\n"
    "\n"
    "1                   10                   11                   20                   21\n"
    "%.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f\n"
    "2                   9                   12                   19                   22\n"
    "%.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f\n"
    "3                   8                   13                   18                   23\n"
    "%.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f\n"
    "4                   7                   14                   17                   24\n"
    "%.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f\n"
    "5                   6                   15                   16                   25\n"
    "%.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f %.0f*%.0f";

// The format with each "%.0f" replaced by the next value.
std::string fill(std::string_view format, std::span<const int> values)
{
    constexpr std::string_view slot = "%.0f";
    std::string text;
    std::size_t next = 0;
    for (std::size_t at = 0; at < format.size();) {
        // "%.0f*%.0f" with 12 and 34 becomes "12*34". When the values run out, the remaining slots
        // are copied as plain text; surplus values are ignored.
        if (format.substr(at, slot.size()) == slot && next < values.size()) {
            text += std::to_string(values[next++]);
            at += slot.size();
        } else {
            text += format[at++];
        }
    }
    return text;
}

std::string twoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

} // namespace

// The columns must stay in step with `calibrationLogRow`: one for label and date, 50 for the
// points, 23 for the settings and 16 for the camera mask, 90 in all.
const char* const kCalibrationLogHeader =
    "Date Time,1x,y,2x,y,3x,y,4x,y,5x,y,6x,y,7x,y,8x,y,9x,y,10x,y,11x,y,12x,y,13x,y,14x,y,15x,y,16x,y,17x,y,18x,y,19x,y,20x,y,21x,y,22x,y,23x,y,24x,y,25x,y,"
    "ADGAGC,AWB,ExposureTime,B.R.Enable,B.RofFrameCount,QuantizerEnable,FixedThreshold,DQR,DMA,PhotoModeEnable,ExposTime,DigitalGain,LensCalibrationEnable,Driverless,Shutter,ExposureTrigger,RegionGain,CellingMode,FrontMode,Smooth,SNR,gain,PixelNumber,"
    "M1x,y,M2x,y,M3x,y,M4x,y,M5x,y,M6x,y,M7x,y,M8x,y";

MaskPoints maskPoints(const std::array<int, 64>& m)
{
    MaskPoints points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Point i starts at word 4 + 4 * i, so the last point ends at word 35, within the 64.
        const auto word = [&](std::size_t k) { return static_cast<unsigned>(m[k + 4 * i]); };
        // The high word counts 256 each and its shifted value is cut to 16 bits: high 2 and low 52
        // give 564.
        points[i] = {static_cast<int>(((word(5) << 8) % 65536u) | word(4)),
                     static_cast<int>(((word(7) << 8) % 65536u) | word(6))};
    }
    return points;
}

CalibrationPoints calibrationPoints(const std::vector<std::uint8_t>& c, int count)
{
    CalibrationPoints points{};
    // A negative count becomes 0 before the cast; otherwise it would turn into a huge unsigned
    // number and select all 25 points.
    const std::size_t n = std::min<std::size_t>(points.size(), static_cast<std::size_t>(std::max(count, 0)));
    // 7 + 6 * i is the highest byte a point needs, so a point cut off by the buffer's end is not
    // decoded. With 16 bytes, points 0 and 1 are read, and point 2, which needs byte 19, stays 0.
    for (std::size_t i = 0; i < n && 7 + 6 * i < c.size(); ++i)
        points[i] = {c[5 + 6 * i] * 256 + c[4 + 6 * i], c[7 + 6 * i] * 256 + c[6 + 6 * i]};
    return points;
}

std::string maskGridText(const MaskPoints& p)
{
    std::vector<int> values;
    // Point numbers in the order of the slots in `kMaskGrid`: the upper row, the two sides, then
    // the lower row from left to right.
    for (int k : {1, 2, 3, 8, 4, 7, 6, 5}) {
        values.push_back(p[std::size_t(k - 1)].x);
        values.push_back(p[std::size_t(k - 1)].y);
    }
    return fill(kMaskGrid, values);
}

std::string calibrationGridText(const CalibrationPoints& p)
{
    // Row r of column c holds point 5c + r + 1 going down (even columns), 5c + 5 - r going up.
    std::vector<int> values;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // The second row (r = 1) yields 2, 9, 12, 19 and 22, the numbers printed above its
            // slots in `kCalibrationGrid`.
            const int number = c % 2 == 0 ? 5 * c + r + 1 : 5 * c + 5 - r;
            values.push_back(p[std::size_t(number - 1)].x);
            values.push_back(p[std::size_t(number - 1)].y);
        }
    return fill(kCalibrationGrid, values);
}

std::string calibrationLogDate(std::chrono::system_clock::time_point when)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    const QDate d = local.date();
    const QTime t = local.time();
    // Hours 0 and 12 both show as 12, and 15 shows as 03 once padded.
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return std::to_string(d.year()) + "." + twoDigits(d.month()) + "." + twoDigits(d.day()) + "  " + twoDigits(hour) +
           ":" + twoDigits(t.minute()) + " ";
}

std::string calibrationLogRow(const std::string& label, const std::string& date, const CalibrationPoints& points,
                              const std::array<int, 64>& settings, const std::array<ui::CameraMaskPoint, 8>& cameraMask)
{
    // Label and date share the first column, so the label must hold no comma or the later values
    // move out from under their headings.
    std::string row = label + date + " ,";
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            row += ", ";
        row += std::to_string(points[i].x);
        row += ',';
        row += std::to_string(points[i].y);
    }
    for (int k = 0; k < 20; ++k)
        row += "," + std::to_string(settings[std::size_t(k)]);
    // These three follow setting 19 directly, under the header's last three setting columns.
    for (int k : {28, 29, 30})
        row += "," + std::to_string(settings[std::size_t(k)]);
    for (const ui::CameraMaskPoint& m : cameraMask)
        row += "," + std::to_string(m.x) + "," + std::to_string(m.y);
    row += '\n';
    return row;
}

bool appendCalibrationLogRow(const std::string& row)
{
    // Logs the reason and returns false, so that a failing step can leave with a single return.
    const auto fail = [](const std::string& why) {
        platform::log::error(std::string("Calibration log: ") + why + "; the row is not written.");
        return false;
    };
    const std::string path = calib::debugFilePath(kCalibrationLogName);
    if (path.empty())
        return fail("the folder \"message\" cannot be created");
    std::error_code error;
    // With an error code the call does not throw. A missing file is no error, but a failed lookup
    // also returns false, so `error` is checked before the file is taken as new and its contents
    // replaced by a header.
    const bool exists = std::filesystem::exists(path, error);
    if (error)
        return fail(path + " cannot be looked at: " + error.message());
    // The file is rewritten whole, so what it held is read first; a file that cannot be read
    // is left alone.
    std::string text;
    if (exists) {
        // Only a regular file: opening a FIFO in its place would wait for a writer for ever.
        platform::RegularFileRead file = platform::readRegularFile(path, kCalibrationLogMaxBytes);
        if (!file.ok())
            return fail(file.error + ", so it cannot be read");
        text = std::move(file.bytes);
    } else {
        text = std::string(kCalibrationLogHeader) + "\n";
    }
    text += row;
    if (const auto written = platform::writeFileAtomically(path, text); !written.ok())
        return fail(path + " cannot be written: " + written.error);
    return true;
}

} // namespace tessivane::debugtools
