// The multimedia module is loaded at the first sound or media use from the places the programs
// look at, and plays through the factories; without it players open nothing and the click is
// silent, said once in the log.
#include "platform/desktop/MultimediaModule.h"

#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using platform::MediaTime;
using platform::MultimediaModuleLoader;

namespace {

// Each line of the process's memory map ends in the path of the mapped file, so a loaded library
// shows up there. The match is a plain substring search, so a bare file name is enough.
bool mappedInThisProcess(const std::string& file)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(file) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(MultimediaModule, IsLookedForOnlyRelativeToTheExecutable)
{
    // The build lays the module out as installed, so the test binary finds it as a program does.
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    const std::vector<std::string> places = MultimediaModuleLoader::defaultPlaces();
    ASSERT_EQ(places.size(), 2u);
    // The order matters as well as the paths: the executable's own folder comes first, then the
    // lib folder beside it, as in an installed tree.
    EXPECT_EQ(places[0], folder + "/libplatform_multimedia.so");
    EXPECT_EQ(places[1], folder + "/../lib/InteractiveProjection/libplatform_multimedia.so");
}

TEST(MultimediaModule, IsLoadedAtTheFirstUseAndPlays)
{
    // The player factory and the sound share this one loader, so whichever is used first loads the
    // module for both. It is declared before them and so outlives them.
    MultimediaModuleLoader loader(MultimediaModuleLoader::defaultPlaces());
    const auto factory = platform::makeModuleMediaPlayerFactory(loader);
    const auto sound = platform::makeModuleSystemSound(loader);
    EXPECT_EQ(loader.loadedFrom(), "") << "made, not used: nothing is loaded";

    // This is the first use, and it is what triggers the load.
    const auto player = factory->makePlayer();
    const std::string place = loader.loadedFrom();
    ASSERT_FALSE(place.empty());
    // Only the file name is looked up, because the place may contain "/../" while the memory map
    // shows the resolved path.
    EXPECT_TRUE(mappedInThisProcess(std::filesystem::path(place).filename().string())) << place;

    ASSERT_TRUE(player->openFile(testsupport::fixturePath("media/clip.ogv")));
    EXPECT_EQ(player->duration(), (MediaTime{1000, 1000}));
    int frames = 0;
    player->setFrameCallback([&](const QImage&) { ++frames; });
    player->setMuted(true);
    player->play();
    // One frame proves that the loaded module plays; playing to the end is not needed here.
    EXPECT_TRUE(testsupport::waitFor([&] { return frames > 0; }, 10000));
    player->stop();

    const std::string_view backend = sound->backendName();
    // Either name is accepted, so the result does not depend on whether the machine has a sound
    // device.
    EXPECT_TRUE(backend == "audio" || backend == "none") << backend;
    sound->playClick();
    // The sound's use comes after the player's and must leave the recorded place as it was.
    EXPECT_EQ(loader.loadedFrom(), place) << "loaded once";
}

TEST(MultimediaModule, WithoutItPlayersOpenNothingAndTheClickIsSilent)
{
    testsupport::TempDir dir;
    // This file has the right name but is plain text, so it is found and then fails to load. That
    // is a different failure from the missing path, and each case expects its own wording in the
    // log.
    testsupport::writeFile(dir.file("libplatform_multimedia.so"), "not a library");
    struct Case {
        const char* name;
        std::vector<std::string> places;
        const char* said;
    };
    const Case cases[] = {
        {"no module anywhere", {dir.file("missing/libplatform_multimedia.so")}, "exists"},
        {"a file that is no library", {dir.file("libplatform_multimedia.so")}, "libplatform_multimedia.so: "},
    };
    for (const Case& c : cases) {
        platform::testing::CapturingLogSink log;
        // The log is replaced before the loader exists, so its message is captured. Log and loader
        // are both new for each case, which lets the count below start from zero.
        platform::Services::Override<platform::LogSink> useLog(log);
        MultimediaModuleLoader loader(c.places);
        const auto factory = platform::makeModuleMediaPlayerFactory(loader);
        const auto sound = platform::makeModuleSystemSound(loader);

        const auto player = factory->makePlayer();
        // Callers get a player object even without the module, so they need no null check; it is
        // opening that fails.
        ASSERT_NE(player, nullptr) << c.name;
        EXPECT_FALSE(player->openFile(testsupport::fixturePath("media/clip.ogv"))) << c.name;
        EXPECT_FALSE(player->isOpen()) << c.name;
        player->play();
        EXPECT_FALSE(player->isPlaying()) << c.name;
        EXPECT_EQ(sound->backendName(), "none") << c.name;
        sound->playClick();
        // A second player is made on purpose: one more use of the failed loader, which must not
        // log again.
        EXPECT_FALSE(factory->makePlayer()->openData("bytes", "clip.ogv")) << c.name;

        int said = 0;
        // Each comparison adds 0 or 1, so this counts matching log lines, not occurrences within a
        // line.
        for (const auto& line : log.lines())
            said += line.text.find("Qt Multimedia module not loaded") != std::string::npos;
        EXPECT_EQ(said, 1) << c.name << ": one line, however often it is used";
        EXPECT_TRUE(log.contains(c.said)) << c.name;
        // A failed load leaves the place empty, the same as before any use.
        EXPECT_EQ(loader.loadedFrom(), "") << c.name;
    }
}
