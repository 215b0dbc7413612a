#pragma once
// The setup program's services for an end-to-end run with a simulated kit: the USB registry,
// the event poster and the sound swapped for test backends, and the user defaults in a file of
// the test's own, for as long as the kit lives. SetupRun adds what every driver starts with:
// the program's name on the xcb platform, the device on the simulated bus, and on request a
// simulated camera, a data folder of the run's own and a copy of the resources that starts as
// a chosen edition.
#include "setup/app/ControllerState.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/TessivaneMain.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/desktop/SystemSound.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"
#include "platform/testing/FakeSystemSound.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/SimulatedCaptureDevices.h"
#include "platform/testing/SimulatedUsb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace e2e {

struct SimulatedKit {
    explicit SimulatedKit(const std::string& defaultsFile)
        : defaults(defaultsFile), useUsb(usb), usePoster(poster), useSound(sound), useDefaults(defaults)
    {
    }

    platform::testing::SimulatedUsb usb;
    platform::testing::RecordingEventPoster poster;
    platform::testing::FakeSystemSound sound;
    platform::UserDefaults defaults;

private:
    platform::Services::Override<platform::UsbRegistry> useUsb;
    platform::Services::Override<platform::EventPoster> usePoster;
    platform::Services::Override<platform::SystemSound> useSound;
    platform::Services::Override<platform::UserDefaults> useDefaults;
};

// Copies the shipped resources and makes the copy's "VQ.plist" start as the edition.
inline bool prepareResources(const QString& into, int edition)
{
    const QString from = QString::fromStdString(platform::Bundle::defaultResourcePath("Tessivane"));
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = into + "/" + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    QFile vq(into + "/icon/Tessivane/VQ.plist");
    if (!vq.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(vq.readAll());
    vq.close();
    const QRegularExpression key(QStringLiteral("(<key>ControlNumberType</key>\\s*<integer>)\\d+(</integer>)"));
    if (!key.match(text).hasMatch())
        return false;
    text.replace(key, QStringLiteral("\\1%1\\2").arg(edition));
    return vq.open(QIODevice::WriteOnly | QIODevice::Truncate) && vq.write(text.toUtf8()) > 0;
}

struct SetupRunOptions {
    std::uint16_t productId = 1280;   // the build's first edition
    int edition = 0;                  // above 0: the resources' copy starts as this edition
    bool camera = false;              // a simulated camera registry in place of the system's
    bool ownDataFolder = false;       // $XDG_DATA_HOME in a folder of the run's own
};

namespace detail {

// What must be in place before the kit's services: the platform, the folders and the names.
struct RunStart {
    explicit RunStart(const SetupRunOptions& options)
    {
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The program writes its tables there, never into the user's own folder.
        if (options.ownDataFolder)
            qputenv("XDG_DATA_HOME", data.path().toUtf8());
        platform::Bundle::setProgramName("Tessivane");
        platform::UserDefaults::setDomainName("Tessivane");
        if (options.edition > 0) {
            resourcesCopied = prepareResources(resources.path(), options.edition);
            if (!resourcesCopied)
                std::fprintf(stderr, "FAIL: cannot copy the resources\n");
            qputenv("TESSIVANE_RESOURCES", resources.path().toUtf8());
        }
    }

    QTemporaryDir home, data, resources;
    bool resourcesCopied = true;
};

} // namespace detail

// The setup program as shipped, with the simulated kit (and camera) in place for as long as
// the run lives. A driver makes one first thing in main, returns 2 unless ready(), and ends
// with run().
struct SetupRun : private detail::RunStart, SimulatedKit {
    explicit SetupRun(const SetupRunOptions& options = {})
        : RunStart(options), SimulatedKit(home.filePath("Tessivane.plist").toStdString()), device(usb, options.productId)
    {
        if (options.camera)
            useCameras.emplace(cameras);
    }

    bool ready() const { return resourcesCopied; }

    // Runs the program, started() called once it is up; 2 without the X display the driver's
    // XTest input needs.
    int run(int argc, char** argv, const std::function<void()>& started, bool displayOpen = true)
    {
        if (!displayOpen) {
            std::fprintf(stderr, "FAIL: no X display\n");
            return 2;
        }
        const int status = tessivane::runTessivane(argc, argv, started);
        std::printf("the program ended with status %d\n", status);
        return status;
    }

    using RunStart::data;
    platform::testing::SimulatedCaptureDevices cameras;
    tessivane::testing::SimulatedVQ3Device device;

private:
    std::optional<platform::Services::Override<platform::CaptureDevices>> useCameras;
};

// Whether the device is ready: the interface is up and the device's profile loaded.
inline bool deviceReady()
{
    return tessivane::ui::uiReady.load() == 1 && tessivane::ui::profileLoaded.load() == 1;
}

// The program's controller once the device is ready; null before.
inline std::shared_ptr<tessivane::QuillrayVQ3Controller> readyController()
{
    if (!deviceReady())
        return nullptr;
    return std::dynamic_pointer_cast<tessivane::QuillrayVQ3Controller>(
        tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3().deviceDelegate());
}

// Every command the device receives, as its first three bytes, for a driver to look back on
// from a mark.
class CommandTrace {
public:
    explicit CommandTrace(tessivane::testing::SimulatedVQ3Device& device)
    {
        device.setOnCommand([this](const platform::HidReport& r) {
            std::lock_guard lock(mutex_);
            commands_.push_back({r[0], r[1], r[2]});
        });
    }

    void mark()
    {
        std::lock_guard lock(mutex_);
        mark_ = commands_.size();
    }

    // Whether the commands since the mark hold `expected` in that order, other commands (reads)
    // allowed between them; a -1 byte matches any.
    bool sentInOrderSinceMark(const std::vector<std::vector<int>>& expected) const
    {
        std::lock_guard lock(mutex_);
        std::size_t next = 0;
        for (std::size_t i = mark_; i < commands_.size() && next < expected.size(); ++i) {
            const auto& c = commands_[i];
            const auto& e = expected[next];
            if (c[0] == e[0] && c[1] == e[1] && (e[2] < 0 || c[2] == e[2]))
                ++next;
        }
        return next == expected.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<int>> commands_;
    std::size_t mark_ = 0;
};

// What restoring the defaults sends: the quantizer, the white balance, the mask and the save.
inline const std::vector<std::vector<int>> kRestoreDefaultsCommands{
    {0x04, 0x01, 0x10}, {0x03, 0x31, -1}, {0x04, 0x01, 0x04}, {0xFE, 0x01, 0x30}};

// The edition a driver's "--edition N" asks for, taken out of the arguments; -1 without one.
inline int takeEditionArgument(int& argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--edition") == 0) {
            const int edition = std::atoi(argv[i + 1]);
            for (int k = i; k + 2 <= argc; ++k)
                argv[k] = argv[k + 2];
            argc -= 2;
            return edition;
        }
    return -1;
}

} // namespace e2e
