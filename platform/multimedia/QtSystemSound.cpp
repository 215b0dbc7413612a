/*
 * Builds a short fading tone once as 16-bit samples and replays it from memory through an audio
 * sink at each click. The factory looks up the default output a single time and picks either the
 * audible sound or the silent one, so a sound already made stays with its device. The format
 * tested there has to stay the same as the one the sound's constructor sets up.
 */
#include "platform/multimedia/QtSystemSound.h"

#include "platform/multimedia/ModuleLog.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <cmath>
#include <numbers>

namespace platform {

namespace {

// A 25 ms tick: a 2 kHz tone with a fast decay, mono 16-bit at 22050 Hz.
QByteArray clickSamples(int sampleRate)
{
    // At 22050 Hz this gives 551 samples (551.25 cut to a whole number), so 1102 bytes.
    const int count = sampleRate * 25 / 1000;
    QByteArray bytes(count * 2, '\0');
    auto* samples = reinterpret_cast<qint16*>(bytes.data());
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // After 25 ms the factor is e^-5.5, about 0.004: the peak of 12000 has sunk to about 49,
        // so the tick ends without a hard step.
        const double envelope = std::exp(-t * 220.0);
        samples[i] = static_cast<qint16>(12000.0 * envelope * std::sin(2.0 * std::numbers::pi * 2000.0 * t));
    }
    return bytes;
}

class AudioSystemSound final : public SystemSound {
public:
    explicit AudioSystemSound(const QAudioDevice& device) : device_(device)
    {
        format_.setSampleRate(22050);
        format_.setChannelCount(1);
        format_.setSampleFormat(QAudioFormat::Int16);
        samples_ = clickSamples(format_.sampleRate());
    }

    std::string_view backendName() const override { return "audio"; }

    void playClick() override
    {
        if (sink_)
            sink_->stop();
        // QBuffer takes new data only while closed, and the sink reads from it, so the sink stops
        // first. Opening again starts at the first sample, so a click during a click restarts the
        // tick.
        buffer_.close();
        buffer_.setData(samples_);
        buffer_.open(QIODevice::ReadOnly);
        if (!sink_)
            sink_ = std::make_unique<QAudioSink>(device_, format_);
        sink_->start(&buffer_);
    }

private:
    QAudioDevice device_;
    QAudioFormat format_;
    QByteArray samples_;
    QBuffer buffer_;
    // Declared after buffer_ and therefore destroyed before it: the sink must not outlive the
    // device it reads from.
    std::unique_ptr<QAudioSink> sink_;
};

} // namespace

std::unique_ptr<SystemSound> makeQtSystemSound()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        multimedia::logInfo("System sound: no audio output; clicks are silent");
        return std::make_unique<SilentSystemSound>();
    }
    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        multimedia::logInfo("System sound: the audio output takes no 16-bit mono sound; clicks are silent");
        return std::make_unique<SilentSystemSound>();
    }
    return std::make_unique<AudioSystemSound>(device);
}

} // namespace platform
