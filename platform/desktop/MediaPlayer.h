#pragma once
// A player of one local media file (a movie, or a sound): opening, its duration and position
// as a value in a time scale, play, pause, stop, seeking, volume and mute, and the current
// video frame as a picture. Main thread only; the callbacks arrive on the main thread.
//
// Players are made by the MediaPlayerFactory service:
//     auto player = platform::Services::get<platform::MediaPlayerFactory>().makePlayer();
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// A time as value / scale seconds.
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t scale = 1000;
    friend bool operator==(const MediaTime&, const MediaTime&) = default;
};

class MediaPlayer {
public:
    using FrameCallback = std::function<void(const QImage& frame)>;
    using EndCallback = std::function<void()>;

    virtual ~MediaPlayer() = default;

    // Opens the local file at path and waits until it is loaded; false when there is no such
    // file or it holds no media the backend can play. A player opens one source.
    virtual bool openFile(const std::string& path) = 0;
    // The same over bytes held by the player (the file is read beforehand, not by reference);
    // name is the original file name, a hint of the format.
    virtual bool openData(const QByteArray& data, const std::string& name) = 0;
    virtual bool isOpen() const = 0;

    virtual MediaTime duration() const = 0;
    // At the end of the media the current time is the duration.
    virtual MediaTime currentTime() const = 0;
    // Seeks; a time outside [0, duration] is clamped.
    virtual void setCurrentTime(MediaTime time) = 0;
    void gotoBeginning() { setCurrentTime(MediaTime{0, currentTime().scale}); }

    virtual void play() = 0;
    // Stops playing and keeps the position.
    virtual void pause() = 0;
    // Stops playing and goes to the beginning.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    // 0 to 1.
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;

    // The size of the video frames (empty before the first frame, and for a sound).
    virtual QSize naturalSize() const = 0;
    // The last video frame shown, or a null picture.
    virtual QImage currentFrame() const = 0;

    // Sent for every new video frame.
    void setFrameCallback(FrameCallback callback) { frameCallback_ = std::move(callback); }
    // Sent once when playing reaches the end of the media.
    void setEndCallback(EndCallback callback) { endCallback_ = std::move(callback); }

protected:
    // Each callback runs from a copy, so that it may drop the player; the caller then
    // returns at once.
    void sendFrame(const QImage& frame) const
    {
        if (FrameCallback callback = frameCallback_)
            callback(frame);
    }
    void sendEnd() const
    {
        if (EndCallback callback = endCallback_)
            callback();
    }

private:
    FrameCallback frameCallback_;
    EndCallback endCallback_;
};

class MediaPlayerFactory {
public:
    virtual ~MediaPlayerFactory() = default;
    // A new player with nothing open.
    virtual std::unique_ptr<MediaPlayer> makePlayer() = 0;

    // Qt Multimedia (QMediaPlayer with a video sink and the default audio output), from the
    // multimedia module, loaded when the first player is made (MultimediaModule.h).
    static std::unique_ptr<MediaPlayerFactory> makeDefault();
};

} // namespace platform
