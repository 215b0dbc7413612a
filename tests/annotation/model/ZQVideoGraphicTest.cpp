// The video graphic over the scripted media player, its coding, and the audio graphic.
#include "annotation/model/ZQAudioGraphic.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQTextGraphic.h"
#include "annotation/model/ZQVideoGraphic.h"

#include "platform/foundation/Services.h"
#include "platform/testing/FakeAlert.h"
#include "platform/testing/FakeMediaPlayer.h"

#include "tests/annotation/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnendingFiles.h"

#include <QPainter>

#include <QTimer>

#include <gtest/gtest.h>

using namespace quillray;
using coretest::PageFixture;
using platform::MediaTime;
using platform::makeRect;
using platform::testing::FakeMediaPlayer;
using platform::testing::FakeMediaPlayerFactory;

namespace {

// A movie file on disk that the scripted players know: 600 units in a scale of 600, 320 x 240.
struct VideoFixture {
    // The file has to exist and begin with "OggS", because the graphic looks at a file's first
    // bytes before it asks the factory for a player. Everything after that comes from the entry
    // that addMedia registers under the same path, so no real clip is needed.
    VideoFixture()
    {
        testsupport::writeFile(moviePath(), "OggS, not decoded");
        media.addMedia(moviePath(), {MediaTime{600, 600}, QSize(320, 240), 0.5f});
    }
    std::string moviePath() const { return dir.file("clip.ogv"); }
    QUrl movieURL() const { return QUrl::fromLocalFile(QString::fromStdString(moviePath())); }

    // A video graphic on the page with the movie loaded at the given volume.
    std::shared_ptr<ZQVideoGraphic> loaded(float volume = 0.5f, int steps = 4)
    {
        // The false keeps the frame at 100 x 80, so a test can watch normalizeMovieRect() change
        // it later. The volume is set after the load because a graphic without a movie reports 0.
        // A failed load is recorded by EXPECT, and the graphic is returned all the same.
        auto g = ZQGraphic::create<ZQVideoGraphic>(makeRect(10, 10, 100, 80));
        page.root().addSubgraphic(g);
        page.settle();
        EXPECT_TRUE(g->setMovieURLScaleSize(movieURL(), false));
        g->setVolumeLevels(steps);
        g->setCurrentVolume(volume);
        return g;
    }
    // This is the player opened last, whichever graphic it belongs to, so a test that loads a
    // second movie gets the newer one. The pointer is dereferenced unchecked: a movie must have
    // been opened first.
    FakeMediaPlayer& player() const { return *media.lastPlayer(); }

    // Members are destroyed from the last to the first, and this order relies on it. The page goes
    // while both services are still replaced, then each Override goes before the fake it refers
    // to, and the directory with the clip goes last. A fake must stay declared above its Override.
    testsupport::TempDir dir;
    FakeMediaPlayerFactory media;
    platform::Services::Override<platform::MediaPlayerFactory> useMedia{media};
    platform::testing::FakeAlert alert;
    platform::Services::Override<platform::Alert> useAlert{alert};
    PageFixture page;
};

// A failed read is recorded but does not end the test, and the object may then be null. Callers
// cast the result and check the cast, which also catches an object of the wrong type.
std::shared_ptr<ZQArchivable> read(const QByteArray& xml)
{
    const auto result = ZQDocUnarchiver::unarchiveObjectWithData(xml);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.object;
}

// An archived video graphic whose movie value is the given element text (none: no "zqi_URL").
QByteArray videoArchive(const std::optional<std::string>& url, const std::string& path)
{
    // Both strings go in unescaped, so a path with & or < would break the XML. The path key is
    // written in any case and the URL on request, which lets a test give two different paths and
    // see which one the graphic keeps.
    std::string children = "<ZQVideoPathKey class_id=\"string\">" + path + "</ZQVideoPathKey>";
    if (url)
        children += "<zqi_URL class_id=\"string\">" + *url + "</zqi_URL>";
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zqi_graphic_doc platform=\"Mac OS X\" "
        "archiver_version=\"1.0\">\n<zqi_graphic class_id=\"video_graphic\" zqi_frame=\"{{0, 0}, "
        "{50, 40}}\" opacity=\"1\">"
        + children + "</zqi_graphic>\n</zqi_graphic_doc>\n");
}

