#pragma once
// What the guest tests share: the gadget-side device's control FIFO and log, the gadget's
// plug (its UDC file), waiting with the Qt event loop running, and the services the device
// link uses with the real USB, HID, clock and event backends left as they are.
#include "setup/device/ApplicationLauncher.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/InterfaceThread.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/TestingBackends.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tessivane::e2e {

inline std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Runs the event loop (the udev monitor is read on the main thread) until the condition holds.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void runEventsFor(int ms)
{
    waitFor([] { return false; }, ms);
}

// One line of the device's log, split into words.
struct LogLine {
    std::vector<std::string> words;
    const std::string& word(std::size_t i) const
    {
        static const std::string none;
        return i < words.size() ? words[i] : none;
    }
};

class GadgetChannel {
public:
    GadgetChannel()
        : control_(environment("E2E_GADGET_CONTROL")), log_(environment("E2E_GADGET_LOG")),
          udcFile_(environment("E2E_GADGET_UDC_FILE")), udc_(environment("E2E_GADGET_UDC"))
    {
    }

    bool configured() const { return !control_.empty() && !log_.empty() && !udcFile_.empty() && !udc_.empty(); }

    // Hands one control line to the device.
    bool send(const std::string& line) const
    {
        const int fd = ::open(control_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const std::string text = line + "\n";
        const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
    }

    // The log's size now: lines after it are the ones written later.
    std::size_t mark() const
    {
        std::ifstream in(log_, std::ios::binary | std::ios::ate);
        return in ? static_cast<std::size_t>(in.tellg()) : 0;
    }

    std::vector<LogLine> linesSince(std::size_t mark) const
    {
        std::vector<LogLine> lines;
        std::ifstream in(log_, std::ios::binary);
        if (!in)
            return lines;
        in.seekg(static_cast<std::streamoff>(mark));
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream words(text);
            LogLine line;
            for (std::string w; words >> w;)
                line.words.push_back(w);
            if (!line.words.empty())
                lines.push_back(std::move(line));
        }
        return lines;
    }

    // Commands the device received since the mark whose first bytes begin with the hex prefix.
    std::vector<LogLine> commandsSince(std::size_t mark, const std::string& prefix = "") const
    {
        std::vector<LogLine> found;
        for (auto& line : linesSince(mark))
            if (line.word(0) == "command" && line.word(1).rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    // From the first command since the mark that begins with the prefix to the device's
    // reply to it being taken by the host; nothing when there is no such pair.
    std::optional<std::int64_t> replyLatencyMicroseconds(std::size_t mark, const std::string& prefix) const
    {
        std::optional<std::int64_t> sent;
        for (const auto& line : linesSince(mark)) {
            if (!sent && line.word(0) == "command" && line.word(1).rfind(prefix, 0) == 0)
                sent = std::stoll(line.word(2));
            else if (sent && line.word(0) == "reply" && line.word(1).rfind(prefix, 0) == 0)
                return std::stoll(line.word(2)) - *sent;
        }
        return std::nullopt;
    }

    // Unplug and re-plug: the gadget leaves its USB controller, and comes back to it.
    bool unplug() const { return writeUdc(""); }
    bool replug() const { return writeUdc(udc_); }

private:
    bool writeUdc(const std::string& value) const
    {
        std::ofstream out(udcFile_);
        out << value << "\n";
        out.flush();
        return static_cast<bool>(out);
    }

    std::string control_, log_, udcFile_, udc_;
};

// The installed-application check of a removal: none is installed here.
class NoInstalledApplication final : public ApplicationLauncher {
public:
    bool isInstalled(const std::string&) const override { return false; }
    int runningInstances(const std::string&) const override { return 0; }
    bool launchDetached(const std::string&) override { return false; }
};

class CountingDeviceDelegate final : public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    void deviceDidAddCallback(EventGeneratorVQ3&) override { ++added; }
    void deviceDidRemoveCallback(EventGeneratorVQ3&) override { ++removed; }
    std::atomic<int> added{0};
    std::atomic<int> removed{0};
};

// The link's services for a guest test: the edition lists from E2E_RESOURCES, in-memory
// defaults, a recorded exit and no installed application; USB, HID, clock, sleeper and the
// event poster are the real ones.
class LinkServices {
public:
    LinkServices()
        : bundle_(environment("E2E_RESOURCES"), environment("XDG_DATA_HOME") + "/Tessivane"),
          useBundle_(bundle_), useDefaults_(defaults_), useExit_(exit), useLauncher_(launcher_)
    {
    }
    platform::testing::RecordingProgramExit exit;

private:
    // The guest's tests drive the link itself, as a worker of the program does: the test's
    // thread stands for no application object.
    platform::InterfaceThreadCheckSuspension noApplicationObject_;
    platform::Bundle bundle_;
    platform::UserDefaults defaults_{""};
    NoInstalledApplication launcher_;
    platform::Services::Override<platform::Bundle> useBundle_;
    platform::Services::Override<platform::UserDefaults> useDefaults_;
    platform::Services::Override<platform::ProgramExit> useExit_;
    platform::Services::Override<ApplicationLauncher> useLauncher_;
};

} // namespace tessivane::e2e
