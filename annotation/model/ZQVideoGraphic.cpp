#include "annotation/model/ZQVideoGraphic.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/desktop/Alert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Services.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cmath>

namespace quillray {

namespace {

const ZQClassRegistration<ZQVideoGraphic> registration("video_graphic");

// Whether an archived movie text is a URL: it has a scheme of more than one letter (one letter
// is a drive letter of a path).
bool isURLText(const QString& text)
{
    const QUrl url(text);
    return url.isValid() && url.scheme().size() > 1;
}

// The last component of a path, written with slashes or backslashes.
QString fileNameOf(const QString& path)
{
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(slashed).fileName();
}

// How much of a file's head tells a movie container.
constexpr std::size_t movieHeaderBytes = 192;

} // namespace

bool ZQLooksLikeMovie(QByteArrayView header)
{
    const auto at = [&](qsizetype offset, std::string_view tag) {
        return header.size() >= offset + qsizetype(tag.size())
            && header.sliced(offset, qsizetype(tag.size())) == QByteArrayView(tag.data(), qsizetype(tag.size()));
    };
    // ISO base media (MP4, QuickTime, 3GP): a first box of these types.
    for (const std::string_view box : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"})
        if (at(4, box))
            return true;
    if (at(0, "RIFF") && at(8, "AVI "))
        return true;
    if (at(0, "\x1A\x45\xDF\xA3") || at(0, "OggS") || at(0, "FLV\x01"))
        return true; // Matroska and WebM, Ogg, Flash video
    if (at(0, std::string_view("\x00\x00\x01\xBA", 4)) || at(0, std::string_view("\x00\x00\x01\xB3", 4)))
        return true; // an MPEG program stream, an MPEG video stream
    if (at(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"))
        return true; // ASF (Windows Media)
    // An MPEG transport stream: sync bytes 188 bytes apart.
    return header.size() > 188 && header[0] == '\x47' && header[188] == '\x47';
}

bool ZQIsMovieFile(const std::string& path)
{
    const platform::RegularFileRead head = platform::readRegularFileHead(path, movieHeaderBytes);
    if (!head.ok()) {
        platform::log::info("movie not opened: " + head.error);
        return false;
    }
    if (!ZQLooksLikeMovie(QByteArrayView(head.bytes.data(), qsizetype(head.bytes.size())))) {
        platform::log::info("movie not opened: " + path + ": not a movie file");
        return false;
    }
    return true;
}

int ZQMovieDrawingCompleteProc(platform::MediaPlayer&, ZQVideoGraphic*)
{
    platform::log::debug("ZQMovieDrawingCompleteProc");
    return 0;
}

ZQVideoGraphic::ZQVideoGraphic() = default;

ZQVideoGraphic::~ZQVideoGraphic()
{
    stopProgressTimer();
    releaseMovie();
}

void ZQVideoGraphic::initWithFrame(const platform::Rect& frame)
{
    ZQImageGraphic::initWithFrame(frame);
    IsMute_ = false;
}

bool ZQVideoGraphic::setMovieURLScaleSize(const QUrl& url, bool scaleSize)
{
    MovieURL_ = url;
    platform::log::info("URL:" + url.toString().toStdString() + " path:" + url.path().toStdString());
    // Only a file on this machine plays: an archive from the clipboard or a drop may name any
    // URL, and the network is never asked for one.
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    // Only a regular file that begins as a movie container does: a FIFO would hang the media
    // framework, and any other file is no movie.
    if (path.isEmpty() || !ZQIsMovieFile(path.toStdString()))
        return false;
    std::unique_ptr<platform::MediaPlayer> made =
        platform::Services::get<platform::MediaPlayerFactory>().makePlayer();
    if (!made || !made->openFile(path.toStdString()))
        return false;
    setMovieScaleSize(std::move(made), scaleSize);
    return true;
}

void ZQVideoGraphic::setMovieScaleSize(std::unique_ptr<platform::MediaPlayer> movie, bool scaleSize)
{
    if (!movie)
        return;
    stopProgressTimer();
    releaseMovie();
    Movie_ = std::move(movie);
    Movie_->setEndCallback([this] { moviePlayEnd(); });
    Movie_->setFrameCallback([this](const QImage&) {
        ZQMovieDrawingCompleteProc(*Movie_, this);
        if (NormalizeAtFirstFrame_)
            normalizeMovieRect();
        drawingCompleteProcedure(*Movie_);
    });
    NormalizeAtFirstFrame_ = false;
    if (scaleSize)
        normalizeMovieRect();
    setCurrentVolume(Movie_->volume());
}

void ZQVideoGraphic::normalizeMovieRect()
{
    if (!Movie_)
        return;
    const QSize box = Movie_->naturalSize();
    // The size of a movie is known once it shows its first frame.
    NormalizeAtFirstFrame_ = box.isEmpty();
    if (NormalizeAtFirstFrame_)
        return;
    setFrameSize(platform::Size{float(box.width()) + movieRectExtraWidth,
                                float(box.height()) + movieRectExtraHeight});
}

void ZQVideoGraphic::drawingCompleteProcedure(platform::MediaPlayer& movie)
{
    ZQCanvas* page = canvas();
    const bool wasEnabled = page && page->isUpdateEnabled();
    if (page)
        page->enableUpdate();
    struct Restore {
        ZQCanvas* page;
        bool wasEnabled;
        ~Restore()
        {
            if (page && !wasEnabled)
                page->disableUpdate();
        }
    } restore{page, wasEnabled};
    setImage(movie.currentFrame());
}

bool ZQVideoGraphic::loadPendingMovie()
{
    if (PendingURL_.isEmpty())
        return false;
    const QUrl url = std::exchange(PendingURL_, QUrl());
    PendingPath_.clear();
    const bool loaded = setMovieURLScaleSize(url, false);
    // A graphic read from an archive keeps only its path when the file is no movie, so that
    // the path is what the next reading finds; a copy keeps the URL, as it was given.
    if (!loaded && !Path_.empty())
        MovieURL_ = QUrl();
    return loaded;
}

void ZQVideoGraphic::draw(QPainter& painter, const platform::Rect& rect)
{
    loadPendingMovie();
    ZQImageGraphic::draw(painter, rect);
}

void ZQVideoGraphic::play()
{
    loadPendingMovie();
    if (!Movie_) {
        // The file would be looked for beside the current document; this program has none.
        const QString name = fileNameOf(
            Path_.empty() ? MovieURL_.path() : QString::fromStdString(Path_));
        std::string message = ZQLocalizedString("File no longer exist:%@");
        if (const auto at = message.find("%@"); at != std::string::npos)
            message.replace(at, 2, name.toStdString());
        platform::AlertRequest request;
        request.messageText = ZQLocalizedString("Play Video");
        request.informativeText = message;
        request.buttons = {ZQLocalizedString("OK")};
        request.style = platform::AlertStyle::Critical;
        platform::Services::get<platform::Alert>().runModal(request);
        return;
    }
    stopProgressTimer();
    ProgressTimer_ = std::make_unique<QTimer>();
    ProgressTimer_->setTimerType(Qt::PreciseTimer);
    ProgressTimer_->setInterval(progressIntervalMs);
    QObject::connect(ProgressTimer_.get(), &QTimer::timeout, [this] { progressFunction(); });
    ProgressTimer_->start();
    Movie_->play();
}

void ZQVideoGraphic::pause()
{
    if (!Movie_)
        return;
    stopProgressTimer();
    Movie_->pause();
}

void ZQVideoGraphic::stop()
{
    if (!Movie_)
        return;
    pause();
    Movie_->gotoBeginning();
    setPlayProgressPercentage(0);
}

void ZQVideoGraphic::setCurrentVolume(float volume)
{
    if (!Movie_)
        return;
    CurrentVolume_ = volume;
    Movie_->setVolume(volume);
}

void ZQVideoGraphic::volumeUp()
{
    if (!Movie_)
        return;
    // Float division: 0 steps (an archive without the count) give +inf, which is the end.
    setCurrentVolume(std::min(1.0f, Movie_->volume() + 1.0f / float(VolumeLevels_)));
}

void ZQVideoGraphic::volumeDown()
{
    if (!Movie_)
        return;
    setCurrentVolume(std::max(0.0f, Movie_->volume() - 1.0f / float(VolumeLevels_)));
}

void ZQVideoGraphic::mute()
{
    if (!Movie_)
        return;
    IsMute_ = true;
    Movie_->setMuted(true);
}

void ZQVideoGraphic::unMute()
{
    if (!Movie_)
        return;
    IsMute_ = false;
    Movie_->setMuted(false);
}

void ZQVideoGraphic::currentTimeChangeTo(float fraction)
{
    if (!Movie_)
        return;
    const platform::MediaTime duration = Movie_->duration();
    const platform::MediaTime current = Movie_->currentTime();
    const double value = std::trunc(double(duration.value) * double(fraction));
    Movie_->setCurrentTime(platform::MediaTime{static_cast<std::int64_t>(value), current.scale});
}

void ZQVideoGraphic::setPlayProgressPercentage(float percentage)
{
    if (percentage != Percentage_)
        Percentage_ = percentage;
}

void ZQVideoGraphic::progressFunction()
{
    if (!Movie_)
        return;
    const platform::MediaTime duration = Movie_->duration();
    // A movie without length has no progress (rather than 0 / 0).
    if (duration.value <= 0)
        return;
    setPlayProgressPercentage(float(Movie_->currentTime().value) / float(duration.value));
}

void ZQVideoGraphic::moviePlayEnd()
{
    if (!Movie_)
        return;
    // The timer may not have ticked since the last frame: the progress is taken once more.
    progressFunction();
    stopProgressTimer();
}

void ZQVideoGraphic::setOpacity(float) {}

void ZQVideoGraphic::willBeDeleted()
{
    stop();
    ZQImageGraphic::willBeDeleted();
}

void ZQVideoGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    ZQImageGraphic::encodeWithCoder(coder);
    coder.encodeNumber(VolumeLevels_, "zqi_video_volume_level");
    // A graphic without a movie URL writes none, so that its archived path survives the next
    // reading.
    std::optional<std::string> moviePath;
    if (!MovieURL_.isEmpty())
        moviePath = (MovieURL_.isLocalFile() ? MovieURL_.toLocalFile() : MovieURL_.path()).toStdString();
    else if (!PendingURL_.isEmpty())
        moviePath = PendingPath_;
    coder.encodeString(moviePath, "zqi_URL");
    coder.encodeString(Path_, "ZQVideoPathKey");
}

void ZQVideoGraphic::initWithCoder(KeyedDecoder& coder)
{
    ZQImageGraphic::initWithCoder(coder);
    // A video graphic keeps full opacity, also when its archive says otherwise.
    m_Opacity = 1.0f;
    if (const std::optional<std::string> s = coder.decodeString("zqi_URL")) {
        const QString text = QString::fromStdString(*s);
        const QUrl url = isURLText(text) ? QUrl(text) : QUrl::fromLocalFile(text);
        // A file URL keeps the path it names, which is what the graphic writes back, so that
        // writing and reading again change nothing.
        Path_ = isURLText(text) && url.isLocalFile() ? url.toLocalFile().toStdString() : *s;
        // Only a local file is loaded, and not before the graphic is shown (a pasted or
        // dropped archive may name any file); anything else keeps the path alone (and writes
        // no movie URL, so the path is what the next reading finds).
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            PendingURL_ = url;
            PendingPath_ = Path_;
        }
    } else {
        Path_ = coder.decodeString("ZQVideoPathKey").value_or(std::string());
    }
    // A negative step count would turn volume up into volume down: it reads as none (the
    // steps then go straight to the end, as for an archive without the count).
    VolumeLevels_ = std::max(0, coder.decodeInt("zqi_video_volume_level"));
    IsMute_ = false;
}

std::shared_ptr<ZQGraphic> ZQVideoGraphic::copyWithZone() const
{
    auto copy = ZQImageGraphic::copyWithZone();
    if (auto* video = dynamic_cast<ZQVideoGraphic*>(copy.get())) {
        // The copy loads the movie when it is shown.
        if (!MovieURL_.isEmpty() && MovieURL_.isLocalFile()) {
            video->PendingURL_ = MovieURL_;
            video->PendingPath_ = MovieURL_.toLocalFile().toStdString();
        } else if (!PendingURL_.isEmpty()) {
            video->PendingURL_ = PendingURL_;
            video->PendingPath_ = PendingPath_;
        } else {
            video->MovieURL_ = MovieURL_;
        }
        video->setVolumeLevels(VolumeLevels_);
    }
    return copy;
}

void ZQVideoGraphic::stopProgressTimer()
{
    if (ProgressTimer_)
        ProgressTimer_->stop();
    ProgressTimer_.reset();
}

void ZQVideoGraphic::releaseMovie()
{
    if (!Movie_)
        return;
    Movie_->setFrameCallback(nullptr);
    Movie_->setEndCallback(nullptr);
    Movie_->stop();
    Movie_.reset();
}

} // namespace quillray
