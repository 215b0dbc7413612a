#pragma once
// The general pasteboard (the desktop's clipboard). Every screen capture the program takes
// replaces its contents with the picture; the annotation program's editor puts and reads
// graphics as typed contents: one or more formats (MIME names), each with its bytes.
//
// On X11 the contents live while the program that put them runs, or until a clipboard manager
// takes them over at its exit.
#include <QByteArray>
#include <QImage>

class QMimeData;

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Pasteboard {
public:
    using Item = std::pair<std::string, QByteArray>; // format, bytes

    virtual ~Pasteboard() = default;

    // Replaces the pasteboard's contents with the picture.
    virtual void setImage(const QImage& image) = 0;
    // The picture on the pasteboard; null when it holds none.
    virtual QImage image() const = 0;

    // The formats offered now, in the order the owner offers them.
    virtual std::vector<std::string> types() const = 0;
    // The bytes of one format; none when it is not offered.
    virtual std::optional<QByteArray> dataForType(const std::string& type) const = 0;
    // Replaces the contents with the given formats (an empty list empties the pasteboard).
    virtual void setContents(const std::vector<Item>& items) = 0;

    // QClipboard of the Qt application, its Clipboard mode. Main thread only.
    static std::unique_ptr<Pasteboard> makeDefault();
    // A drag's pasteboard: reads the content a drag carries, which must outlive the answer.
    // Each format is read from the drag once; later reads answer the same bytes (a source in
    // another program is asked once). It cannot be written (setImage and setContents do
    // nothing).
    static std::unique_ptr<Pasteboard> overMimeData(const QMimeData& mime);
};

} // namespace platform
