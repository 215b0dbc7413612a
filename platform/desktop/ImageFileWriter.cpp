#include "platform/desktop/ImageFileWriter.h"

#include "platform/desktop/GifEncoder.h"
#include "platform/desktop/Jpeg2000Codec.h"
#include "platform/desktop/PictureDecoder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RegularFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr std::array<std::string_view, imageFileTypeCount> extensions{"tiff", "bmp", "gif", "jpg", "png", "jp2"};

// How long the end of the application object waits for background writes still under way
// (the largest picture takes seconds to encode).
constexpr std::chrono::seconds writesAtExitLimit{60};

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
    // JPEG 2000 as every other picture: decoded by the picture helper, never here.
    PictureRequest request;
    request.autoTransform = false;
    DecodedPicture decoded = decodePictureData(bytes, request);
    return {std::move(decoded.image), std::move(decoded.error)};
}

DecodedImage readImageFile(const std::string& path)
{
    // Only a regular file, and no more of it than a picture may hold: a FIFO or a device in
    // its place would never end.
    const RegularFileRead file = readRegularFile(path, static_cast<std::size_t>(maxPictureBytes));
    if (file.status == RegularFileRead::Status::TooLarge)
        return {{}, path + " is too large for a picture"};
    if (!file.ok())
        return {{}, "cannot open " + file.error};
    DecodedImage decoded = decodeImage(QByteArray::fromRawData(file.bytes.data(), qsizetype(file.bytes.size())));
    if (!decoded.ok() && !decoded.error.empty())
        decoded.error = path + ": " + decoded.error;
    return decoded;
}

// The workers of one writer. Every writer's are listed, so that the end of the application
// object can wait for them: an encoder that runs on after it meets Qt's image plugin loader
// and main-thread queue gone.
struct QtImageFileWriter::Workers {
    struct Job {
        std::thread thread;
        std::string path;
        bool finished = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::list<Job> jobs;

    Workers()
    {
        std::lock_guard lock(registryMutex());
        registry().push_back(this);
    }
    ~Workers()
    {
        {
            std::lock_guard lock(registryMutex());
            std::erase(registry(), this);
        }
        std::list<Job> all;
        {
            std::lock_guard lock(mutex);
            all.splice(all.end(), jobs);
        }
        for (Job& job : all)
            job.thread.join();
    }

    // With the mutex held.
    void joinFinished()
    {
        for (auto it = jobs.begin(); it != jobs.end();) {
            if (it->finished) {
                it->thread.join();
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Waits until every job, also one started meanwhile, has finished, or until the deadline;
    // answers the paths still being written.
    std::vector<std::string> finishBy(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        changed.wait_until(lock, deadline, [this] {
            return std::all_of(jobs.begin(), jobs.end(), [](const Job& j) { return j.finished; });
        });
        joinFinished();
        std::vector<std::string> pending;
        for (const Job& job : jobs)
            pending.push_back(job.path);
        return pending;
    }

    static std::mutex& registryMutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<Workers*>& registry()
    {
        static std::vector<Workers*> all;
        return all;
    }

    // The application object whose end waits for the writes (a post routine of it).
    static inline std::atomic<QCoreApplication*> waitingApplication{nullptr};

    static void finishAtApplicationEnd()
    {
        waitingApplication.store(nullptr);
        const auto deadline = std::chrono::steady_clock::now() + writesAtExitLimit;
        std::lock_guard lock(registryMutex());
        for (Workers* workers : registry()) {
            for (const std::string& path : workers->finishBy(deadline))
                log::error("the picture " + path + " was still being written when the program ended");
        }
    }
    static void waitAtApplicationEnd()
    {
        QCoreApplication* app = QCoreApplication::instance();
        QCoreApplication* waiting = waitingApplication.load();
        if (app && waiting != app && waitingApplication.compare_exchange_strong(waiting, app))
            qAddPostRoutine(&Workers::finishAtApplicationEnd);
    }
};

QtImageFileWriter::QtImageFileWriter() : workers_(std::make_unique<Workers>()) {}

QtImageFileWriter::~QtImageFileWriter() = default;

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
    if (!QCoreApplication::instance()) {
        // No application object, so no main thread to report to and no end to wait at.
        const ImageWriteResult result = write(image, typeIndex, path);
        if (done)
            done(result);
        return;
    }
    Workers::waitAtApplicationEnd();
    std::lock_guard lock(workers_->mutex);
    workers_->joinFinished();
    Workers::Job& job = workers_->jobs.emplace_back();
    job.path = path;
    job.thread = std::thread([this, image = std::move(image), typeIndex, path = std::move(path),
                              done = std::move(done), &job]() {
        ImageWriteResult result = write(image, typeIndex, path);
        if (done && QCoreApplication::instance())
            postToMainThread([done, result = std::move(result)]() { done(result); });
        {
            std::lock_guard lock(workers_->mutex);
            job.finished = true;
        }
        workers_->changed.notify_all();
    });
}

std::unique_ptr<ImageFileWriter> ImageFileWriter::makeDefault() { return std::make_unique<QtImageFileWriter>(); }

} // namespace platform
