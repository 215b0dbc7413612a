// The installed setup program on a real kernel: started as a user would start it, it finds the
// gadget, reads it out in the order of a newer model's read-out, loads the pen profile into it,
// keeps running, and ends on SIGTERM. The commands are read from the gadget-side device's log.
#include "tests/e2e/kernel/GuestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessivane::e2e {
namespace {

// A command's signature as the log shows it: group and code in hex, and for the command groups
// (not the camera registers, whose third byte is the value) the sub-command too.
std::string signature(const std::string& hex8)
{
    const bool cameraRegister = hex8.rfind("03", 0) == 0;
    return hex8.substr(0, cameraRegister ? 4 : 6);
}

// The read-out of a newer model without an HDMI 3 input, then the pen profile of a newer model
// without the settings panel (the touch-area mask is written).
const std::vector<std::string> kReadOut = {
    "040000", "0310", "0320", "0330",                     // firmware, gains, white balance
    "0360", "0370",                                       // the newer model's SNR and main gain
    "fe0028",                                             // SW_INFO
    "03f0", "0340", "040001",
    "040004", "040010", "04000c", "fe0005", "04001c", "040012", "fe0010", "050001",
};
const std::vector<std::string> kPenProfile = {
    "040110", "040110", "0311", "0321", "0331", "03f1", "0361", "0371",
    "04011c", "04010c", "fe0105", "fe0110", "040104", "040101", "fe0130",
};

// Where `wanted` appears in order within `seen` (other commands may come between); the index
// after its last entry, or -1.
long inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& wanted, std::size_t from = 0)
{
    std::size_t next = 0;
    for (std::size_t i = from; i < seen.size() && next < wanted.size(); ++i)
        if (seen[i] == wanted[next] && ++next == wanted.size())
            return static_cast<long>(i + 1);
    return -1;
}

TEST(KernelProgram, TheInstalledProgramReadsTheGadgetOutLoadsItsProfileAndEndsOnSigterm)
{
    GadgetChannel gadget;
    ASSERT_TRUE(gadget.configured()) << "run inside the test guest (E2E_GADGET_* not set)";
    const std::string program = environment("E2E_TESSIVANE");
    ASSERT_FALSE(program.empty()) << "E2E_TESSIVANE names the installed program";

    const auto mark = gadget.mark();
    QProcess tessivane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TESSIVANE_RESOURCES");   // the installed program finds its own
    tessivane.setProcessEnvironment(env);
    tessivane.setProcessChannelMode(QProcess::MergedChannels);
    tessivane.start(QString::fromStdString(program), {});
    ASSERT_TRUE(tessivane.waitForStarted(10000)) << tessivane.errorString().toStdString();

    std::vector<std::string> seen;
    long profileEnd = -1;
    const bool done = waitFor(
        [&] {
            seen.clear();
            for (const auto& line : gadget.commandsSince(mark))
                seen.push_back(signature(line.word(1)));
            const long readOutEnd = inOrder(seen, kReadOut);
            profileEnd = readOutEnd < 0 ? -1 : inOrder(seen, kPenProfile, static_cast<std::size_t>(readOutEnd));
            return profileEnd >= 0 || tessivane.state() == QProcess::NotRunning;
        },
        180000);
    std::string trace;
    for (const auto& s : seen)
        trace += s + " ";
    EXPECT_TRUE(done && profileEnd >= 0) << "commands: " << trace << "\nprogram output:\n"
                                         << tessivane.readAll().toStdString();

    // It keeps running with the device, and ends on SIGTERM.
    runEventsFor(2000);
    EXPECT_EQ(tessivane.state(), QProcess::Running) << tessivane.readAll().toStdString();
    tessivane.terminate();
    EXPECT_TRUE(tessivane.waitForFinished(20000));
    if (tessivane.state() != QProcess::NotRunning) {
        tessivane.kill();
        tessivane.waitForFinished(5000);
    }
}

} // namespace
} // namespace tessivane::e2e
