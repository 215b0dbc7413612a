/*
 * Checks what a graphic carries besides its shape: corner icons for an audio note and a link, the
 * player for the note, the thumbnail and the owner's rule for erasers. Player tests replace a
 * service for the length of the test, either the player factory itself or the media player beneath
 * the default factory. Audio files are written to a temporary directory, because a player is made
 * just for a file that exists. The icon follows the player's state, and changing the note ends
 * that player.
 */
#include "annotation/model/ZQAudioPlayer.h"
#include "annotation/model/ZQGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include "platform/testing/FakeMediaPlayer.h"

#include <gtest/gtest.h>

using namespace quillray;
using modeltest::expectRectNear;
using platform::makeRect;

namespace {

// Makes no sound; the public flag is the whole state, so a test can follow what the graphic asked
// for.
class FakePlayer : public ZQAudioPlayer {
public:
    // The assignment is also the result, so playing always succeeds.
    bool play() override { return playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() const override { return playing; }
    bool playing = false;
};

// Keeps each requested path. An empty list proves that the graphic turned a file down itself,
// without asking the factory.
class FakePlayerFactory : public ZQAudioPlayerFactory {
public:
    std::unique_ptr<ZQAudioPlayer> playerWithContentsOfFile(const std::string& path) override
    {
        paths.push_back(path);
        return std::make_unique<FakePlayer>();
    }
    std::vector<std::string> paths;
};

} // namespace

TEST(ZQGraphicAttachments, CornerIconsAreTheProgramsSixteenPixelImages)
{
    modeltest::TestPage t;
    for (const char* name : {"Object-Audio-Play.png", "Object-Audio-Playing.png", "Object-URL-Link.png"})
        EXPECT_EQ(ZQGraphic::cornerIconImage(name).size(), QSize(16, 16)) << name;

    auto g = t.add<ZQGraphic>(makeRect(0, 0, 100, 50));
    g->setAudioFile(QUrl::fromLocalFile("/notes/memo.wav"));
    g->setURL(QUrl("https://example.org/"));
    // The icons sit on the bottom edge, at y = 50 - 16 = 34. The link icon stands to the right of
    // the audio icon at x = 16 and moves to x = 0 once the note is gone.
    expectRectNear(g->audioCornerIconRect(), makeRect(0, 34, 16, 16));
    expectRectNear(g->URLCornerIconRect(), makeRect(16, 34, 16, 16));
    g->setAudioFile(QUrl());
    expectRectNear(g->URLCornerIconRect(), makeRect(0, 34, 16, 16));

    // The bottom-left hook answers by the click flags alone.
    g->setURL(QUrl());
    // Finishes the steps of the note and link changes, so that canUndo() below speaks for the
    // click flag alone.
    t.settle();
    g->setOpenURLByClickIcon(false);
    t.endEvent();
    EXPECT_FALSE(t.undo->canUndo());
    // Neither a note nor a link is left, yet the play icon is returned, because the flag for
    // playing by click is still on. Turning that off as well leaves a null image.
    EXPECT_EQ(g->bottomLeftCornerIcon(), ZQGraphic::cornerIconImage("Object-Audio-Play.png"));
    expectRectNear(g->bottomLeftCornerIconRect(), makeRect(0, 34, 16, 16));
    expectRectNear(g->topRightCornerIconRect(), makeRect(84, 0, 16, 16));
    g->setPlayAudioByClickIcon(false);
    EXPECT_TRUE(g->bottomLeftCornerIcon().isNull());
    EXPECT_TRUE(g->bottomRightCornerIcon().isNull());
}

TEST(ZQGraphicAttachments, PlayerIsMadeOnDemandForAnExistingFile)
{
    modeltest::TestPage t;
    testsupport::TempDir dir;
    // The length is given because the text contains zero bytes; without it the string would end at
    // the first one. The count is 4 + 4 + 4 = 12.
    testsupport::writeFile(dir.file("memo.wav"), std::string("RIFF\x04\0\0\0WAVE", 12));
    FakePlayerFactory factory;
    platform::Services::Override<ZQAudioPlayerFactory> useFactory(factory);

    auto g = t.add<ZQGraphic>(makeRect(0, 0, 100, 50));
    EXPECT_FALSE(g->player()); // no audio note
    g->setAudioFile(QUrl::fromLocalFile(QString::fromStdString(dir.file("missing.wav"))));
    EXPECT_FALSE(g->player());
    EXPECT_TRUE(factory.paths.empty());

    // A note on another machine has no player, even when its path names a local file.
    g->setAudioFile(QUrl("http://example.org" + QString::fromStdString(dir.file("memo.wav"))));
    EXPECT_FALSE(g->player());
    EXPECT_TRUE(factory.paths.empty());

    g->setAudioFile(QUrl::fromLocalFile(QString::fromStdString(dir.file("memo.wav"))));
    // The test keeps its own hold on the player, so it can still ask whether it is playing after
    // the graphic has dropped it.
    const auto player = g->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(g->player(), player); // made once
    EXPECT_EQ(player->delegate(), g.get());
    EXPECT_EQ(g->audioCornerIcon(), ZQGraphic::cornerIconImage("Object-Audio-Play.png"));
    player->play();
    EXPECT_EQ(g->audioCornerIcon(), ZQGraphic::cornerIconImage("Object-Audio-Playing.png"));
    g->stopPlayAudio();
    EXPECT_FALSE(player->isPlaying());
    // Stopping does not discard the player; the same object stays with the graphic.
    EXPECT_EQ(g->audioPlayer(), player);

    // A new note stops and drops the player.
    player->play();
    // The added "x" makes a different path, one with no file behind it, so no new player can take
    // the old one's place.
    g->setAudioFile(QUrl::fromLocalFile(QString::fromStdString(dir.file("memo.wav")) + "x"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(g->audioPlayer());
}

TEST(ZQGraphicAttachments, DefaultPlayersPlayTheFilesBytesOnTheMediaPlayer)
{
    testsupport::TempDir dir;
    const std::string bytes("RIFF\x04\0\0\0WAVE", 12);
    testsupport::writeFile(dir.file("memo.wav"), bytes);
    platform::testing::FakeMediaPlayerFactory media;
    // The fake knows media by file name. That is why other.wav, with the same bytes, gets no
    // player further down.
    media.addMedia("memo.wav", {platform::MediaTime{200, 1000}, QSize(), 1.0f});
    platform::Services::Override<platform::MediaPlayerFactory> useMedia(media);
    auto factory = ZQAudioPlayerFactory::makeDefault();
    platform::Services::Override<ZQAudioPlayerFactory> useFactory(*factory);

    // Records each reported end of playing. stop() must report nothing, while reaching the end
    // reports true once.
    struct Listener : ZQAudioPlayerDelegate {
        std::vector<bool> finished;
        void soundDidFinishPlaying(ZQAudioPlayer*, bool done) override { finished.push_back(done); }
    } listener;
    auto player = factory->playerWithContentsOfFile(dir.file("memo.wav"));
    ASSERT_TRUE(player);
    platform::testing::FakeMediaPlayer& played = *media.lastPlayer();
    // The bytes were read when the player was made, not the file by reference.
    EXPECT_EQ(played.data().toStdString(), bytes);
    player->setDelegate(&listener);
    EXPECT_TRUE(player->play());
    EXPECT_TRUE(player->isPlaying());
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(listener.finished.empty());
    player->play();
    played.finish();
    EXPECT_EQ(listener.finished, std::vector<bool>{true});
    EXPECT_FALSE(player->isPlaying());
    // A file the media player cannot play, or none, gives no player.
    testsupport::writeFile(dir.file("other.wav"), bytes);
    EXPECT_FALSE(factory->playerWithContentsOfFile(dir.file("other.wav")));
    EXPECT_FALSE(factory->playerWithContentsOfFile(dir.file("none.wav")));
}

TEST(ZQGraphicAttachments, ThumbnailIsFittedIntoTwoThousandPixels)
{
    // The longer side is limited to 2048: 4096 x 1024 is scaled by 0.5 to 2048 x 512, while 2048 x
    // 1000 just fits and keeps its size.
    const struct {
        float w, h;
        QSize expected;
    } cases[] = {
        {100, 40, QSize(100, 40)},
        {4096, 1024, QSize(2048, 512)},
        {2048, 1000, QSize(2048, 1000)},
        {0, 40, QSize(0, 0)}, // no image
        {100, 0, QSize(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        auto g = ZQGraphic::create(makeRect(5, 5, c.w, c.h));
        // Without a stroke the drawn area is the bounds alone, so the expected sizes need no
        // allowance for line width.
        g->setStrokeWidth(0);
        g->setDrawsBackground(true);
        g->setBackgroundColor(platform::Color::blue());
        const QImage image = g->graphicThumbnail();
        EXPECT_EQ(image.size(), c.expected);
        if (!image.isNull()) {
            // A pixel from the middle shows that the background was really painted; red must be 0,
            // which rules out white.
            const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
            EXPECT_EQ(qBlue(middle), 255);
            EXPECT_EQ(qRed(middle), 0);
        }
    }
}

TEST(ZQGraphicAttachments, OwnerDecidesWhichEraserMayErase)
{
    auto g = ZQGraphic::create(makeRect(0, 0, 10, 10));
    // Eraser 0 may erase whatever the owner is. Eraser 3 needs owner 3, so it is refused for 5 and
    // also for owner 0.
    for (int owner : {0, 3, 5}) {
        g->setOwnerID(owner);
        EXPECT_TRUE(g->canBeEraseBy(0)) << owner;
        EXPECT_EQ(g->canBeEraseBy(3), owner == 3) << owner;
    }
}
