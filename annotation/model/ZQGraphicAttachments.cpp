// What hangs on a graphic besides its drawing: the link, the audio note and its player made on
// demand, the corner icons and their places, the owner id, the image of a graphic by itself,
// and the corner icon hooks that nothing draws.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/ZQFitSizeInRect.h"

#include "platform/desktop/PictureFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <map>
#include <mutex>

namespace quillray {

using platform::Rect;

// The player is made on the first call that needs it and kept in AudioPlayer_, so later calls
// return the same object. A failed attempt stores nothing, so the next call checks the file again.
// Callers must handle a null result. setAudioFile drops the kept player, which is what lets a new
// file get its own.
std::shared_ptr<ZQAudioPlayer> ZQGraphic::player()
{
    if (AudioPlayer_)
        return AudioPlayer_;
    if (AudioFile_.isEmpty() || !AudioFile_.isLocalFile())
        return nullptr; // only a file on this machine plays
    const QString path = AudioFile_.toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // A missing file would be looked for next to the current document; this program
        // has no document files, so the note stays without a player.
        return nullptr;
    }
    std::shared_ptr<ZQAudioPlayer> made =
        platform::Services::get<ZQAudioPlayerFactory>().playerWithContentsOfFile(path.toStdString());
    if (!made)
        return nullptr;
    // The player reports the end of playback to soundDidFinishPlaying through this plain pointer,
    // so it has to be cleared before the graphic lets go of the player, as setAudioFile does.
    made->setDelegate(this);
    AudioPlayer_ = std::move(made);
    return AudioPlayer_;
}

QImage ZQGraphic::graphicThumbnail() const
{
    const Rect f = drawingFrame();
    // The tests below are written as !(x > 0) so that a NaN side is turned away too; x <= 0 would
    // let it through.
    const float fw = f.size.width, fh = f.size.height;
    // A frame without area (or with a side that is not finite) has no image.
    if (!(fw > 0) || !(fh > 0) || !std::isfinite(fw) || !std::isfinite(fh))
        return QImage();
    const Rect fitted = ZQFitSizeInRect(platform::makeRect(0, 0, 2048, 2048), f.size, false);
    // A very thin frame can round to zero pixels, which would give a null image. A fitted height
    // of 0.25 rounds to 0 and is raised to 1.
    const int width = std::max(1, static_cast<int>(std::lround(fitted.size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(fitted.size.height)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);

    // One factor serves both axes and comes from the unrounded width, so rounding the pixel size
    // doesn't distort the drawing.
    const double k = fitted.size.width / fw;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(k, k);
    // The painter applies the last transform first: points are moved by the frame's origin, then
    // scaled. With an origin x of 100 and k of 2, x = 110 lands on pixel column 20.
    painter.translate(-f.origin.x, -f.origin.y);
    // Drawing is const for the graphic's state; the pass only fills caches.
    const_cast<ZQGraphic*>(this)->drawInViewClipRect(painter, nullptr, m_Frame);
    painter.end();
    return image;
}

// The two click flags decide here, not whether a link or audio file is set, and the link wins when
// both flags are on.
QImage ZQGraphic::bottomLeftCornerIcon() const
{
    if (openURLByClickIcon())
        return cornerIconImage("Object-URL-Link.png");
    if (playAudioByClickIcon())
        return cornerIconImage("Object-Audio-Play.png");
    return QImage();
}

QImage ZQGraphic::bottomRightCornerIcon() const
{
    return QImage();
}

QImage ZQGraphic::topLeftCornerIcon() const
{
    return QImage();
}

QImage ZQGraphic::topRightCornerIcon() const
{
    return QImage();
}

// The bottom edge is maxY, as y grows downwards. Without an icon the null image measures 0 by 0,
// so the rectangle is empty and sits on the corner.
Rect ZQGraphic::bottomLeftCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::minX(b), platform::maxY(b) - icon.height(), icon.width(),
                              icon.height());
}

Rect ZQGraphic::bottomRightCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::maxX(b) - icon.width(), platform::maxY(b) - icon.height(),
                              icon.width(), icon.height());
}

Rect ZQGraphic::topLeftCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::minX(b), platform::minY(b), icon.width(), icon.height());
}

// At the top-right corner, as the other corners are placed.
Rect ZQGraphic::topRightCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::maxX(b) - icon.width(), platform::minY(b), icon.width(),
                              icon.height());
}

// ============================================================================================
// Link, audio note, icons, owner
// ============================================================================================

void ZQGraphic::setURL(const QUrl& url)
{
    auto scope = announce("URL");
    if (url == URL_)
        return;
    const QUrl old = URL_;
    // Undo calls this same setter with the old value, so undoing passes through the same
    // announcement, recording and redraw. An equal value returned earlier and leaves no undo step.
    recordUndo("Changes URL", [this, old] { setURL(old); });
    // The icon's rectangle depends on URL_, so it is marked both before and after the change. When
    // a link is removed only the first call covers the icon; when one is added only the second
    // does.
    setNeedsDisplayInRect(URLCornerIconRect());
    URL_ = url;
    setNeedsDisplayInRect(URLCornerIconRect());
}

