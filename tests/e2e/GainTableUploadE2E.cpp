// The gain-table upload after a touch-area save, in the setup program as shipped with a
// simulated kit: the program runs (runTessivane) on the test desktop; once the device is ready,
// the automatic calibration's measured table is in place (as that calibration leaves it) and
// the touch area is saved as the touch-area window's exit saves it. The upload thread then
// sends the table to the device, the controller's monitor takes and clears its code 21, and
// the tables it saved are in
// the writable data folder ($XDG_DATA_HOME/Tessivane/), while the bundle's copies are as
// shipped; the table reads back from the device as it was uploaded. Any failed check ends
// the program with a status other than 0.
#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
}

int failures = 0;
void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The program writes its tables into a data folder of the run's own.
    e2e::SetupRun kit({.ownDataFolder = true});
    const QTemporaryDir& data = kit.data;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    std::atomic<int> chunks{0}, commits{0}, badBytes{0};
    device.setOnCommand([&](const platform::HidReport& r) {
        if (r[0] != 0x12)
            return;
        if (r[1] == 0x02) {
            ++commits;
            return;
        }
        ++chunks;
        for (int i = 4; i < 36; ++i)
            badBytes += r[static_cast<std::size_t>(i)] != 50;
    });

    const auto& bundle = platform::Services::get<platform::Bundle>();
    const std::string writable = data.path().toStdString() + "/Tessivane/";
    std::map<std::string, std::string> shipped;
    for (const char* name : {"Demo", "agjgain-15", "result-15"})
        shipped[name] = fileText(bundle.pathForResource(name, "csv"));

    enum class Step { WaitReady, WaitUpload, Done } step = Step::WaitReady;
    QElapsedTimer clock;
    QTimer timer;
    bool sawCode21 = false;
    const auto finish = [&] {
        step = Step::Done;
        timer.stop();
        QCoreApplication::exit(failures == 0 ? 0 : 3);
    };
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (clock.elapsed() > 30000) {
            check(false, "the upload finished within 30 s");
            return finish();
        }
        if (step == Step::WaitReady) {
            if (!e2e::deviceReady())
                return;
            check(bundle.writableDataPath() + "/" == writable, "the writable data folder is $XDG_DATA_HOME/Tessivane");
            tessivane::calib::AutoGainTable measured;
            std::fill_n(measured.cells.begin(), tessivane::calib::kGainCells, 50);
            measured.measured = true;
            tessivane::calib::storeAutoGainTable(measured);
            auto& link = tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3();
            link.TouchAdjectPriverMake(0);
            link.saveMasks(0, 1, 0);
            check(commits.load() == 0, "the save returns before the upload is done");
            step = Step::WaitUpload;
            clock.restart();
            return;
        }
        if (step == Step::WaitUpload) {
            sawCode21 = sawCode21 || tessivane::link::transport.linkInfoCode.load() == 21;
            // The upload's code 21 stays until the controller's monitor has taken it.
            if (commits.load() == 0 || !sawCode21 || tessivane::link::transport.linkInfoCode.load() != 0)
                return;
            check(chunks.load() == 249 && commits.load() == 1, "249 chunks and one commit reached the device");
            check(badBytes.load() == 0, "the device got the measured table");
            // The device keeps what was uploaded, and a read answers it chunk by chunk.
            const auto kept = device.memory().gainTable();
            check(std::all_of(kept.begin(), kept.begin() + 249 * 32, [](std::uint8_t c) { return c == 50; }),
                  "the device keeps the table uploaded");
            auto& link = tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3();
            bool readBack = true;
            for (int k = 0; k < 249 && readBack; ++k) {
                const auto chunk = link.ReadGainTableOperationFeatures(k * 32);
                readBack = std::all_of(chunk.begin(), chunk.end(), [](int c) { return c == 50; });
            }
            check(readBack, "the table reads back from the device as uploaded");
            const std::string base = tessivane::link::device.mountingMode.load() == 3 ? "Demo" : "agjgain-15";
            const auto result = tessivane::calib::readGainTableFile(writable + "result-15.csv");
            check(result[0] == 50 && result[8191] == 50, "result-15.csv is in the writable folder");
            check(tessivane::calib::readGainTableFile(writable + base + ".csv")[4000] == 50,
                  base + ".csv holds the measured table in the writable folder");
            for (const auto& [name, text] : shipped)
                check(!text.empty() && fileText(bundle.pathForResource(name, "csv")) == text,
                      "the bundle's " + name + ".csv is as shipped");
            finish();
        }
    });

    const int status = kit.run(argc, argv, [&] {
        clock.start();
        timer.start(50);
    });
    return status != 0 ? status : (failures == 0 ? 0 : 3);
}
