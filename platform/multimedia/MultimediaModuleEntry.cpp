// The multimedia module's one exported function and its factory.
#include "platform/desktop/MultimediaModule.h"

#include "platform/multimedia/ModuleLog.h"
#include "platform/multimedia/QtMediaPlayer.h"
#include "platform/multimedia/QtSystemSound.h"

#include <atomic>
#include <cstdio>
#include <string_view>

namespace platform {

namespace multimedia {

namespace {
// Atomic, so a thread can log while another sets the function.
std::atomic<MultimediaModule::LogFunction> logFunction{nullptr};
}

void setLogFunction(MultimediaModule::LogFunction log) { logFunction = log; }

void logInfo(const std::string& line)
{
    // The pointer is read once into a local, so the one tested is the one called even if it is
    // replaced meanwhile.
    if (const MultimediaModule::LogFunction log = logFunction)
        log(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace multimedia

namespace {

class QtMultimediaModule final : public MultimediaModule {
public:
    std::unique_ptr<MediaPlayer> makePlayer() override { return std::make_unique<QtMediaPlayer>(); }
    std::unique_ptr<SystemSound> makeSystemSound() override { return makeQtSystemSound(); }
};

} // namespace

} // namespace platform

// The exported function's name must be spelled out in its definition; this stops the build if it
// and entryName drift apart.
static_assert(std::string_view(platform::MultimediaModule::entryName) == "platform_multimedia_module");

extern "C" __attribute__((visibility("default"))) platform::MultimediaModule*
platform_multimedia_module(int version, platform::MultimediaModule::LogFunction log)
{
    // A caller built for another interface version gets null, and its log function is not stored.
    if (version != platform::MultimediaModule::interfaceVersion)
        return nullptr;
    platform::multimedia::setLogFunction(log);
    // Made on the first accepted call and shared by later ones; the module keeps ownership, so the
    // caller must not delete it.
    static platform::QtMultimediaModule module;
    return &module;
}
