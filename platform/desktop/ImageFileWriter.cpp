#include "platform/desktop/ImageFileWriter.h"

#include "platform/desktop/GifEncoder.h"
#include "platform/desktop/Jpeg2000Codec.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/MainThread.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <array>
#include <atomic>
#include <list>
#include <mutex>
#include <thread>

namespace platform {

namespace {

constexpr std::array<std::string_view, imageFileTypeCount> extensions{"tiff", "bmp", "gif", "jpg", "png", "jp2"};

// Picture files larger than this are not read.
constexpr qint64 maxPictureFileBytes = 512LL * 1024 * 1024;

EncodedImage encodeWithQt(const QImage& image, const char* format, const char* name)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.canWrite())
        return {{}, std::string(name) + " encoder: " + writer.errorString().toStdString()};
    if (!writer.write(image))
        return {{}, std::string(name) + " encoder: " + writer.errorString().toStdString()};
    buffer.close();
    return {std::move(bytes), {}};
}

} // namespace

std::optional<ImageFileType> imageFileTypeFromIndex(int index)
{
    if (index < 0 || index >= imageFileTypeCount)
        return std::nullopt;
    return static_cast<ImageFileType>(index);
}

std::string_view imageFileExtension(ImageFileType type) { return extensions[static_cast<std::size_t>(type)]; }

EncodedImage encodeImage(const QImage& image, ImageFileType type)
{
    if (image.isNull())
        return {{}, "the picture to encode is empty"};
    switch (type) {
    case ImageFileType::Tiff:
        return encodeWithQt(image, "tiff", "TIFF");
    case ImageFileType::Bmp:
        return encodeWithQt(image, "bmp", "BMP");
    case ImageFileType::Gif:
        return gif::encode(image);
    case ImageFileType::Jpeg:
        return encodeWithQt(image, "jpeg", "JPEG");
    case ImageFileType::Png:
        return encodeWithQt(image, "png", "PNG");
    case ImageFileType::Jpeg2000:
        return jpeg2000::encode(image);
    }
    return {{}, "unknown picture file type " + std::to_string(static_cast<int>(type))};
}

DecodedImage decodeImage(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {{}, "the picture file is empty"};
    if (jpeg2000::looksLikeJpeg2000(bytes))
        return jpeg2000::decode(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        return {{}, "not a readable picture: " + reader.errorString().toStdString()};
    return {std::move(image), {}};
}

DecodedImage readImageFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {{}, "cannot open " + path + ": " + file.errorString().toStdString()};
    if (file.size() > maxPictureFileBytes)
        return {{}, path + " is too large for a picture"};
    const QByteArray bytes = file.readAll();
    DecodedImage decoded = decodeImage(bytes);
    if (!decoded.ok() && !decoded.error.empty())
        decoded.error = path + ": " + decoded.error;
    return decoded;
}

struct QtImageFileWriter::Workers {
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };
    std::mutex mutex;
    std::list<Job> jobs;

    void joinFinished()
    {
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (it->finished->load()) {
                it->thread.join();
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
    }
};

QtImageFileWriter::QtImageFileWriter() : workers_(std::make_unique<Workers>()) {}

QtImageFileWriter::~QtImageFileWriter()
{
    std::lock_guard lock(workers_->mutex);
    for (Workers::Job& job : workers_->jobs)
        job.thread.join();
}

ImageWriteResult QtImageFileWriter::write(const QImage& image, int typeIndex, const std::string& path)
{
    const std::optional<ImageFileType> type = imageFileTypeFromIndex(typeIndex);
    if (!type)
        return {"unknown picture file type " + std::to_string(typeIndex) + " (0 to 5 are known)"};
    const EncodedImage encoded = encodeImage(image, *type);
    if (!encoded.ok())
        return {encoded.error};
    return {writeFileAtomically(path, std::string_view(encoded.data.constData(),
                                                       static_cast<std::size_t>(encoded.data.size())))
                .error};
}

void QtImageFileWriter::writeInBackground(QImage image, int typeIndex, std::string path, Completion done)
{
    std::lock_guard lock(workers_->mutex);
    workers_->joinFinished();
    Workers::Job& job = workers_->jobs.emplace_back();
    job.thread = std::thread([this, image = std::move(image), typeIndex, path = std::move(path),
                              done = std::move(done), finished = job.finished]() {
        ImageWriteResult result = write(image, typeIndex, path);
        if (done)
            postToMainThread([done, result = std::move(result)]() { done(result); });
        finished->store(true);
    });
}

std::unique_ptr<ImageFileWriter> ImageFileWriter::makeDefault() { return std::make_unique<QtImageFileWriter>(); }

} // namespace platform