// Draws the graphic once, as the page shows it.
void show(ZQGraphic& g)
{
    // The picture is thrown away. What counts is the call to draw(), since a graphic that was read
    // or copied opens its movie when it is first drawn.
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    g.draw(painter, g.bounds());
}

} // namespace

TEST(ZQVideoGraphic, VolumeSeekStopMuteAndOpacity)
{
    struct Case {
        const char* name;
        float volume;
        int steps;
        bool up;
        float expected;
    };
    // With 4 steps one step is a quarter of the range: 0.5 goes to 0.75, 0.9 would reach 1.15 and
    // is held at 1, and 0.1 would fall to -0.15 and is held at 0. With 0 steps there is no
    // fraction to add, so up goes straight to 1 and down straight to 0.
    const Case cases[] = {
        {"4 steps up from 0.9 stop at 1", 0.9f, 4, true, 1.0f},
        {"4 steps down from 0.1 stop at 0", 0.1f, 4, false, 0.0f},
        {"one step up", 0.5f, 4, true, 0.75f},
        {"0 steps up go to 1", 0.3f, 0, true, 1.0f},
        {"0 steps down go to 0", 0.3f, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFixture f;
        auto g = f.loaded(c.volume, c.steps);
        c.up ? g->volumeUp() : g->volumeDown();
        EXPECT_FLOAT_EQ(g->currentVolume(), c.expected);
        // The level is checked at both ends, since the graphic has to pass its new volume on to
        // the player.
        EXPECT_FLOAT_EQ(f.player().volume(), c.expected);
    }

    VideoFixture f;
    auto g = f.loaded();
    EXPECT_FLOAT_EQ(g->currentVolume(), 0.5f);
    // The argument is a fraction of the movie's length: 0.5 of 600 units seeks to unit 300, in the
    // movie's own scale.
    g->currentTimeChangeTo(0.5f);
    EXPECT_EQ(f.player().currentTime(), (MediaTime{300, 600}));
    // This gives stop() a progress other than 0 to reset; without it the next check could pass
    // even if stop() left the value alone.
    g->setPlayProgressPercentage(0.5f);
    g->stop();
    EXPECT_EQ(g->playProgressPercentage(), 0.0f);
    EXPECT_EQ(f.player().currentTime(), (MediaTime{0, 600}));
    EXPECT_FALSE(f.player().isPlaying());

    g->mute();
    EXPECT_TRUE(g->isMute());
    EXPECT_TRUE(f.player().isMuted());
    g->unMute();
    EXPECT_FALSE(f.player().isMuted());
    // mute() and unMute() reach the player, while setIsMute() changes just the graphic's flag. The
    // unchanged number of recorded calls shows that nothing else was sent either.
    const auto callsBefore = f.player().calls().size();
    g->setIsMute(true);
    EXPECT_TRUE(g->isMute());
    EXPECT_FALSE(f.player().isMuted());
    EXPECT_EQ(f.player().calls().size(), callsBefore);

    // A video graphic stays at full opacity: 0.25 is ignored, 1 is read back, and no layer is
    // asked for.
    g->setOpacity(0.25f);
    EXPECT_EQ(g->opacity(), 1.0f);
    EXPECT_FALSE(g->wantsLayer());
}

// The timer exists just while the movie plays. play() makes it, and pause(), the end of the movie
// and willBeDeleted() remove it altogether, so the checks look for a null progressTimer() and not
// for an inactive one.
TEST(ZQVideoGraphic, ProgressTimerLivesWhilePlaying)
{
    VideoFixture f;
    auto g = f.loaded();
    EXPECT_FALSE(g->progressTimer());
    g->play();
    ASSERT_TRUE(g->progressTimer());
    EXPECT_TRUE(g->progressTimer()->isActive());
    // The interval is in milliseconds, so 16 gives roughly 60 updates a second.
    EXPECT_EQ(g->progressTimer()->interval(), 16);
    EXPECT_TRUE(f.player().isPlaying());

    f.player().setCurrentTime(MediaTime{150, 600});
    // Called by hand, without waiting for the timer: 150 of 600 units give 0.25.
    g->progressFunction();
    EXPECT_FLOAT_EQ(g->playProgressPercentage(), 0.25f);
    // The timer itself drives the progress.
    f.player().setCurrentTime(MediaTime{300, 600});
    // Comparing floats with == works here because 300 / 600 is exactly 0.5 in binary. The 2000 ms
    // are a ceiling for a slow machine; a 16 ms timer needs far less.
    EXPECT_TRUE(testsupport::waitFor([&] { return g->playProgressPercentage() == 0.5f; }, 2000));

    g->pause();
    EXPECT_FALSE(g->progressTimer());
    EXPECT_FALSE(f.player().isPlaying());
    g->play();
    // The checks follow with no wait in between. The end itself must remove the timer and put the
    // progress at 1, because the last tick may have come some way before the end.
    f.player().finish(); // the end of the movie
    EXPECT_FALSE(g->progressTimer());
    EXPECT_FLOAT_EQ(g->playProgressPercentage(), 1.0f);

    // Playing again gives willBeDeleted() a live timer and a running player to end.
    g->play();
    g->willBeDeleted();
    EXPECT_FALSE(g->progressTimer());
    EXPECT_FALSE(f.player().isPlaying());
    // The rewind has to be the last thing the player is told, so the movie is left at its start.
    EXPECT_EQ(f.player().calls().back(), "seek 0/600");
}

TEST(ZQVideoGraphic, FramesBecomeThePictureAndTheBoxSizesTheFrame)
{
    VideoFixture f;
    auto g = f.loaded();
    // Updates are switched off beforehand so that the later check can tell restoring from
    // switching on: a frame handler that ended with a plain enable would leave the page enabled.
    f.page.page->disableUpdate();
    QImage frame(320, 240, QImage::Format_RGB32);
    frame.fill(QColor(200, 40, 10));
    f.player().deliverFrame(frame);
    EXPECT_EQ(g->image().pixelColor(160, 120), QColor(200, 40, 10));
    EXPECT_FALSE(f.page.page->isUpdateEnabled()); // restored after the frame

    g->normalizeMovieRect();
    // The box adds 42 to the movie's width and 61 to its height: 320 + 42 = 362 and 240 + 61 =
    // 301. The origin stays at 10, 10.
    EXPECT_EQ(g->frame(), makeRect(10, 10, 362, 301));
    // Loading with scaling fits the frame at once.
    auto scaled = ZQGraphic::create<ZQVideoGraphic>(makeRect(0, 0, 10, 10));
    ASSERT_TRUE(scaled->setMovieURLScaleSize(f.movieURL(), true));
    EXPECT_EQ(scaled->frame().size, (platform::Size{362, 301}));
}

TEST(ZQVideoGraphic, PlayWithoutAMovieShowsTheAlertAndNothingElse)
{
    VideoFixture f;
    auto g = ZQGraphic::create<ZQVideoGraphic>(makeRect(0, 0, 50, 40));
    // This file is never written, so the load is refused before a player is asked for, and opens()
    // is still empty after play(). The graphic remembers the name even so, since the alert shows
    // it.
    g->setMovieURLScaleSize(QUrl::fromLocalFile(QString::fromStdString(f.dir.file("gone.mov"))), false);
    EXPECT_FALSE(g->movie());
    const platform::Rect before = g->frame();
    g->play();
    ASSERT_EQ(f.alert.shown().size(), 1u);
    const platform::AlertRequest& shown = f.alert.shown()[0];
    EXPECT_EQ(shown.messageText, "Play Video");
    // The message carries the file's name without its directory.
    EXPECT_EQ(shown.informativeText, "File no longer exist:gone.mov");
    EXPECT_EQ(shown.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown.style, platform::AlertStyle::Critical);
    EXPECT_FALSE(g->progressTimer());
    EXPECT_EQ(g->frame(), before);
    EXPECT_TRUE(f.media.opens().empty());
    // Without a movie the other operations do nothing.
    g->volumeUp();
    g->mute();
    g->stop();
    // With no player to carry them out, volumeUp() and mute() must not change what the graphic
    // itself reports.
    EXPECT_EQ(g->currentVolume(), 0.0f);
    EXPECT_FALSE(g->isMute());
}

TEST(ZQVideoGraphic, CodingAndCopying)
{
    VideoFixture f;
    // 5 differs from the 0 that an archive without a step count reads as, so the value must have
    // travelled through the XML.
    auto g = f.loaded(0.5f, 5);
    const QByteArray xml = ZQDocArchiver::archivedDataWithRootObject(*g);
    EXPECT_NE(xml.indexOf("class_id=\"video_graphic\""), -1);
    EXPECT_NE(xml.indexOf("<zqi_video_volume_level class_id=\"number\">5</zqi_video_volume_level>"), -1);
    // Counted after g opened its own movie, so the later counts show what reading and drawing add.
    const auto opensBefore = f.media.opens().size();
    auto back = std::dynamic_pointer_cast<ZQVideoGraphic>(read(xml));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->filePath(), f.moviePath());
    EXPECT_EQ(back->volumeLevels(), 5);
    EXPECT_FALSE(back->isMute());
    // Read, it opens nothing until it is shown.
    EXPECT_FALSE(back->movie());
    EXPECT_EQ(f.media.opens().size(), opensBefore);
    // The graphic is archived before and after its first drawing, and the bytes must match:
    // looking at a document must not change what is saved.
    const QByteArray unshown = ZQDocArchiver::archivedDataWithRootObject(*back);
    show(*back);
    EXPECT_EQ(ZQDocArchiver::archivedDataWithRootObject(*back), unshown);
    ASSERT_TRUE(back->movie());
    EXPECT_EQ(back->movieURL(), f.movieURL());
    EXPECT_EQ(f.media.opens().size(), opensBefore + 1);
    EXPECT_EQ(f.media.opens().back(), f.moviePath());

    // The copy loads the same movie with the same steps when shown; the path stays behind.
    auto copy = std::dynamic_pointer_cast<ZQVideoGraphic>(back->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->volumeLevels(), 5);
    // The copy knows its movie by URL and not by path, which is why movieURL() is compared below.
    EXPECT_TRUE(copy->filePath().empty());
    EXPECT_FALSE(copy->movie());
    show(*copy);
    EXPECT_EQ(copy->movieURL(), f.movieURL());
    ASSERT_TRUE(copy->movie());
    // Copy and original each need a player of their own, or playing one would move the other.
    EXPECT_NE(copy->movie(), back->movie());
    // Played before it was ever drawn, a copy loads its movie and plays.
    auto played = std::dynamic_pointer_cast<ZQVideoGraphic>(back->copyWithZone());
    // play() has to do the loading that draw() does elsewhere, because this copy is never shown.
    played->play();
    ASSERT_TRUE(played->movie());
    // player() now means the one just opened for this copy.
    EXPECT_TRUE(f.player().isPlaying());
    played->stop();
}