void ZQGraphic::setURLDisplayName(const std::string& name)
{
    auto scope = announce("URLDisplayName");
    if (name == URLDisplayName_)
        return;
    const std::string old = URLDisplayName_;
    recordUndo("Changes URL Display Name", [this, old] { setURLDisplayName(old); });
    setNeedsDisplayInRect(URLCornerIconRect());
    URLDisplayName_ = name;
    setNeedsDisplayInRect(URLCornerIconRect());
}

void ZQGraphic::setOpenURLByClickIcon(bool open)
{
    auto scope = announce("openURLByClickIcon");
    if (hasFlag(OpenURLByClickIcon) == open)
        return;
    storeFlag(OpenURLByClickIcon, open);
    invalidate();
}

void ZQGraphic::setAudioFile(const QUrl& file)
{
    auto scope = announce("audioFile");
    if (file == AudioFile_)
        return;
    const QUrl old = AudioFile_;
    recordUndo("Changes Audio", [this, old] { setAudioFile(old); });
    // player() returns whatever is kept, so the old player must go or the new file would never be
    // played. Its delegate is cleared first because another holder of the shared pointer may keep
    // it alive.
    if (AudioPlayer_) {
        if (AudioPlayer_->isPlaying())
            AudioPlayer_->stop();
        AudioPlayer_->setDelegate(nullptr);
        AudioPlayer_.reset();
    }
    // The link icon stands to the right of the audio icon, so changing the audio file can move it.
    // Both places are marked before and after.
    setNeedsDisplayInRect(URLCornerIconRect());
    setNeedsDisplayInRect(audioCornerIconRect());
    AudioFile_ = file;
    setNeedsDisplayInRect(URLCornerIconRect());
    setNeedsDisplayInRect(audioCornerIconRect());
}

void ZQGraphic::setPlayAudioByClickIcon(bool play)
{
    auto scope = announce("playAudioByClickIcon");
    if (hasFlag(PlayAudioByClickIcon) == play)
        return;
    storeFlag(PlayAudioByClickIcon, play);
    invalidate();
}

// Looks at AudioPlayer_ directly, as calling player() could create a player merely to stop it.
void ZQGraphic::stopPlayAudio()
{
    if (AudioPlayer_ && AudioPlayer_->isPlaying())
        AudioPlayer_->stop();
}

void ZQGraphic::soundDidFinishPlaying(ZQAudioPlayer* sound, bool finished)
{
    // A player that has since been replaced, or playback that did not finish, causes no redraw.
    if (!finished || !sound || sound != AudioPlayer_.get())
        return;
    const Rect b = bounds();
    const QImage playing = audioPlayingCornerIcon();
    // The icons may have been drawn in their playing layout while the current state already gives
    // the idle one, so both layouts are marked.
    setNeedsDisplayInRect(URLCornerIconRectForPlayingAudio());
    setNeedsDisplayInRect(platform::makeRect(platform::minX(b), platform::maxY(b) - playing.height(),
                                             playing.width(), playing.height()));
    setNeedsDisplayInRect(audioCornerIconRect());
    setNeedsDisplayInRect(URLCornerIconRect());
}

void ZQGraphic::setOwnerID(int ownerID)
{
    auto scope = announce("ownerID");
    OwnerID_ = ownerID;
}

QImage ZQGraphic::cornerIconImage(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, QImage> images;
    // The cache is shared by all graphics. The lock is held through the file read, so a second
    // thread wanting the same icon waits and then finds it in the map.
    std::lock_guard lock(mutex);
    auto it = images.find(name);
    if (it != images.end())
        return it->second;
    const std::string path = platform::Services::get<platform::Bundle>().pathForResource(name);
    QImage image = platform::readPictureFile(path);
    if (!image.isNull()) // a missing icon is looked for again next time
        images.emplace(name, image);
    return image;
}

QImage ZQGraphic::audioCornerIcon() const
{
    if (AudioFile_.isEmpty())
        return QImage();
    // Only an existing player is asked, so finding the icon never creates one.
    if (AudioPlayer_ && AudioPlayer_->isPlaying())
        return cornerIconImage("Object-Audio-Playing.png");
    return cornerIconImage("Object-Audio-Play.png");
}

// Gives the playing icon whatever the player's state, so the playing layout can be measured after
// the sound has ended.
QImage ZQGraphic::audioPlayingCornerIcon() const
{
    return AudioFile_.isEmpty() ? QImage() : cornerIconImage("Object-Audio-Playing.png");
}

QImage ZQGraphic::URLCornerIcon() const
{
    return URL_.isEmpty() ? QImage() : cornerIconImage("Object-URL-Link.png");
}

Rect ZQGraphic::audioCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = audioCornerIcon();
    return platform::makeRect(platform::minX(b), platform::maxY(b) - icon.height(), icon.width(),
                              icon.height());
}

// With minX at 100 and an audio icon 16 wide, the link icon starts at 116; without audio the width
// is 0 and it starts at 100.
Rect ZQGraphic::URLCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = URLCornerIcon();
    return platform::makeRect(platform::minX(b) + audioCornerIcon().width(),
                              platform::maxY(b) - icon.height(), icon.width(), icon.height());
}

Rect ZQGraphic::URLCornerIconRectForPlayingAudio() const
{
    const Rect b = bounds();
    const QImage icon = URLCornerIcon();
    return platform::makeRect(platform::minX(b) + audioPlayingCornerIcon().width(),
                              platform::maxY(b) - icon.height(), icon.width(), icon.height());
}

} // namespace quillray
