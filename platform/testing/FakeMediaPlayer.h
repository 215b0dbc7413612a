#pragma once
// Test backend of MediaPlayerFactory: players that decode nothing. The test scripts the media
// it knows by path (duration, frame size) and drives frames and the end by hand; the factory
// records every open and every player's calls.
#include "platform/desktop/MediaPlayer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

class FakeMediaPlayerFactory;

class FakeMediaPlayer final : public MediaPlayer {
public:
    explicit FakeMediaPlayer(FakeMediaPlayerFactory& factory) : factory_(&factory) {}
    ~FakeMediaPlayer() override;

    bool openFile(const std::string& path) override;
    bool openData(const QByteArray& data, const std::string& name) override;
    bool isOpen() const override { return open_; }

    MediaTime duration() const override { return duration_; }
    MediaTime currentTime() const override { return current_; }
    void setCurrentTime(MediaTime time) override;

    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }

    float volume() const override { return volume_; }
    void setVolume(float volume) override;
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override;

    QSize naturalSize() const override { return size_; }
    QImage currentFrame() const override { return frame_; }

    // Shows a frame (and sends the frame callback), as playing would.
    void deliverFrame(const QImage& frame);
    // Plays to the end: the time becomes the duration, playing stops, the end is sent.
    void finish();

    // Every call, in order: "play", "pause", "stop", "seek <value>/<scale>", "volume <v>",
    // "muted YES" / "muted NO".
    const std::vector<std::string>& calls() const { return calls_; }
    const QByteArray& data() const { return data_; }

private:
    bool openMedia(const std::string& key);

    FakeMediaPlayerFactory* factory_;
    bool open_ = false;
    bool playing_ = false;
    bool muted_ = false;
    float volume_ = 1.0f;
    MediaTime duration_;
    MediaTime current_;
    QSize size_;
    QImage frame_;
    QByteArray data_;
    std::vector<std::string> calls_;
};

class FakeMediaPlayerFactory final : public MediaPlayerFactory {
public:
    struct Media {
        MediaTime duration{1000, 1000};
        QSize naturalSize; // empty for a sound
        float volume = 1.0f;
    };

    // A file (or, for openData, a name) the players can open.
    void addMedia(const std::string& path, Media media) { media_[path] = media; }

    std::unique_ptr<MediaPlayer> makePlayer() override;

    // The paths and names opened so far, successful or not.
    const std::vector<std::string>& opens() const { return opens_; }
    // The players made so far that still exist (oldest first).
    const std::vector<FakeMediaPlayer*>& players() const { return players_; }
    FakeMediaPlayer* lastPlayer() const { return players_.empty() ? nullptr : players_.back(); }

private:
    friend class FakeMediaPlayer;
    std::map<std::string, Media> media_;
    std::vector<std::string> opens_;
    std::vector<FakeMediaPlayer*> players_;
};

} // namespace platform::testing
