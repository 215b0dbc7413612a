#pragma once
// The Qt Multimedia media player: a QMediaPlayer with a QVideoSink and the default audio
// output. Every frame the sink delivers is converted to a picture once and handed to the
// frame callback. Part of the multimedia module (platform/desktop/MultimediaModule.h).
#include "platform/desktop/MediaPlayer.h"

#include <QBuffer>
#include <QMediaPlayer>

#include <memory>

class QAudioOutput;
class QVideoFrame;
class QVideoSink;

namespace platform {

class QtMediaPlayer final : public MediaPlayer {
public:
    // The longest wait for a source to load.
    static constexpr int loadTimeoutMs = 5000;

    QtMediaPlayer();
    ~QtMediaPlayer() override;

    bool openFile(const std::string& path) override;
    bool openData(const QByteArray& data, const std::string& name) override;
    bool isOpen() const override { return open_; }

    MediaTime duration() const override;
    MediaTime currentTime() const override;
    void setCurrentTime(MediaTime time) override;

    void play() override;
    void pause() override;
    void stop() override;
    bool isPlaying() const override;

    float volume() const override;
    void setVolume(float volume) override;
    bool isMuted() const override;
    void setMuted(bool muted) override;

    QSize naturalSize() const override { return frame_.size(); }
    QImage currentFrame() const override { return frame_; }

    // The sink the player draws into (benchmarks hand it frames of their own).
    QVideoSink* videoSink() const { return sink_.get(); }

private:
    bool waitUntilLoaded();
    void frameArrived(const QVideoFrame& frame);
    void statusChanged(QMediaPlayer::MediaStatus status);

    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QAudioOutput> output_;
    QBuffer data_;
    QImage frame_;
    bool open_ = false;
    bool atEnd_ = false;
};

} // namespace platform
