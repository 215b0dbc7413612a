#include "platform/desktop/Pasteboard.h"

#include "platform/desktop/X11ClipboardFetcher.h"
#include "platform/foundation/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <map>

namespace platform {

namespace {

// Content another program offers, read over the window system (Qt's internal mime data);
// content of this program is a QMimeData of its own.
bool isForeign(const QMimeData& mime) { return mime.inherits("QInternalMimeData"); }

void logPastBound(const PasteboardReadLimits& limits, const std::string& format, std::size_t bound)
{
    if (limits.pastBound) {
        limits.pastBound(format, bound);
        return;
    }
    log::warning("Clipboard: the content (" + format + ") is not read: it is larger than " + std::to_string(bound)
                 + " bytes");
}

std::size_t boundOf(const PasteboardReadLimits& limits, const std::string& format)
{
    return limits.maximumBytes ? limits.maximumBytes(format) : std::size_t(-1);
}

class QtPasteboard final : public Pasteboard {
public:
    void setImage(const QImage& image) override
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(image, QClipboard::Clipboard);
    }

    QImage image() const override
    {
        // Another program's picture would be decoded here, in the program: its bytes are read
        // as each picture format instead, and decoded by the picture helper.
        const QMimeData* mime = contents();
        if (!mime || isForeign(*mime))
            return QImage();
        return qvariant_cast<QImage>(mime->imageData());
    }

    std::vector<std::string> types() const override
    {
        std::vector<std::string> out;
        if (const QMimeData* mime = contents())
            for (const QString& format : mime->formats())
                out.push_back(format.toStdString());
        return out;
    }

    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        const QMimeData* mime = contents();
        const QString format = QString::fromStdString(type);
        if (!mime || !mime->hasFormat(format))
            return std::nullopt;
        return mime->data(format);
    }

    std::unique_ptr<PasteboardRead> read(PasteboardProbe probe, PasteboardDone done,
                                         PasteboardReadLimits limits) const override
    {
        // This program's own content is at hand; another program's on X11 is asked without
        // waiting for it (Qt's own read waits up to 5 s for each format on the calling thread).
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard && !clipboard->ownsClipboard() && QGuiApplication::platformName() == QLatin1String("xcb"))
            if (std::unique_ptr<PasteboardFetcher> fetcher = connectX11ClipboardFetcher())
                return readThrough(std::move(fetcher), *this, std::move(probe), std::move(done), std::move(limits));
        return Pasteboard::read(std::move(probe), std::move(done), std::move(limits));
    }

    void setContents(const std::vector<Item>& items) override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        auto* mime = new QMimeData;
        for (const auto& [type, bytes] : items)
            mime->setData(QString::fromStdString(type), bytes);
        clipboard->setMimeData(mime, QClipboard::Clipboard); // the clipboard owns it
    }

private:
    static const QMimeData* contents()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    }
};

// A drag's content from another program is read from it over the window system, one round
// trip per read, and the source need not answer a second read as it answered the first: each
// format is read once and kept for the pasteboard's life.
class MimeDataPasteboard final : public Pasteboard {
public:
    explicit MimeDataPasteboard(const QMimeData& mime) : mime_(mime) {}

    void setImage(const QImage&) override {}
    QImage image() const override
    {
        // As for the clipboard: another program's picture comes as bytes only.
        if (!image_)
            image_ = isForeign(mime_) ? QImage() : qvariant_cast<QImage>(mime_.imageData());
        return *image_;
    }

    std::vector<std::string> types() const override
    {
        if (!types_) {
            types_.emplace();
            for (const QString& format : mime_.formats())
                types_->push_back(format.toStdString());
        }
        return *types_;
    }

    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        if (const auto known = read_.find(type); known != read_.end())
            return known->second;
        const std::vector<std::string> offered = types();
        std::optional<QByteArray> bytes;
        if (std::find(offered.begin(), offered.end(), type) != offered.end())
            bytes = mime_.data(QString::fromStdString(type));
        return read_.emplace(type, std::move(bytes)).first->second;
    }

    void setContents(const std::vector<Item>&) override {}

private:
    const QMimeData& mime_;
    mutable std::optional<std::vector<std::string>> types_;
    mutable std::map<std::string, std::optional<QByteArray>> read_;
    mutable std::optional<QImage> image_;
};

class ReadOncePasteboard final : public Pasteboard {
public:
    explicit ReadOncePasteboard(const Pasteboard& board, PasteboardReadLimits limits = {})
        : board_(board), limits_(std::move(limits))
    {
    }

    void setImage(const QImage&) override {}
    QImage image() const override
    {
        if (!image_)
            image_ = board_.image();
        return *image_;
    }
    std::vector<std::string> types() const override
    {
        if (!types_)
            types_ = board_.types();
        return *types_;
    }
    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        if (const auto known = read_.find(type); known != read_.end())
            return known->second;
        std::optional<QByteArray> bytes = board_.dataForType(type);
        if (const std::size_t bound = boundOf(limits_, type); bytes && std::size_t(bytes->size()) > bound) {
            logPastBound(limits_, type, bound);
            bytes.reset();
        }
        return read_.emplace(type, std::move(bytes)).first->second;
    }
    void setContents(const std::vector<Item>&) override {}
    const Pasteboard& source() const override { return board_.source(); }

private:
    const Pasteboard& board_;
    PasteboardReadLimits limits_;
    mutable std::optional<std::vector<std::string>> types_;
    mutable std::map<std::string, std::optional<QByteArray>> read_;
    mutable std::optional<QImage> image_;
};

