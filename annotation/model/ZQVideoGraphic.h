#pragma once
// ZQVideoGraphic: an image graphic that shows a movie file. The movie is a media player of the
// platform; every frame it shows becomes the graphic's picture, so a playing movie shows on the
// page. Play, pause, stop, seeking, volume steps and mute act on the player, and a progress
// timer reports the fraction played while it plays. Nothing in the program makes one: it
// arrives through archives (paste, drop, ".zqg" files).
//
// Only a regular local file whose first bytes are a movie container's is ever opened; an archive
// naming any other URL or file keeps its path and loads nothing. A graphic read from an archive
// or copied opens its movie when it is first drawn (or played), never before.
#include "annotation/model/ZQImageGraphic.h"

#include "platform/desktop/MediaPlayer.h"

#include <QByteArrayView>
#include <QUrl>

#include <memory>
#include <string>

class QTimer;

namespace quillray {

class ZQVideoGraphic : public ZQImageGraphic {
public:
    // The progress timer's interval: 1/60 s.
    static constexpr int progressIntervalMs = 16;
    // normalizeMovieRect: the frame is the movie box grown by this much.
    static constexpr float movieRectExtraWidth = 42;
    static constexpr float movieRectExtraHeight = 61;

    ZQVideoGraphic();
    ~ZQVideoGraphic() override;

    // The image graphic's defaults; not muted.
    void initWithFrame(const platform::Rect& frame) override;

    // Loads the movie of a local regular file that begins as a movie container (ZQIsMovieFile);
    // YES when a movie was made. The URL is kept either way. With scaleSize the frame is fitted to the movie (normalizeMovieRect).
    bool setMovieURLScaleSize(const QUrl& url, bool scaleSize);
    platform::MediaPlayer* movie() const { return Movie_.get(); }
    // The file URL read from an archive or copied, still to be loaded when the graphic is
    // first drawn or played; empty once tried.
    const QUrl& pendingMovieURL() const { return PendingURL_; }
    // Loads the pending movie, if any; YES when a movie was made.
    bool loadPendingMovie();
    // Loads the pending movie, then draws as an image graphic.
    void draw(QPainter& painter, const platform::Rect& rect) override;
    const QUrl& movieURL() const { return MovieURL_; }
    // The movie file's path as read from an archive.
    const std::string& filePath() const { return Path_; }

    // Without a movie, play shows the "Play Video" alert with the file's name: the program has
    // no current document to look for the file beside.
    void play();
    void pause();
    // Pauses, goes to the beginning and sets the progress to 0.
    void stop();

    // With a movie: remembers the volume and sets the movie's.
    void setCurrentVolume(float volume);
    float currentVolume() const { return CurrentVolume_; }
    // One step of 1 / volumeLevels up or down, within [0, 1]; 0 steps go straight to the end.
    void volumeUp();
    void volumeDown();
    // With a movie: the flag and the movie's muted state.
    void mute();
    void unMute();
    // The flag alone.
    void setIsMute(bool mute) { IsMute_ = mute; }
    bool isMute() const { return IsMute_; }
    void setVolumeLevels(int levels) { VolumeLevels_ = levels; }
    int volumeLevels() const { return VolumeLevels_; }

    // With a movie: seeks to trunc(duration x fraction), in the current time's scale.
    void currentTimeChangeTo(float fraction);
    // Stores only a changed value.
    void setPlayProgressPercentage(float percentage);
    float playProgressPercentage() const { return Percentage_; }
    // The timer's tick: the fraction of the movie played.
    void progressFunction();
    // The movie reached its end: the last progress, and the timer goes.
    void moviePlayEnd();
    // The progress timer, which exists only while playing.
    const QTimer* progressTimer() const { return ProgressTimer_.get(); }

    // A video graphic keeps full opacity.
    void setOpacity(float opacity) override;
    // Stops the movie, then the base.
    void willBeDeleted() override;
    bool wantsLayer() const override { return false; }

    // The image values, then the step count, the movie's path and the archived path.
    void encodeWithCoder(KeyedEncoder& coder) const override;
    void initWithCoder(KeyedDecoder& coder) override;
    // The image graphic's copy with the same movie URL (not scaled) and step count; the path
    // stays behind.
    std::shared_ptr<ZQGraphic> copyWithZone() const override;
    std::string xmlClassName() const override { return "video_graphic"; }

    // Moves the movie box to the origin; the frame becomes the box grown by (42, 61).
    void normalizeMovieRect();
    // Installs a movie (none does nothing): frames and the end reach the graphic.
    void setMovieScaleSize(std::unique_ptr<platform::MediaPlayer> movie, bool scaleSize);
    // A completed frame of the movie becomes the picture, with the page's updates enabled for it.
    void drawingCompleteProcedure(platform::MediaPlayer& movie);

private:
    void stopProgressTimer();
    void releaseMovie();

    std::unique_ptr<platform::MediaPlayer> Movie_;
    QUrl MovieURL_;
    QUrl PendingURL_;
    std::string PendingPath_; // as the archive named it, written back until it is loaded
    std::string Path_;
    int VolumeLevels_ = 0;
    bool IsMute_ = false;
    float Percentage_ = 0;
    float CurrentVolume_ = 0;
    std::unique_ptr<QTimer> ProgressTimer_;
    // normalizeMovieRect waits for the first frame when the movie's size is not known yet.
    bool NormalizeAtFirstFrame_ = false;
};

// Whether a file's first bytes are a movie container's: ISO base media (MP4, QuickTime, 3GP),
// AVI, Matroska or WebM, Ogg, Flash video, ASF, an MPEG program, video or transport stream.
bool ZQLooksLikeMovie(QByteArrayView header);
// Whether the path names a regular file (also behind a link) that looks like a movie; a file
// that does not is logged. Reads only the file's first bytes, never waits on a FIFO.
bool ZQIsMovieFile(const std::string& path);

// The movie's drawing-complete callback: one debug line; answers 0.
int ZQMovieDrawingCompleteProc(platform::MediaPlayer& movie, ZQVideoGraphic* reference);

} // namespace quillray
