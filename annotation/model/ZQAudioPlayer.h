#pragma once
// The player of a graphic's audio note. Nothing in the program starts a player; the default
// factory's players play the sound's data on the platform's media player. Tests install a
// factory of their own, or a media player factory, through platform::Services.
#include <QByteArrayView>

#include <cstddef>

#include <memory>
#include <string>

namespace quillray {

class ZQAudioPlayer;

class ZQAudioPlayerDelegate {
public:
    virtual ~ZQAudioPlayerDelegate() = default;
    // Sent when a sound stops by itself (finished YES) or is interrupted.
    virtual void soundDidFinishPlaying(ZQAudioPlayer* sound, bool finished) = 0;
};

class ZQAudioPlayer {
public:
    virtual ~ZQAudioPlayer() = default;

    // Answers whether playing started.
    virtual bool play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    void setDelegate(ZQAudioPlayerDelegate* delegate) { delegate_ = delegate; }
    ZQAudioPlayerDelegate* delegate() const { return delegate_; }

private:
    ZQAudioPlayerDelegate* delegate_ = nullptr;
};

// The largest sound file a note plays: the player holds the whole file in memory.
inline constexpr std::size_t maximumSoundFileSize = 64u * 1024u * 1024u;

// Why the file at path cannot be a note's sound, told from its kind, its size and its first
// bytes alone (nothing else is read): it is no regular file, larger than maximumSoundFileSize
// or no sound (ZQLooksLikeSound). Empty when it can.
std::string ZQSoundFileProblem(const std::string& path);

class ZQAudioPlayerFactory {
public:
    virtual ~ZQAudioPlayerFactory() = default;

    // A player over the data of the file at path (read now, not by reference); none when
    // ZQSoundFileProblem finds one (logged) or the file cannot be read.
    virtual std::unique_ptr<ZQAudioPlayer> playerWithContentsOfFile(const std::string& path) = 0;

    // Players over the platform's media player.
    static std::unique_ptr<ZQAudioPlayerFactory> makeDefault();
};

// Whether the first bytes of a file are those of a sound: RIFF/WAVE, FORM/AIFF or AIFC, an
// ID3 tag, an MPEG audio frame (MP3, ADTS AAC), OggS, fLaC, or an MP4 "ftyp" box. The first
// 12 bytes are enough.
bool ZQLooksLikeSound(QByteArrayView header);

} // namespace quillray
