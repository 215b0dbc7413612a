#include "annotation/model/ZQAudioPlayer.h"

#include <QByteArray>
#include <QFile>

namespace quillray {

namespace {

// Keeps the sound's bytes and never plays.
class NullAudioPlayer final : public ZQAudioPlayer {
public:
    explicit NullAudioPlayer(QByteArray data) : data_(std::move(data)) {}

    bool play() override { return false; }
    void stop() override {}
    bool isPlaying() const override { return false; }

private:
    QByteArray data_;
};

class NullAudioPlayerFactory final : public ZQAudioPlayerFactory {
public:
    std::unique_ptr<ZQAudioPlayer> playerWithContentsOfFile(const std::string& path) override
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return std::make_unique<NullAudioPlayer>(file.readAll());
    }
};

} // namespace

std::unique_ptr<ZQAudioPlayerFactory> ZQAudioPlayerFactory::makeDefault()
{
    return std::make_unique<NullAudioPlayerFactory>();
}

} // namespace quillray
