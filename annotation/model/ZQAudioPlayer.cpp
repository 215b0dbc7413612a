#include "annotation/model/ZQAudioPlayer.h"

#include "platform/desktop/MediaPlayer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Services.h"

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string_view>

namespace quillray {

namespace {

// Plays the sound's bytes (read when the player was made) on the platform's media player.
class MediaAudioPlayer final : public ZQAudioPlayer {
public:
    explicit MediaAudioPlayer(std::unique_ptr<platform::MediaPlayer> media) : media_(std::move(media))
    {
        media_->setEndCallback([this] {
            if (ZQAudioPlayerDelegate* listener = delegate())
                listener->soundDidFinishPlaying(this, true);
        });
    }
    ~MediaAudioPlayer() override { media_->setEndCallback(nullptr); }

    bool play() override
    {
        media_->play();
        return media_->isPlaying();
    }
    void stop() override { media_->stop(); }
    bool isPlaying() const override { return media_->isPlaying(); }

private:
    std::unique_ptr<platform::MediaPlayer> media_;
};

class MediaAudioPlayerFactory final : public ZQAudioPlayerFactory {
public:
    std::unique_ptr<ZQAudioPlayer> playerWithContentsOfFile(const std::string& path) override
    {
        if (const std::string problem = ZQSoundFileProblem(path); !problem.empty()) {
            platform::log::warning("Sound not loaded: " + problem);
            return nullptr;
        }
        // Only a regular file of at most the bound is read, and the kind is taken from the
        // opened file: one swapped for a bigger or endless one meanwhile is refused as well.
        const platform::RegularFileRead file = platform::readRegularFile(path, maximumSoundFileSize);
        if (!file.ok() || !ZQLooksLikeSound(QByteArrayView(file.bytes).first(std::min<qsizetype>(12, qsizetype(file.bytes.size()))))) {
            platform::log::warning("Sound not loaded: " + (file.ok() ? path + ": no sound" : file.error));
            return nullptr;
        }
        const QByteArray data = QByteArray::fromStdString(file.bytes);
        std::unique_ptr<platform::MediaPlayer> media =
            platform::Services::get<platform::MediaPlayerFactory>().makePlayer();
        if (!media || !media->openData(data, QFileInfo(QString::fromStdString(path)).fileName().toStdString()))
            return nullptr;
        return std::make_unique<MediaAudioPlayer>(std::move(media));
    }
};

} // namespace

std::string ZQSoundFileProblem(const std::string& path)
{
    const platform::RegularFileRead head = platform::readRegularFileHead(path, 12);
    if (!head.ok())
        return head.error;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return path + ": " + error.message();
    if (size > maximumSoundFileSize)
        return path + ": the sound file of " + std::to_string(size) + " bytes is larger than the limit of "
            + std::to_string(maximumSoundFileSize) + " bytes";
    if (!ZQLooksLikeSound(QByteArrayView(head.bytes)))
        return path + ": no sound";
    return {};
}

bool ZQLooksLikeSound(QByteArrayView header)
{
    const auto at = [&](qsizetype offset, std::string_view tag) {
        return header.size() >= offset + qsizetype(tag.size())
            && header.sliced(offset, qsizetype(tag.size())) == QByteArrayView(tag.data(), qsizetype(tag.size()));
    };
    if (at(0, "RIFF") && at(8, "WAVE"))
        return true;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return true;
    if (at(0, "ID3") || at(0, "OggS") || at(0, "fLaC") || at(4, "ftyp"))
        return true;
    if (header.size() < 3 || std::uint8_t(header[0]) != 0xFF)
        return false;
    const auto b1 = std::uint8_t(header[1]), b2 = std::uint8_t(header[2]);
    if ((b1 & 0xF6) == 0xF0) // ADTS: a 12-bit sync and layer 0
        return ((b2 >> 2) & 0x0F) < 13; // a sampling frequency index in use
    // An MPEG audio frame: an 11-bit sync, a version other than the reserved one, a layer,
    // a bit rate index other than "bad" and a sampling rate index other than the reserved one.
    return (b1 & 0xE0) == 0xE0 && (b1 & 0x18) != 0x08 && (b1 & 0x06) != 0 && (b2 & 0xF0) != 0xF0
        && (b2 & 0x0C) != 0x0C;
}

std::unique_ptr<ZQAudioPlayerFactory> ZQAudioPlayerFactory::makeDefault()
{
    return std::make_unique<MediaAudioPlayerFactory>();
}

} // namespace quillray
