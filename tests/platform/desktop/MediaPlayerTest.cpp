// The Qt Multimedia media player with the committed clips (tools/generate_media_fixtures.sh):
// a second of one-coloured video and a short tone, played offscreen and without a sound device.
#include "platform/multimedia/QtMediaPlayer.h"

#include "tests/support/TestSupport.h"

#include <QColor>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using platform::MediaTime;
using platform::QtMediaPlayer;

namespace {

// Compares channel by channel, since lossy video does not give back exact colours. With the
// default tolerance a red of 0x20 (32) accepts 24 to 40. Alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// A fixture that cannot be opened comes back as empty bytes, which the player refuses, so the
// caller's assertion on openData fails.
QByteArray fixture(const std::string& name)
{
    QFile file(QString::fromStdString(testsupport::fixturePath("media/" + name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(QtMediaPlayer, PlaysTheClipsFramesToItsEnd)
{
    QtMediaPlayer player;
    ASSERT_TRUE(player.openFile(testsupport::fixturePath("media/clip.ogv")));
    // A MediaTime is a count and the units per second: 1000 at 1000 is one second.
    EXPECT_EQ(player.duration(), (MediaTime{1000, 1000}));
    EXPECT_EQ(player.currentTime(), (MediaTime{0, 1000}));

    int frames = 0;
    QColor centre;
    int ends = 0;
    // Each frame overwrites the sampled colour, so the later check sees the middle of the last
    // frame delivered.
    player.setFrameCallback([&](const QImage& frame) {
        ++frames;
        centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    });
    player.setEndCallback([&] { ++ends; });
    player.setVolume(0.25f);
    player.setMuted(true);
    // Read after muting: mute is kept apart from the volume and does not set it to zero.
    EXPECT_FLOAT_EQ(player.volume(), 0.25f);
    EXPECT_TRUE(player.isMuted());

    player.play();
    EXPECT_TRUE(player.isPlaying());
    // Up to ten seconds are allowed for a clip of one second, so a slow machine does not fail the
    // test; the wait stops as soon as the end is reported.
    ASSERT_TRUE(testsupport::waitFor([&] { return ends > 0; }, 10000));
    EXPECT_EQ(ends, 1);
    EXPECT_GE(frames, 12); // 24 frames in the clip; a loaded machine may drop some
    EXPECT_TRUE(near(centre, QColor(0x20, 0x80, 0xC0))) << centre.name().toStdString();
    EXPECT_EQ(player.naturalSize(), QSize(64, 48));
    EXPECT_EQ(player.currentFrame().size(), QSize(64, 48));
    // Reaching the end leaves the position at the end; it does not rewind by itself.
    EXPECT_EQ(player.currentTime(), player.duration());
    EXPECT_FALSE(player.isPlaying());

    // The position is given in another scale: 250 units at 500 a second is half a second, which
    // the player reports as 500 at 1000.
    player.setCurrentTime(MediaTime{250, 500});
    EXPECT_EQ(player.currentTime(), (MediaTime{500, 1000}));
    player.gotoBeginning();
    EXPECT_EQ(player.currentTime(), (MediaTime{0, 1000}));
}

TEST(QtMediaPlayer, PlaysASoundFromItsBytes)
{
    QtMediaPlayer player;
    ASSERT_TRUE(player.openData(fixture("tone.wav"), "tone.wav"));
    EXPECT_EQ(player.duration(), (MediaTime{200, 1000}));
    // A sound alone has no picture, so its natural size stays empty.
    EXPECT_TRUE(player.naturalSize().isEmpty());
    bool ended = false;
    player.setEndCallback([&] { ended = true; });
    player.play();
    EXPECT_TRUE(testsupport::waitFor([&] { return ended; }, 10000));
    EXPECT_FALSE(player.isPlaying());
}

TEST(QtMediaPlayer, RefusesWhatItCannotPlay)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("notes.ogv"), "just some text, no movie at all");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a missing file", dir.file("missing.ogv")},
        {"a folder", dir.path()},
        {"a text file", dir.file("notes.ogv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new player for each case, so no earlier attempt influences the next.
        QtMediaPlayer player;
        EXPECT_FALSE(player.openFile(c.path));
        EXPECT_FALSE(player.isOpen());
        // Playing after a failed open must be harmless, and the duration remains zero at the usual
        // scale of 1000.
        player.play(); // nothing to play
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(player.duration(), (MediaTime{0, 1000}));
    }
    QtMediaPlayer empty;
    // Empty bytes are refused even under a name with a playable extension.
    EXPECT_FALSE(empty.openData(QByteArray(), "tone.wav"));
    QtMediaPlayer opened;
    ASSERT_TRUE(opened.openFile(testsupport::fixturePath("media/clip.ogv")));
    EXPECT_FALSE(opened.openFile(testsupport::fixturePath("media/clip.ogv"))); // one source a player
}
