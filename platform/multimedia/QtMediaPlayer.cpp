/*
 * Plays a file or a block of memory through QMediaPlayer, passing decoded frames and the end of
 * playback on to its owner. Both open methods start a load and wait in a local event loop until it
 * settles, so they answer with a final result. open_ guards the transport and time methods, and
 * atEnd_ records that the media ran out until play, stop or a seek clears it. Sound goes to the
 * audio output, which holds volume and mute even while nothing is open.
 */
#include "platform/multimedia/QtMediaPlayer.h"

#include "platform/multimedia/ModuleLog.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

namespace platform {

QtMediaPlayer::QtMediaPlayer()
    : player_(std::make_unique<QMediaPlayer>()),
      sink_(std::make_unique<QVideoSink>()),
      output_(std::make_unique<QAudioOutput>())
{
    player_->setAudioOutput(output_.get());
    player_->setVideoOutput(sink_.get());
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                     [this](const QVideoFrame& frame) { frameArrived(frame); });
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                     [this](QMediaPlayer::MediaStatus status) { statusChanged(status); });
}

QtMediaPlayer::~QtMediaPlayer()
{
    // The player goes first: it draws into the sink, plays to the output and reads the data.
    QObject::disconnect(sink_.get(), nullptr, sink_.get(), nullptr);
    // Both objects' handlers are cut off before stop(), so its status changes cannot call back
    // into a player being destroyed.
    QObject::disconnect(player_.get(), nullptr, player_.get(), nullptr);
    player_->stop();
    player_.reset();
    sink_.reset();
    output_.reset();
}

bool QtMediaPlayer::openFile(const std::string& path)
{
    // A player opens one source successfully; after a failed attempt it may be tried again.
    if (open_)
        return false;
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile())
        return false;
    player_->setSource(QUrl::fromLocalFile(file));
    return waitUntilLoaded();
}

bool QtMediaPlayer::openData(const QByteArray& data, const std::string& name)
{
    if (open_ || data.isEmpty())
        return false;
    // The player reads from data_ during playback, so the bytes are kept in a member, not in a
    // local of this call.
    data_.setData(data);
    data_.open(QIODevice::ReadOnly);
    player_->setSourceDevice(&data_, QUrl(QString::fromStdString(name)));
    return waitUntilLoaded();
}

bool QtMediaPlayer::waitUntilLoaded()
{
    // Loading has settled once the status leaves LoadingMedia or an error is set; either may
    // already be so before the loop starts, and then no signal would come to end it.
    const auto settled = [this] {
        const auto status = player_->mediaStatus();
        return status != QMediaPlayer::LoadingMedia || player_->error() != QMediaPlayer::NoError;
    };
    if (!settled()) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, &loop, [&] {
            if (settled())
                loop.quit();
        });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        // On a timeout the status is still LoadingMedia, so the check below treats the load as
        // failed.
        timeout.start(loadTimeoutMs);
        // Only the loading is waited for: the user's input waits until the file is open.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const auto status = player_->mediaStatus();
    open_ = player_->error() == QMediaPlayer::NoError
        && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
            || status == QMediaPlayer::BufferingMedia);
    if (!open_) {
        // The message is built before the source is reset, as the reset would lose the name it
        // prints.
        multimedia::logInfo("Media player: cannot play " + player_->source().toString().toStdString() + ": "
                  + player_->errorString().toStdString());
        // The player lets go of the source before the data it may be reading is closed and
        // cleared.
        player_->setSource(QUrl());
        data_.close();
        data_.setData(QByteArray());
    }
    return open_;
}

MediaTime QtMediaPlayer::duration() const
{
    // Times are in milliseconds, hence the scale of 1000; a negative duration is given as 0.
    return MediaTime{open_ ? std::max<qint64>(0, player_->duration()) : 0, 1000};
}

MediaTime QtMediaPlayer::currentTime() const
{
    if (!open_)
        return MediaTime{};
    // At the end the full duration is reported, whatever position the player gives.
    if (atEnd_)
        return duration();
    return MediaTime{std::max<qint64>(0, player_->position()), 1000};
}

void QtMediaPlayer::setCurrentTime(MediaTime time)
{
    if (!open_ || time.scale <= 0)
        return;
    // Multiplying before dividing keeps fractions of a second: value 2500 at scale 600 gives
    // 2500000 / 600 = 4166 ms, the remainder dropped. The result is then held between 0 and the
    // duration.
    const qint64 ms = time.value * 1000 / time.scale;
    atEnd_ = false;
    player_->setPosition(std::clamp<qint64>(ms, 0, std::max<qint64>(0, player_->duration())));
}

void QtMediaPlayer::play()
{
    if (!open_)
        return;
    atEnd_ = false;
    player_->play();
}

void QtMediaPlayer::pause()
{
    if (open_)
        player_->pause();
}

void QtMediaPlayer::stop()
{
    if (!open_)
        return;
    atEnd_ = false;
    player_->stop();
}

bool QtMediaPlayer::isPlaying() const
{
    return open_ && !atEnd_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

float QtMediaPlayer::volume() const { return output_->volume(); }

void QtMediaPlayer::setVolume(float volume) { output_->setVolume(std::clamp(volume, 0.0f, 1.0f)); }

bool QtMediaPlayer::isMuted() const { return output_->isMuted(); }

void QtMediaPlayer::setMuted(bool muted) { output_->setMuted(muted); }

void QtMediaPlayer::frameArrived(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    // The image is kept in frame_ as well as sent, and an invalid frame leaves the previous one
    // there.
    frame_ = frame.toImage();
    sendFrame(frame_);
}

void QtMediaPlayer::statusChanged(QMediaPlayer::MediaStatus status)
{
    if (status != QMediaPlayer::EndOfMedia || !open_)
        return;
    // Set before sendEnd(), so a handler that asks at once sees isPlaying() false and the full
    // duration as the current time.
    atEnd_ = true;
    sendEnd();
}

} // namespace platform
