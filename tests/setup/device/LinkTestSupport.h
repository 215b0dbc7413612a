#pragma once
// What the device-link tests share: a clock whose sleeps pass at once on virtual time, a
// recording application launcher, and a fixture that installs every service the link uses.
#include "setup/calibration/CalibrationState.h"
#include "setup/device/ApplicationLauncher.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"
#include "platform/usb/ZQIOServiceMatchingServer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/InterfaceThread.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/BundleTesting.h"
#include "platform/testing/SimulatedUsb.h"
#include "platform/testing/SystemVersionTesting.h"
#include "platform/testing/TestingBackends.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessivane::testing {

using namespace std::chrono_literals;

// Virtual time that moves by every sleep at once: a sleeping thread never blocks. Each
// thread's own sleeping is summed apart, so a test can ask how long one caller waited.
class AutoClock final : public platform::Clock, public platform::Sleeper {
public:
    std::chrono::microseconds now() const override { return std::chrono::microseconds(now_.load()); }
    void sleepFor(std::chrono::microseconds d) override
    {
        if (d.count() <= 0)
            return;
        now_ += d.count();
        std::lock_guard lock(mutex_);
        perThread_[std::this_thread::get_id()] += d.count();
        perThreadLog_[std::this_thread::get_id()].push_back(d);
        log_.push_back(d);
    }
    std::chrono::microseconds sleptByThisThread() const
    {
        std::lock_guard lock(mutex_);
        auto it = perThread_.find(std::this_thread::get_id());
        return std::chrono::microseconds(it == perThread_.end() ? 0 : it->second);
    }
    // The calling thread's sleeps in order (the link's own threads sleep too).
    std::vector<std::chrono::microseconds> sleepsOfThisThread() const
    {
        std::lock_guard lock(mutex_);
        auto it = perThreadLog_.find(std::this_thread::get_id());
        return it == perThreadLog_.end() ? std::vector<std::chrono::microseconds>{} : it->second;
    }
    std::vector<std::chrono::microseconds> sleepsOf(std::thread::id thread) const
    {
        std::lock_guard lock(mutex_);
        auto it = perThreadLog_.find(thread);
        return it == perThreadLog_.end() ? std::vector<std::chrono::microseconds>{} : it->second;
    }
    std::vector<std::chrono::microseconds> sleeps() const
    {
        std::lock_guard lock(mutex_);
        return log_;
    }
    int count(std::chrono::microseconds d) const
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto s : log_)
            n += s == d;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        log_.clear();
        perThread_.clear();
        perThreadLog_.clear();
    }

private:
    std::atomic<std::int64_t> now_{0};
    mutable std::mutex mutex_;
    std::map<std::thread::id, std::int64_t> perThread_;
    std::map<std::thread::id, std::vector<std::chrono::microseconds>> perThreadLog_;
    std::vector<std::chrono::microseconds> log_;
};

class FakeLauncher final : public ApplicationLauncher {
public:
    std::string installedApplicationPath(const std::string& name) const override { return "/opt/test/bin/" + name; }
    bool isInstalled(const std::string&) const override { return installed; }
    int runningInstances(const std::string&) const override { return running; }
    bool launchDetached(const std::string& path) override
    {
        launched.push_back(path);
        return true;
    }
    bool installed = false;
    int running = 0;
    std::vector<std::string> launched;
};

// A device delegate that counts its callbacks.
class CountingDeviceDelegate final : public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    void noiseDetectedCallback(EventGeneratorVQ3&) override { ++noise; }
    void deviceDidAddCallback(EventGeneratorVQ3&) override { ++added; }
    void deviceDidRemoveCallback(EventGeneratorVQ3&) override { ++removed; }
    void Command_outValue(const std::uint8_t* reply) override
    {
        std::lock_guard lock(mutex);
        platform::HidReport r;
        std::copy(reply, reply + 64, r.begin());
        replies.push_back(r);
    }
    std::atomic<int> noise{0};
    std::atomic<int> added{0};
    std::atomic<int> removed{0};
    std::mutex mutex;
    std::vector<platform::HidReport> replies;
};

// Installs the services the link uses and starts every test from a clean link.
class LinkEnvironment : public ::testing::Test {
protected:
    LinkEnvironment()
        : useUsb_(usb), useClock_(clock), useSleeper_(clock), useDefaults_(defaults), useBundle_(bundle),
          useVersion_(version), useExit_(exit), useLog_(log), useLauncher_(launcher)
    {
        usb.setClock([this] { return clock.now().count(); });
        platform::ZQIOServiceMatchingServer::defaultServer().reset();
        link::resetLinkState();
        calib::resetCalibrationState();
    }
    // The shared link's threads call delegates that derived fixtures keep as members: the link
    // is discarded (its threads joined) here, before those members go.
    void TearDown() override { EventGeneratorVQ3::discardSharedInstanceForTests(); }
    ~LinkEnvironment() override
    {
        EventGeneratorVQ3::discardSharedInstanceForTests();
        platform::ZQIOServiceMatchingServer::defaultServer().reset();
        link::resetLinkState();
        calib::resetCalibrationState();
    }

    platform::testing::SimulatedUsb usb;
    AutoClock clock;
    platform::UserDefaults defaults{""};
    platform::testing::TempBundle bundle;
    platform::testing::FixedSystemVersion version{"10.15"};
    platform::testing::RecordingProgramExit exit;
    platform::testing::CapturingLogSink log;
    FakeLauncher launcher;

    // The link's own tests stand for a program without an application object: they send
    // commands from the test's thread, as a worker does. Tests of the application end this.
    void checkTheInterfaceThread() { noApplicationObject_.reset(); }

private:
    std::optional<platform::InterfaceThreadCheckSuspension> noApplicationObject_{std::in_place};
    platform::Services::Override<platform::UsbRegistry> useUsb_;
    platform::Services::Override<platform::Clock> useClock_;
    platform::Services::Override<platform::Sleeper> useSleeper_;
    platform::Services::Override<platform::UserDefaults> useDefaults_;
    platform::Services::Override<platform::Bundle> useBundle_;
    platform::Services::Override<platform::SystemVersion> useVersion_;
    platform::Services::Override<platform::ProgramExit> useExit_;
    platform::Services::Override<platform::LogSink> useLog_;
    platform::Services::Override<ApplicationLauncher> useLauncher_;
};

// A shared pointer to an object the test owns, for the link's delegate setters (the test
// unregisters it, or drops the link, before the object goes).
template <class T>
std::shared_ptr<T> unowned(T& object)
{
    return std::shared_ptr<T>(std::shared_ptr<T>{}, &object);
}

// A report from its first bytes.
inline platform::HidReport report(std::initializer_list<int> bytes)
{
    platform::HidReport r{};
    std::size_t i = 0;
    for (int b : bytes)
        r[i++] = static_cast<std::uint8_t>(b);
    return r;
}

} // namespace tessivane::testing
