// The video graphic and the audio note on the real media player, with the committed clips
// (tools/generate_media_fixtures.sh), offscreen and without a sound device.
#include "annotation/model/ZQVideoGraphic.h"

#include "tests/annotation/model/ModelTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quillray;
using coretest::PageFixture;
using platform::makeRect;

namespace {

QUrl fixtureURL(const std::string& name)
{
    return QUrl::fromLocalFile(QString::fromStdString(testsupport::fixturePath("media/" + name)));
}

// A graphic that keeps its player's callbacks.
class ListeningGraphic : public ZQGraphic {
public:
    std::vector<bool> finished;
    void soundDidFinishPlaying(ZQAudioPlayer* sound, bool done) override
    {
        finished.push_back(done);
        ZQGraphic::soundDidFinishPlaying(sound, done);
    }
};

} // namespace

TEST(ZQVideoGraphicPlayback, TheClipsFramesReachThePictureToTheEnd)
{
    PageFixture page;
    auto g = ZQGraphic::create<ZQVideoGraphic>(makeRect(0, 0, 100, 80));
    page.root().addSubgraphic(g);
    page.settle();
    ASSERT_TRUE(g->setMovieURLScaleSize(fixtureURL("clip.ogv"), true));
    g->play();
    ASSERT_TRUE(g->progressTimer());
    ASSERT_TRUE(testsupport::waitFor([&] { return !g->progressTimer(); }, 10000)); // the end
    EXPECT_FLOAT_EQ(g->playProgressPercentage(), 1.0f);
    const QImage picture = g->image();
    ASSERT_EQ(picture.size(), QSize(64, 48));
    const QColor centre = picture.pixelColor(32, 24);
    EXPECT_LE(std::abs(centre.red() - 0x20) + std::abs(centre.green() - 0x80) + std::abs(centre.blue() - 0xC0), 24)
        << centre.name().toStdString();
    // The frame was fitted to the movie once its size was known.
    EXPECT_EQ(g->frame().size, (platform::Size{64 + 42, 48 + 61}));
}

TEST(ZQVideoGraphicPlayback, TheAudioNotePlaysToItsEnd)
{
    PageFixture page;
    auto g = ZQGraphic::create<ListeningGraphic>(makeRect(0, 0, 100, 80));
    g->setAudioFile(fixtureURL("tone.wav"));
    const auto player = g->player();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(testsupport::waitFor([&] { return !g->finished.empty(); }, 10000));
    EXPECT_EQ(g->finished, std::vector<bool>{true});
    EXPECT_FALSE(player->isPlaying());
}
