/*
 * Searches a list of paths for the Qt Multimedia library, loads it on first demand and hands out
 * the players and click sound it builds. Control starts at the factory functions at the end, whose
 * objects keep a reference to a loader and do nothing else until used. Their first real use calls
 * module(), which runs the search and remembers its outcome, good or bad. When that outcome is
 * null, or the module makes nothing, an inert player or a silent sound is used instead, so callers
 * get an object either way.
 */
#include "platform/desktop/MultimediaModule.h"

#include "platform/foundation/ExecutablePlaces.h"
#include "platform/foundation/Log.h"

#include <QLibrary>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// Passed to the module as its log function; a null line is logged as an empty one.
void logFromModule(const char* line) { log::info(line ? line : ""); }

} // namespace

MultimediaModuleLoader::MultimediaModuleLoader(std::vector<std::string> places)
    : places_(std::move(places))
{
}

std::vector<std::string> MultimediaModuleLoader::defaultPlaces()
{
    return placesBesideTheExecutable(PLATFORM_MULTIMEDIA_FILE_NAME, PLATFORM_MULTIMEDIA_INSTALLED_PATH);
}

MultimediaModuleLoader& MultimediaModuleLoader::shared()
{
    // Built on the first call, so the places are not worked out before something asks for the
    // loader. Both default factories refer to this one object and so share a single search.
    static MultimediaModuleLoader loader(defaultPlaces());
    return loader;
}

MultimediaModule* MultimediaModuleLoader::module()
{
    // Held through the whole search, so a second thread waits for the result instead of reading a
    // null module_ while the load is still running.
    std::lock_guard lock(mutex_);
    if (tried_)
        return module_;
    // Set before the search, so a failure is final too: later calls return null without looking at
    // the disk or logging again, even if the file has appeared since.
    tried_ = true;
    std::string failures;
    for (const std::string& place : places_) {
        if (!std::filesystem::is_regular_file(place))
            continue;
        // Never unloaded: Qt Multimedia keeps threads and global state for the process.
        QLibrary library(QString::fromStdString(place));
        std::string problem;
        if (!library.load()) {
            problem = library.errorString().toStdString();
        } else if (auto entry = reinterpret_cast<MultimediaModule::Entry>(
                       library.resolve(MultimediaModule::entryName))) {
            // A null answer moves the search on, so a mismatched copy in an earlier place does not
            // hide a matching one in a later place.
            module_ = entry(MultimediaModule::interfaceVersion, &logFromModule);
            if (module_) {
                loadedFrom_ = place;
                return module_;
            }
            problem = "it speaks another interface version";
        } else {
            problem = std::string("it has no ") + MultimediaModule::entryName;
        }
        // Only a file that exists adds an entry. If the first place is missing and the second
        // fails to load, the warning names just the second; two failures are joined with "; ".
        failures += (failures.empty() ? "" : "; ") + place + ": " + problem;
    }
    // Still empty means that no place held a regular file, so the paths tried are listed instead
    // of reasons.
    if (failures.empty()) {
        failures = "none of";
        for (const std::string& place : places_)
            failures += " " + place;
        failures += " exists";
    }
    log::warning("Qt Multimedia module not loaded (" + failures
                 + "): sound and media stay off, as with no sound device");
    return nullptr;
}

std::string MultimediaModuleLoader::loadedFrom() const
{
    std::lock_guard lock(mutex_);
    return loadedFrom_;
}

namespace {

// A player without Qt Multimedia: it opens nothing.
class UnavailableMediaPlayer final : public MediaPlayer {
public:
    bool openFile(const std::string&) override { return false; }
    bool openData(const QByteArray&, const std::string&) override { return false; }
    bool isOpen() const override { return false; }
    MediaTime duration() const override { return MediaTime{}; }
    MediaTime currentTime() const override { return MediaTime{}; }
    void setCurrentTime(MediaTime) override {}
    void play() override {}
    void pause() override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
    float volume() const override { return volume_; }
    // Volume and mute are remembered although nothing plays, so a caller reads back what it set,
    // within 0 to 1: 1.7 becomes 1.
    void setVolume(float volume) override { volume_ = std::clamp(volume, 0.0f, 1.0f); }
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    QSize naturalSize() const override { return QSize(); }
    QImage currentFrame() const override { return QImage(); }

private:
    float volume_ = 1;
    bool muted_ = false;
};

class ModuleMediaPlayerFactory final : public MediaPlayerFactory {
public:
    explicit ModuleMediaPlayerFactory(MultimediaModuleLoader& loader)
        : loader_(loader)
    {
    }
    std::unique_ptr<MediaPlayer> makePlayer() override
    {
        MultimediaModule* module = loader_.module();
        std::unique_ptr<MediaPlayer> player = module ? module->makePlayer() : nullptr;
        if (!player)
            player = std::make_unique<UnavailableMediaPlayer>();
        return player;
    }

private:
    // Not owned: the loader must outlive the factory.
    MultimediaModuleLoader& loader_;
};

// The click made from the module at its first use.
class ModuleSystemSound final : public SystemSound {
public:
    explicit ModuleSystemSound(MultimediaModuleLoader& loader)
        : loader_(loader)
    {
    }
    std::string_view backendName() const override { return sound().backendName(); }
    void playClick() override { sound().playClick(); }

private:
    SystemSound& sound() const
    {
        // Asking for the backend name also gets here, so it loads the module just as a click does;
        // sound_ is mutable because that query is const. The choice is kept, and a silent sound is
        // not replaced later.
        if (!sound_) {
            MultimediaModule* module = loader_.module();
            sound_ = module ? module->makeSystemSound() : nullptr;
            if (!sound_)
                sound_ = std::make_unique<SilentSystemSound>();
        }
        return *sound_;
    }

    MultimediaModuleLoader& loader_;
    mutable std::unique_ptr<SystemSound> sound_;
};

} // namespace

std::unique_ptr<MediaPlayerFactory> makeModuleMediaPlayerFactory(MultimediaModuleLoader& loader)
{
    return std::make_unique<ModuleMediaPlayerFactory>(loader);
}

std::unique_ptr<SystemSound> makeModuleSystemSound(MultimediaModuleLoader& loader)
{
    return std::make_unique<ModuleSystemSound>(loader);
}

std::unique_ptr<MediaPlayerFactory> MediaPlayerFactory::makeDefault()
{
    return makeModuleMediaPlayerFactory(MultimediaModuleLoader::shared());
}

std::unique_ptr<SystemSound> SystemSound::makeDefault()
{
    return makeModuleSystemSound(MultimediaModuleLoader::shared());
}

} // namespace platform
