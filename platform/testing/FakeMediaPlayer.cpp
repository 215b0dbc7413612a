/*
 * Players look up their media in the factory, copy its duration, size and volume on opening, and
 * from then on change only their own state and call log. Each player holds a plain pointer to the
 * factory and takes itself off the factory's list when destroyed, so the factory must outlive its
 * players.
 */
#include "platform/testing/FakeMediaPlayer.h"

#include "platform/foundation/NumberText.h"

#include <algorithm>

namespace platform::testing {

FakeMediaPlayer::~FakeMediaPlayer()
{
    auto& players = factory_->players_;
    players.erase(std::remove(players.begin(), players.end(), this), players.end());
}

bool FakeMediaPlayer::openMedia(const std::string& key)
{
    factory_->opens_.push_back(key);
    const auto it = factory_->media_.find(key);
    // A player opens once: a second open fails and keeps the first media.
    if (open_ || it == factory_->media_.end())
        return false;
    open_ = true;
    duration_ = it->second.duration;
    current_ = MediaTime{0, duration_.scale};
    size_ = it->second.naturalSize;
    volume_ = it->second.volume;
    return true;
}

bool FakeMediaPlayer::openFile(const std::string& path) { return openMedia(path); }

bool FakeMediaPlayer::openData(const QByteArray& data, const std::string& name)
{
    if (!openMedia(name))
        return false;
    data_ = data;
    return true;
}

void FakeMediaPlayer::setCurrentTime(MediaTime time)
{
    calls_.push_back("seek " + std::to_string(time.value) + "/" + std::to_string(time.scale));
    if (open_)
        current_ = time;
}

void FakeMediaPlayer::play()
{
    calls_.push_back("play");
    // With nothing open the call is recorded, but the player does not start.
    playing_ = open_;
}

void FakeMediaPlayer::pause()
{
    calls_.push_back("pause");
    playing_ = false;
}

void FakeMediaPlayer::stop()
{
    calls_.push_back("stop");
    playing_ = false;
    current_ = MediaTime{0, current_.scale};
}

void FakeMediaPlayer::setVolume(float volume)
{
    // The log keeps the volume as asked, the field the clamped one: 1.5 is stored as 1.0.
    calls_.push_back("volume " + numbers::shortest(volume));
    volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void FakeMediaPlayer::setMuted(bool muted)
{
    calls_.push_back(muted ? "muted YES" : "muted NO");
    muted_ = muted;
}

void FakeMediaPlayer::deliverFrame(const QImage& frame)
{
    frame_ = frame;
    size_ = frame.size();
    sendFrame(frame_);
}

void FakeMediaPlayer::finish()
{
    // The state is settled before the end is sent, so a handler sees a stopped player.
    current_ = duration_;
    playing_ = false;
    sendEnd();
}

std::unique_ptr<MediaPlayer> FakeMediaPlayerFactory::makePlayer()
{
    auto player = std::make_unique<FakeMediaPlayer>(*this);
    // Borrowed: the caller owns the player.
    players_.push_back(player.get());
    return player;
}

} // namespace platform::testing
