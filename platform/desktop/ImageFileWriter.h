#pragma once
// Picture files: a picture encoded in one of the six file types the program saves
// (TIFF, BMP, GIF, JPEG, PNG, JPEG 2000, in that order, numbered 0 to 5) and written
// atomically (a temporary file beside the destination, renamed over it), and pictures read
// back from files in any of the types Qt reads plus JPEG 2000.
//
// Qt encodes PNG, JPEG, BMP and TIFF (the last through its image-format plugins), giflib
// GIF (the picture reduced to at most 256 colours first: exactly when it has no more, by
// median cut when it has), OpenJPEG JPEG 2000 (lossless, JP2 file format).
#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ImageFileType : int {
    Tiff = 0,
    Bmp = 1,
    Gif = 2,
    Jpeg = 3,
    Png = 4,
    Jpeg2000 = 5,
};

inline constexpr int imageFileTypeCount = 6;

// The type numbered `index`; nullopt outside 0..5.
std::optional<ImageFileType> imageFileTypeFromIndex(int index);
// "tiff", "bmp", "gif", "jpg", "png", "jp2".
std::string_view imageFileExtension(ImageFileType type);

struct EncodedImage {
    QByteArray data;   // the file's bytes; empty on failure
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

// Encodes the picture. A null picture, one too large for the type, or an encoder that is
// missing or fails is an error. Any thread.
EncodedImage encodeImage(const QImage& image, ImageFileType type);

struct DecodedImage {
    QImage image;      // null on failure
    std::string error; // empty on success
    bool ok() const { return error.empty() && !image.isNull(); }
};

// Reads a picture from bytes or a file: whatever Qt reads, and JPEG 2000 (JP2 file or bare
// codestream). Unreadable, truncated or oversized input is an error, never a crash. Any thread.
DecodedImage decodeImage(const QByteArray& bytes);
DecodedImage readImageFile(const std::string& path);

struct ImageWriteResult {
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

class ImageFileWriter {
public:
    using Completion = std::function<void(const ImageWriteResult&)>;

    virtual ~ImageFileWriter() = default;

    // Encodes the picture as file type `typeIndex` (0..5; another index is an error) and
    // writes it to `path` atomically: the destination is either left as it was or replaced
    // by the whole new file. Any thread.
    virtual ImageWriteResult write(const QImage& image, int typeIndex, const std::string& path) = 0;

    // The same on a worker thread (large JPEG 2000 pictures take a while); `done` runs on
    // the main thread with the result. The writer waits for its workers when destroyed, and
    // the application object's end waits for every write still under way (up to a minute),
    // so that quitting loses none; a `done` still due then is dropped. Without an
    // application object the write is done at once and `done` is called on this thread.
    virtual void writeInBackground(QImage image, int typeIndex, std::string path, Completion done) = 0;

    static std::unique_ptr<ImageFileWriter> makeDefault();
};

// The encoders above and writeFileAtomically.
class QtImageFileWriter final : public ImageFileWriter {
public:
    QtImageFileWriter();
    ~QtImageFileWriter() override;

    ImageWriteResult write(const QImage& image, int typeIndex, const std::string& path) override;
    void writeInBackground(QImage image, int typeIndex, std::string path, Completion done) override;

private:
    struct Workers;
    std::unique_ptr<Workers> workers_;
};

} // namespace platform