class FinishedRead final : public PasteboardRead {
public:
    bool finished() const override { return true; }
};

// What a probe asked for that is not read yet: the list of formats (no format) or one format.
struct NotYetRead {
    std::optional<std::string> format;
};

// A read through a fetcher: each pass of the probe runs on what has been read; a read of what
// is not there yet ends the pass (NotYetRead, caught here), which is fetched, and the probe
// runs again on the next turn of the event loop.
class FetchingRead final : public PasteboardRead {
public:
    FetchingRead(std::unique_ptr<PasteboardFetcher> fetcher, const Pasteboard& self, PasteboardProbe probe,
                 PasteboardDone done, PasteboardReadLimits limits)
        : fetcher_(std::move(fetcher)), probing_(*this, self, false), answering_(*this, self, true),
          probe_(std::move(probe)), done_(std::move(done)), limits_(std::move(limits))
    {
        deadline_.setSingleShot(true);
        deadline_.setTimerType(Qt::PreciseTimer);   // never given up before the deadline it logs
        QObject::connect(&deadline_, &QTimer::timeout, &context_, [this] { giveUp(); });
        deadline_.start(limits_.deadline);
        fetch(NotYetRead{});
    }

    bool finished() const override { return finished_; }

private:
    class View final : public Pasteboard {
    public:
        View(FetchingRead& read, const Pasteboard& self, bool answering)
            : read_(read), self_(self), answering_(answering)
        {
        }
        void setImage(const QImage&) override {}
        QImage image() const override { return QImage(); } // another program's picture comes as bytes
        std::vector<std::string> types() const override
        {
            if (read_.types_)
                return *read_.types_;
            if (!answering_ && !read_.givenUp_)
                throw NotYetRead{};
            return {};
        }
        std::optional<QByteArray> dataForType(const std::string& type) const override
        {
            const std::vector<std::string> offered = types();
            if (std::find(offered.begin(), offered.end(), type) == offered.end())
                return std::nullopt;
            if (const auto known = read_.data_.find(type); known != read_.data_.end())
                return known->second;
            if (!answering_ && !read_.givenUp_)
                throw NotYetRead{type};
            return std::nullopt;
        }
        void setContents(const std::vector<Item>&) override {}
        const Pasteboard& source() const override { return self_.source(); }

    private:
        FetchingRead& read_;
        const Pasteboard& self_;
        bool answering_;
    };

    void fetch(const NotYetRead& need)
    {
        if (!need.format) {
            fetcher_->fetchTypes([this](std::optional<std::vector<std::string>> types) {
                types_ = types ? std::move(*types) : std::vector<std::string>{};
                passLater();
            });
            return;
        }
        const std::string format = *need.format;
        const std::size_t bound = boundOf(limits_, format);
        fetcher_->fetchData(format, bound, [this, format, bound](std::optional<QByteArray> bytes, bool pastBound) {
            if (pastBound)
                logPastBound(limits_, format, bound);
            data_[format] = std::move(bytes);
            passLater();
        });
    }

    // Never from inside the fetcher's answer, which may end the fetcher.
    void passLater()
    {
        QMetaObject::invokeMethod(&context_, [this] { pass(); }, Qt::QueuedConnection);
    }

    void pass()
    {
        if (finished_)
            return;
        try {
            probe_(probing_);
        } catch (const NotYetRead& need) {
            if (!givenUp_) {
                fetch(need);
                return;
            }
        }
        finish();
    }

    void giveUp()
    {
        if (finished_)
            return;
        log::warning("Clipboard: its owner did not answer within " + std::to_string(limits_.deadline.count())
                     + " ms: what it has not given is not read");
        givenUp_ = true;
        fetcher_.reset();
        pass();
    }

    void finish()
    {
        finished_ = true;
        deadline_.stop();
        fetcher_.reset();
        // The read may be ended by its own `done` (the next operation replaces it).
        const PasteboardDone done = std::move(done_);
        done(answering_);
    }

    std::unique_ptr<PasteboardFetcher> fetcher_;
    View probing_;
    View answering_;
    PasteboardProbe probe_;
    PasteboardDone done_;
    PasteboardReadLimits limits_;
    std::optional<std::vector<std::string>> types_;
    std::map<std::string, std::optional<QByteArray>> data_;
    bool givenUp_ = false;
    bool finished_ = false;
    QObject context_;
    QTimer deadline_;
};

} // namespace

std::unique_ptr<PasteboardRead> Pasteboard::read(PasteboardProbe probe, PasteboardDone done,
                                                 PasteboardReadLimits limits) const
{
    const ReadOncePasteboard view(*this, std::move(limits));
    probe(view);
    done(view);
    return std::make_unique<FinishedRead>();
}

std::unique_ptr<PasteboardRead> Pasteboard::readThrough(std::unique_ptr<PasteboardFetcher> fetcher,
                                                        const Pasteboard& self, PasteboardProbe probe,
                                                        PasteboardDone done, PasteboardReadLimits limits)
{
    return std::make_unique<FetchingRead>(std::move(fetcher), self, std::move(probe), std::move(done),
                                          std::move(limits));
}

std::unique_ptr<Pasteboard> Pasteboard::readingOnce(const Pasteboard& board)
{
    return std::make_unique<ReadOncePasteboard>(board);
}

std::unique_ptr<Pasteboard> Pasteboard::overMimeData(const QMimeData& mime)
{
    return std::make_unique<MimeDataPasteboard>(mime);
}

std::unique_ptr<Pasteboard> Pasteboard::makeDefault() { return std::make_unique<QtPasteboard>(); }

} // namespace platform
