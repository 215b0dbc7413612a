// The device link's camera analysis: the pattern outline and the gain measurement over a dark
// and a bright frame, with their parameters from "checkImagePoints.plist" and their debug
// images in the folder "message".
#include "setup/device/EventGeneratorVQ3.h"

#include "setup/calibration/DebugImages.h"
#include "setup/device/LinkState.h"

#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/PatternAnalysis.h"

#include "platform/camera/CameraFrames.h"
#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"

#include <QImage>

#include <memory>
#include <string>

namespace tessivane {

namespace {

// Analyses a dark and a bright camera frame in two calls that build on each other. The outline
// call finds the pattern's outline and region map and stores them in calib::analysisTables(); the
// gain call reads them back from there and measures the gain table, so it has to come second and
// use the same camera picture size. Parameters are picked from the property list by edition, with
// switches for the mounting and the device's pid. The return value is 0 on every path, so the
// outcome has to be read from the stored tables and autoGainTableMeasured.
constexpr int kOutline = 0;
constexpr int kGainTable = 1;
// The pause before the outline search, in the link's sleep units (500 ms).
constexpr double kOutlinePause = 100;
// From this pid on, the outline search subtracts the offsets and the gain bands lie on the new
// rows; 1279 still counts as older.
constexpr int kNewerModelPid = 1280;

// A per-edition entry of "checkImagePoints.plist"; a missing one reads 0.
const platform::PropertyList& entry(const platform::PropertyList& list, const std::string& key, int edition)
{
    return list.get(key).at(static_cast<std::size_t>(edition));
}
double number(const platform::PropertyList& list, const std::string& key, int edition)
{
    return entry(list, key, edition).real();
}
calib::CameraPx point(const platform::PropertyList& list, const std::string& key, int edition)
{
    const auto& e = entry(list, key, edition);
    return {e.get("x").real(), e.get("y").real()};
}

calib::OutlineParameters outlineParameters(const platform::PropertyList& list, int edition, int mounting, int pid)
{
    calib::OutlineParameters p;
    p.stT0 = number(list, "stT0", edition);
    p.st1T0 = number(list, "st1T0", edition);
    p.Trunm1T0 = number(list, "Trunm1T0", edition);
    p.st2T0 = number(list, "st2T0", edition);
    p.st3T0 = number(list, "st3T0", edition);
    p.nteT0 = number(list, "nteT0", edition);
    p.sd1T0 = number(list, "sd1T0", edition);
    p.mountingMode = mounting;
    p.subtractOffsets = pid >= kNewerModelPid;
    // The mounting is part of the key while the edition is the index within the entry: k = 2 with
    // mounting 3 reads "Am2T3".
    for (std::size_t k = 0; k < p.offsets.size(); ++k)
        p.offsets[k] = point(list, "Am" + std::to_string(k) + "T" + std::to_string(mounting), edition);
    return p;
}

calib::GainParameters gainParameters(const platform::PropertyList& list, int edition, int pid)
{
    calib::GainParameters p;
    p.rtenvalueT1 = number(list, "rtenvalueT1", edition);
    p.divisorT1 = point(list, "divisorT1", edition);
    p.MultiplyByT1 = point(list, "MultiplyByT1", edition);
    p.nsAdjvalueT1 = number(list, "nsAdjvalueT1", edition);
    p.TvalueT1 = number(list, "TvalueT1", edition);
    p.bandsOnNewRows = pid >= kNewerModelPid;
    return p;
}

bool wellFormed(const platform::GreyFrame& f)
{
    // The size must match exactly, because the analysis gets the pixels as a bare pointer with a
    // width and a height and cannot check the buffer itself.
    return f.width > 0 && f.height > 0
        && f.pixels.size() == static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
}

// The view owns nothing, so the frame has to outlive it.
calib::FrameView view(const platform::GreyFrame& f) { return {f.width, f.height, f.pixels.data()}; }

// A grey buffer as "message/<name>" (setup/calibration/DebugImages.h).
void writeDebugImage(const std::string& name, const std::uint8_t* bytes, int width, int height)
{
    calib::writeDebugImage(name, EventGeneratorVQ3::imageWithZanHIDBytes(bytes, width, height));
}

} // namespace

int EventGeneratorVQ3::checkImagePoints(const platform::GreyFrame& dark, const platform::GreyFrame& bright, int flag, double)
{
    // Every call starts a new, zero-filled gain table.
    calib::analysisTables().with([](calib::AnalysisTables& t) {
        // The reset comes before the flag and the frames are tested, so a call that measures
        // nothing cannot leave earlier gains marked as measured. The upload writers save a table
        // as the base table only when that mark is set. An outline call therefore also discards
        // the last gain measurement.
        t.autoGainTable = std::make_shared<const calib::AnalysisBytes>(calib::kAutoGainTableBytes, 0);
        t.autoGainTableMeasured = false;
    });
    if (flag != kOutline && flag != kGainTable)
        return 0;

    const bool framesFit = wellFormed(dark) && wellFormed(bright) && dark.width == bright.width && dark.height == bright.height;
    if (!framesFit)
        platform::log::error("camera analysis: the dark frame (" + std::to_string(dark.width) + "x"
                             + std::to_string(dark.height) + ") and the bright frame (" + std::to_string(bright.width)
                             + "x" + std::to_string(bright.height) + ") do not make a pair; nothing is measured.");
    const int edition = link::device.linkEditionIndex.load();
    const int pid = link::device.devicePid.load();
    // The list is copied out, so the long analysis below does not work inside the shared tables.
    const platform::PropertyList list = link::tables().with([](const link::Tables& t) { return t.checkImagePoints; });

    if (flag == kOutline) {
        sleepTime(kOutlinePause);
        // Stays empty when the frames do not make a pair. It is stored all the same, with a map
        // size of 0 x 0, so that a later gain call does not work with the outline of an older
        // pair.
        calib::OutlineResult found;
        if (framesFit)
            found = calib::findPatternOutline(view(dark), view(bright),
                                              outlineParameters(list, edition, link::device.mountingMode.load(), pid));
        // The map is moved out of found here, which is why the debug picture below takes it from
        // region.
        auto region = std::make_shared<const calib::AnalysisBytes>(std::move(found.regionMap));
        calib::analysisTables().with([&](calib::AnalysisTables& t) {
            t.patternOutline = found.outline;
            t.patternRegionMap = region;
            t.regionMapWidth = framesFit ? dark.width : 0;
            t.regionMapHeight = framesFit ? dark.height : 0;
        });
        if (framesFit) {
            writeDebugImage("w5.tiff", found.edgeMap.data(), dark.width, dark.height);
            writeDebugImage("w1.tiff", dark.pixels.data(), dark.width, dark.height);
            writeDebugImage("w2.tiff", bright.pixels.data(), bright.width, bright.height);
            writeDebugImage("w3.tiff", region->data(), dark.width, dark.height);
        }
        return 0;
    }

    if (!framesFit)
        return 0;
    // The snapshot shares ownership of the region map and keeps it alive through the measurement,
    // even if another call replaces the stored one.
    const calib::AnalysisTables before = calib::analysisSnapshot();
    // Stands in when no outline call has stored a map; being static, it can be bound to the
    // reference below without a copy.
    static const calib::AnalysisBytes kNoRegion;
    const calib::AnalysisBytes& region = before.patternRegionMap ? *before.patternRegionMap : kNoRegion;
    calib::GainMeasurement measured =
        calib::measureGainTable(view(dark), view(bright), before.patternOutline, region, gainParameters(list, edition, pid));
    auto table = std::make_shared<const calib::AnalysisBytes>(std::move(measured.table));
    // Table and mark are set in one step, so that a reader does not find the new table with the
    // old mark.
    calib::analysisTables().with([&](calib::AnalysisTables& t) {
        t.autoGainTable = table;
        t.autoGainTableMeasured = measured.measured;
    });
    // The "-1" names keep these pictures from overwriting those of the outline call.
    writeDebugImage("w1-1.tiff", dark.pixels.data(), dark.width, dark.height);
    writeDebugImage("w2-1.tiff", bright.pixels.data(), bright.width, bright.height);
    writeDebugImage("w3-1.tiff", table->data(), calib::kGainTableColumns, 64);
    return 0;
}

} // namespace tessivane
