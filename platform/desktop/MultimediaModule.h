#pragma once
// The Qt Multimedia side of the desktop layer (the media player and the system sound) is a
// module of its own, loaded on the first sound or media use: a program that plays nothing
// never maps Qt Multimedia and the many libraries it brings (sound servers, codecs, network).
//
// The module exports one plain function (entryName, of type Entry) that hands back its
// factory. It links no code of the platform layer: its log lines come back through the
// function it is given. It stays loaded for the rest of the process.
#include "platform/desktop/MediaPlayer.h"
#include "platform/desktop/SystemSound.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class MultimediaModule {
public:
    // Raised whenever what crosses between the programs and the module changes.
    static constexpr int interfaceVersion = 1;
    static constexpr const char* entryName = "platform_multimedia_module";
    // Receives each log line of the module (an information line).
    using LogFunction = void (*)(const char* line);
    // Null when the module does not speak the version.
    using Entry = MultimediaModule* (*)(int version, LogFunction log);

    virtual ~MultimediaModule() = default;
    // A Qt Multimedia player with nothing open. Main thread.
    virtual std::unique_ptr<MediaPlayer> makePlayer() = 0;
    // The default audio output's click, or the silent one when there is no output. Main thread.
    virtual std::unique_ptr<SystemSound> makeSystemSound() = 0;
};

// Loads the module once, from the first of its places that holds one that loads.
class MultimediaModuleLoader {
public:
    explicit MultimediaModuleLoader(std::vector<std::string> places);

    // Where the programs' module is looked for: beside the executable, then in the lib folder
    // of the installed layout beside its bin folder (../lib/<project>/); nowhere else.
    static std::vector<std::string> defaultPlaces();
    // The loader of the default places, used by the default factories.
    static MultimediaModuleLoader& shared();

    // The module, loaded at the first call; null when none of the places holds one that
    // loads, which is said once in the log.
    MultimediaModule* module();
    // The place the module was loaded from (empty before, or when none loaded).
    std::string loadedFrom() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> places_;
    bool tried_ = false;
    MultimediaModule* module_ = nullptr;
    std::string loadedFrom_;
};

// Factories over a loader that load the module only when the first player is made or the
// first click is played. Without the module a player opens nothing and the click is silent,
// as with no sound device.
std::unique_ptr<MediaPlayerFactory> makeModuleMediaPlayerFactory(MultimediaModuleLoader& loader);
std::unique_ptr<SystemSound> makeModuleSystemSound(MultimediaModuleLoader& loader);

} // namespace platform