TEST(ZQVideoGraphic, OnlyARegularMovieFileIsOpened)
{
    VideoFixture f;
    // These paths do not behave like plain files: opening a fifo that has no writer can block the
    // reader. The graphic has to turn them down by their kind before it reads their first bytes,
    // otherwise the test could hang instead of failing.
    testsupport::UnendingFiles files;
    const std::string text = f.dir.file("passwd");
    testsupport::writeFile(text, "root:x:0:0:root:/root:/bin/bash\n");
    const std::string mp4 = f.dir.file("clip.mp4");
    // The length 12 is given because the bytes begin with NUL, where a string made from the bare
    // literal would end. The literal is split after \x18 because a hex escape takes all the hex
    // digits that follow, and the f of ftyp is one.
    testsupport::writeFile(mp4, std::string("\0\0\0\x18" "ftypmp42", 12));
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {f.moviePath(), true}, {mp4, true}, {text, false},
        {files.fifo(), false}, {files.zeroLink(), false}, {files.folder(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Even the paths to be refused are registered with the fake, so a refusal has to come from
        // the graphic's own check and not from a player that does not know the file.
        f.media.addMedia(c.path, {MediaTime{600, 600}, QSize(320, 240), 0.5f});
        const auto opensBefore = f.media.opens().size();
        auto g = std::dynamic_pointer_cast<ZQVideoGraphic>(read(videoArchive(c.path, "old.mov")));
        ASSERT_TRUE(g);
        EXPECT_EQ(f.media.opens().size(), opensBefore); // nothing at reading
        show(*g);
        EXPECT_EQ(bool(g->movie()), c.opens);
        EXPECT_EQ(f.media.opens().size(), opensBefore + (c.opens ? 1 : 0));
        // Loading directly follows the same rule as reading an archive, but decides at once and
        // gives the answer as its return value.
        auto direct = ZQGraphic::create<ZQVideoGraphic>(makeRect(0, 0, 50, 40));
        EXPECT_EQ(direct->setMovieURLScaleSize(QUrl::fromLocalFile(QString::fromStdString(c.path)), false), c.opens);
    }
}

TEST(ZQVideoGraphic, MovieContainersAreToldByTheirFirstBytes)
{
    // A transport stream is a row of 188-byte packets that each start with 0x47. The string needs
    // 189 bytes to hold the second of these marks at index 188. Cut to 188 bytes it keeps one
    // mark, which is not enough, as a text may begin with that letter too.
    std::string ts(189, '\0');
    ts[0] = ts[188] = '\x47';
    // Headers with a NUL inside are built with their length, or they would end at the first NUL.
    // AVI and WAVE both start with RIFF and a size, so bytes 8 to 11 have to decide between them.
    const struct {
        const char* name;
        std::string header;
        bool movie;
    } cases[] = {
        {"MP4", std::string("\0\0\0\x20" "ftypisom", 12), true},
        {"QuickTime", std::string("\0\0\0\x08" "wide", 8), true},
        {"AVI", std::string("RIFF\x10\0\0\0AVI LIST", 16), true},
        {"WAVE is no movie", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), false},
        {"Matroska", "\x1A\x45\xDF\xA3\x9F", true},
        {"Ogg", std::string("OggS\0\x02", 6), true},
        {"MPEG program stream", std::string("\0\0\x01\xBA\x44", 5), true},
        {"MPEG transport stream", ts, true},
        {"one sync byte", ts.substr(0, 188), false},
        {"text", "root:x:0:0", false},
        {"PNG", "\x89PNG\r\n\x1A\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZQLooksLikeMovie(QByteArrayView(c.header.data(), qsizetype(c.header.size()))), c.movie) << c.name;
}

TEST(ZQVideoGraphic, ReadingLoadsOnlyLocalFilesThatExist)
{
    VideoFixture f;
    struct Case {
        const char* name;
        std::optional<std::string> url;
        std::string expectedPath;
        bool loads;
    };
    const std::string missing = f.dir.file("missing.ogv");
    // A zqi_URL wins over the path key, which names old.mov in all the cases. A file URL is
    // reduced to its path, while a web address and a missing file keep their text and open
    // nothing. "C:" looks like a URL scheme, so the drive-letter path must come back unchanged.
    const Case cases[] = {
        {"no zqi_URL keeps the path key", std::nullopt, "C:\\clips\\old.mov", false},
        {"a path", f.moviePath(), f.moviePath(), true},
        {"a file URL, its path", "file://" + f.moviePath(), f.moviePath(), true},
        {"an http URL", "http://example.com/clip.ogv", "http://example.com/clip.ogv", false},
        {"a missing file", missing, missing, false},
        {"a drive-letter path is a path", "C:\\clips\\new.mov", "C:\\clips\\new.mov", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opensBefore = f.media.opens().size();
        auto g = std::dynamic_pointer_cast<ZQVideoGraphic>(read(videoArchive(c.url, "C:\\clips\\old.mov")));
        ASSERT_TRUE(g);
        EXPECT_EQ(g->filePath(), c.expectedPath);
        EXPECT_FALSE(g->movie());
        show(*g);
        EXPECT_EQ(bool(g->movie()), c.loads);
        EXPECT_EQ(f.media.opens().size(), opensBefore + (c.loads ? 1 : 0));
        // The archive names neither a step count nor a mute state, so these are the values for
        // missing keys.
        EXPECT_EQ(g->volumeLevels(), 0);
        EXPECT_FALSE(g->isMute());
        // Written and read again, it keeps its path and what it loads, and writes the same.
        const QByteArray written = ZQDocArchiver::archivedDataWithRootObject(*g);
        auto again = std::dynamic_pointer_cast<ZQVideoGraphic>(read(written));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->filePath(), c.expectedPath);
        show(*again);
        EXPECT_EQ(bool(again->movie()), c.loads);
        // The second archive equals the first byte for byte, also where the movie could not be
        // opened, so repeated saving does not wear a path away.
        EXPECT_EQ(ZQDocArchiver::archivedDataWithRootObject(*again), written);
    }
}

TEST(ZQAudioGraphic, ShowsTheFileTypesIconAndReadsBackAsText)
{
    PageFixture page;
    auto g = ZQGraphic::create<ZQAudioGraphic>(makeRect(5, 5, 100, 100));
    page.root().addSubgraphic(g);
    page.settle();
    // The test writes no file here, so the icon has to come from the name alone.
    const QUrl file = QUrl::fromLocalFile("/sounds/memo.wav");
    g->setAudioFile(file);
    EXPECT_EQ(g->audioFile(), file);
    EXPECT_FALSE(g->image().isNull());
    // The frame shrinks from 100 x 100 to the icon's 32 x 32.
    EXPECT_EQ(g->frame().size, (platform::Size{32, 32}));
    page.endEvent();
    EXPECT_EQ(page.undo->undoActionName(), "Changes Audio");

    // The archived form reads back as a text graphic and not as an image graphic, although the
    // graphic on the page shows an image.
    const auto back = read(ZQDocArchiver::archivedDataWithRootObject(*g));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZQTextGraphic>(back));
    EXPECT_FALSE(std::dynamic_pointer_cast<ZQImageGraphic>(back));
}

// What an archive says against a video graphic's own rules: it keeps full opacity, and a
// negative step count reads as none, so that volume up still goes up.
TEST(ZQVideoGraphic, ReadingKeepsFullOpacityAndVolumeDirections)
{
    VideoFixture f;
    QByteArray xml = videoArchive(f.moviePath(), f.moviePath());
    // The values are edited into the text because setOpacity() would ignore 0.4.
    // QByteArray::replace changes all matches, so this relies on each searched string occurring
    // once; "</zqi_graphic_doc>" does not match the closing tag below.
    xml.replace("opacity=\"1\"", "opacity=\"0.4\"");
    xml.replace("</zqi_graphic>", "<zqi_video_volume_level class_id=\"number\">-4</zqi_video_volume_level></zqi_graphic>");
    auto g = std::dynamic_pointer_cast<ZQVideoGraphic>(read(xml));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->opacity(), 1.0f);
    // Taken as it stands, -4 would make a step of -0.25 and send volumeUp() downwards. Read as 0,
    // up goes from 0.5 to 1 and down from 1 to 0.
    EXPECT_EQ(g->volumeLevels(), 0);
    show(*g); // the movie opens when the graphic is first shown
    ASSERT_TRUE(g->movie());
    g->setCurrentVolume(0.5f);
    g->volumeUp();
    EXPECT_EQ(g->currentVolume(), 1.0f);
    g->volumeDown();
    EXPECT_EQ(g->currentVolume(), 0.0f);
}
