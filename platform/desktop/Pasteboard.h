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

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Pasteboard;

// What one read of the pasteboard for an operation may cost: the time until it gives up on the
// owner (whatever is not read by then counts as not given), and the most bytes of each format
// (a format past it counts as not given, and the log says so; the transfer is dropped as soon
// as it passes the bound).
struct PasteboardReadLimits {
    std::chrono::milliseconds deadline{5000};
    std::function<std::size_t(const std::string& format)> maximumBytes; // none: no bound
    // Told of a format dropped for its size (in place of the log line of the pasteboard's own).
    std::function<void(const std::string& format, std::size_t bound)> pastBound;
};

// A read under way (Pasteboard::read). Ending it drops whatever is still under way; neither of
// its functions is called afterwards.
class PasteboardRead {
public:
    virtual ~PasteboardRead() = default;
    // Whether it has ended (its `done` has run, or it is dropped).
    virtual bool finished() const = 0;
};

// The formats an operation reads, told by a dry run: `probe` reads from the view what the
// operation will read (it changes nothing); `done` is then given a view answering every read
// from what was read.
using PasteboardProbe = std::function<void(const Pasteboard& view)>;
using PasteboardDone = std::function<void(const Pasteboard& view)>;

// Reads the formats of another program's clipboard one at a time without waiting for them
// (Pasteboard::readThrough). A fetch's answer comes later, on the calling thread's event loop;
// its destruction drops what is under way.
class PasteboardFetcher {
public:
    using TypesAnswer = std::function<void(std::optional<std::vector<std::string>>)>;
    // The bytes, or none when the owner does not give the format; `pastBound` when it was dropped
    // for its size.
    using DataAnswer = std::function<void(std::optional<QByteArray> bytes, bool pastBound)>;
    virtual ~PasteboardFetcher() = default;
    virtual void fetchTypes(TypesAnswer answer) = 0;
    virtual void fetchData(const std::string& format, std::size_t maximumBytes, DataAnswer answer) = 0;
};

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

    // The pasteboard a view reads from (itself, unless it is a view of another).
    virtual const Pasteboard& source() const { return *this; }

    // Reads what the operation needs without holding the calling thread on another program:
    // `probe` runs on a view of what has been read so far; when it asks for a format not read
    // yet, the pass ends there, the format is read (each once for the whole read) while the
    // event loop runs, and `probe` runs again. Once a pass reads nothing new, `done` runs on
    // the view. Past the deadline, what is not read counts as not given. The default reads at
    // once (contents of this program, or a pasteboard that does not wait) and runs both before
    // it answers; the clipboard of another program on X11 is read asynchronously.
    virtual std::unique_ptr<PasteboardRead> read(PasteboardProbe probe, PasteboardDone done,
                                                 PasteboardReadLimits limits = {}) const;
    // The same through a fetcher, of the clipboard's view `self` (its source()).
    static std::unique_ptr<PasteboardRead> readThrough(std::unique_ptr<PasteboardFetcher> fetcher,
                                                       const Pasteboard& self, PasteboardProbe probe,
                                                       PasteboardDone done, PasteboardReadLimits limits);

    // QClipboard of the Qt application, its Clipboard mode. Main thread only.
    static std::unique_ptr<Pasteboard> makeDefault();
    // A drag's pasteboard: reads the content a drag carries, which must outlive the answer.
    // Each format is read from the drag once; later reads answer the same bytes (a source in
    // another program is asked once). It cannot be written (setImage and setContents do
    // nothing).
    static std::unique_ptr<Pasteboard> overMimeData(const QMimeData& mime);
    // A view of the pasteboard for one operation (a paste): its formats, each format's bytes
    // and its picture are read from it once, when first asked for, and answered again from
    // what was read (another program's clipboard is asked once per format). Its source() is
    // the board's. It cannot be written. It must not outlive the board.
    static std::unique_ptr<Pasteboard> readingOnce(const Pasteboard& board);
};

} // namespace platform
