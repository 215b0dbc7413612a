#include "annotation/model/ZQGraphic.h"

#include "annotation/model/DrawView.h"
#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/desktop/PictureFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr Rect initFrame{{0, 0}, {10, 10}};

bool finite(float v) { return std::isfinite(v); }
bool finite(Point p) { return finite(p.x) && finite(p.y); }
bool finite(Size s) { return finite(s.width) && finite(s.height); }
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

void postTree(const char* name, const void* sender)
{
    auto& center = platform::Services::get<platform::NotificationCenter>();
    if (center.hasObserver(name, sender))   // no name text is built for nobody
        center.post(name, sender);
}

// The corners of a rectangle in the order a rectangle path takes them. Mapping the corners
// and taking their box gives, bit for bit, the bounds of the mapped rectangle path, without
// building a path for it.
using Corners = std::array<Point, 4>;

Corners cornersOf(const Rect& r)
{
    using platform::maxX, platform::maxY, platform::minX, platform::minY;
    return {Point{minX(r), minY(r)}, Point{maxX(r), minY(r)}, Point{maxX(r), maxY(r)}, Point{minX(r), maxY(r)}};
}

void mapCorners(Corners& corners, const AffineTransform& t)
{
    for (Point& p : corners)
        p = t.transformPoint(p);
}

// The box as a path's bounds compute it: extremes in double, the size taken in float.
Rect boundsOfCorners(const Corners& corners)
{
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        x0 = std::min(x0, double(corners[i].x));
        x1 = std::max(x1, double(corners[i].x));
        y0 = std::min(y0, double(corners[i].y));
        y1 = std::max(y1, double(corners[i].y));
    }
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    return platform::makeRect(fx0, fy0, static_cast<float>(x1) - fx0, static_cast<float>(y1) - fy0);
}

// From the graphic's space up to the target (an ancestor, or the canvas for none); false when
// the target is not an ancestor.
bool mapCornersToGraphic(const ZQGraphic& graphic, const ZQGraphic* target, Corners& corners)
{
    for (const ZQGraphic* g = &graphic;; g = g->supergraphic()) {
        mapCorners(corners, g->transform());
        if (g->supergraphic() == target)
            return true;
        if (!g->supergraphic())
            return false;
    }
}

// From the target's space down to the graphic's; false when the target is not an ancestor.
bool mapCornersFromGraphic(const ZQGraphic& graphic, const ZQGraphic* target, Corners& corners)
{
    if (graphic.supergraphic() != target) {
        if (!graphic.supergraphic() || !mapCornersFromGraphic(*graphic.supergraphic(), target, corners))
            return false;
    }
    AffineTransform inverse = graphic.transform();
    inverse.invert();
    mapCorners(corners, inverse);
    return true;
}

// "{{x, y}, {w, h}}" read leniently: the four numbers in order, a number that is not finite
// (or does not read) as 0. Anything without four numbers is the zero rectangle.
Rect rectFromArchiveText(const std::string& text)
{
    if (auto r = platform::parseRect(text))
        return *r;
    std::vector<float> numbers;
    std::string token;
    auto flush = [&] {
        if (!token.empty()) {
            auto v = platform::numbers::parseFloat(token, true);
            numbers.push_back(v ? finiteOrZero(*v) : 0.0f);
            token.clear();
        }
    };
    for (char c : text) {
        if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t' || c == '\n')
            flush();
        else
            token.push_back(c);
    }
    flush();
    if (numbers.size() != 4)
        return Rect{};
    return platform::makeRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

// Runs f over every run of equal character formats in the text (the runs are collected
// first, since changing a format may split or merge them).
template <class F>
void forEachRun(QTextDocument& text, F f)
{
    struct Run {
        int start, end;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.push_back({fragment.position(), fragment.position() + fragment.length(),
                                fragment.charFormat()});
        }
    for (const Run& run : runs) {
        QTextCursor cursor(&text);
        cursor.setPosition(run.start);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        f(cursor, run.format);
    }
}

QTextCursor wholeText(QTextDocument& text)
{
    QTextCursor cursor(&text);
    cursor.select(QTextCursor::Document);
    return cursor;
}

QTextCharFormat firstCharacterFormat(QTextDocument& text)
{
    QTextCursor cursor(&text);
    cursor.setPosition(0);
    cursor.setPosition(std::min(1, std::max(0, text.characterCount() - 1)), QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

bool hasText(const ZQTextStorage& text) { return text && !text->isEmpty(); }

} // namespace

// ============================================================================================
// Creation, copying, coding
// ============================================================================================

namespace {

// "frame" depends on "frameSize" and "frameOrigin"; one table for every graphic.
const std::shared_ptr<const KeyValueAnnouncer::Dependencies>& graphicDependencies()
{
    static const auto table = std::make_shared<const KeyValueAnnouncer::Dependencies>(
        KeyValueAnnouncer::Dependencies{{"frameSize", "frame"}, {"frameOrigin", "frame"}});
    return table;
}

} // namespace

ZQGraphic::ZQGraphic() : kvo_(graphicDependencies()) {}

ZQGraphic::~ZQGraphic()
{
    CachedBoundingPath_.reset();
    const std::shared_ptr<platform::UndoManager> current = CachedUndoManager_.lock();
    if (current)
        current->removeAllActionsWithTarget(this);
    for (const auto& weak : earlierUndoManagers_)
        if (auto manager = weak.lock(); manager && manager != current)
            manager->removeAllActionsWithTarget(this);
    const auto children = m_Subgraphics;
    for (const auto& child : children) {
        child->stopPlayAudio();
        removeSubgraphicOnDealloc(child.get());
    }
    if (AudioPlayer_) {
        if (AudioPlayer_->isPlaying())
            AudioPlayer_->stop();
        AudioPlayer_->setDelegate(nullptr);
    }
}

void ZQGraphic::init() { initWithFrame(initFrame); }

void ZQGraphic::initWithFrame(const Rect& frame)
{
    m_Frame = frame;
    m_Opacity = 1.0f;
    m_Subgraphics.clear();
    setBackgroundColor(Color::clear());
    setStrokeColor(Color::clear());
    m_StrokeWidth = BezierPath::defaultLineWidth;
    setMovable(true);
    setResizable(true);
    setRotatable(true);
    setErasable(true);
    setClonerState(false);
    setDrawsStroke(true);
    setDrawsFill(false);
    setOpenURLByClickIcon(true);
    setPlayAudioByClickIcon(true);
    KeepsAspectRatio_ = false;
    URLDisplayName_.clear();
    setOwnerID(0);
}

std::shared_ptr<ZQGraphic> ZQGraphic::newInstance() const
{
    auto made = std::dynamic_pointer_cast<ZQGraphic>(ZQClassRegistry::shared().make(xmlClassName()));
    if (!made)
        PLATFORM_FAIL("class id is not registered: " + xmlClassName());
    return made;
}

std::shared_ptr<ZQGraphic> ZQGraphic::copyWithZone() const
{
    std::shared_ptr<ZQGraphic> g = newInstance();
    g->init();
    g->setBackgroundColor(m_BackgroundColor);
    g->setDrawsBackground(drawsBackground());
    g->setStrokeColor(m_StrokeColor);
    g->setStrokeWidth(m_StrokeWidth);
    // Frame and angle go first, while the copy still has its default (unlocked) flags.
    g->setFrame(m_Frame);
    g->setAngle(m_Angle);
    g->setOpacity(m_Opacity);
    g->setFlippedHorizontally(flippedHorizontally());
    g->setFlippedVertically(flippedVertically());
    g->setHidden(hidden());
    g->setMovable(movable());
    g->setResizable(resizable());
    g->setRotatable(rotatable());
    g->setErasable(erasable());
    g->setClonerState(clonerState());
    g->setDrawsStroke(hasFlag(DrawsStroke));
    g->setIdentifier(m_Identifier);
    g->setKeepsAspectRatio(KeepsAspectRatio_);
    g->setDrawsFill(hasFlag(DrawsFill));
    g->setLineStyleID(LineStyleID_);
    g->setFillColor(m_fillColor);
    g->setURL(URL_);
    g->setOpenURLByClickIcon(openURLByClickIcon());
    g->setAudioFile(AudioFile_);
    g->setPlayAudioByClickIcon(playAudioByClickIcon());
    g->setURLDisplayName(URLDisplayName_);
    g->setOwnerID(OwnerID_);
    for (const auto& child : subgraphics())
        g->addSubgraphic(child->copyWithZone());
    return g;
}

void ZQGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    coder.encodeString(platform::toString(m_Frame), "zqi_frame");
    // Whole degrees, halves away from zero.
    coder.encodeInt(static_cast<int>(std::lround(finiteOrZero(m_Angle))), "angle");
    coder.encodeFloat(m_Opacity, "opacity");
    coder.encodeBool(flippedHorizontally(), "flipped_horizontally");
    coder.encodeBool(flippedVertically(), "flipped_vertically");
    coder.encodeBool(drawsBackground(), "draws_background");
    coder.encodeBool(hasFlag(DrawsStroke), "draws_stroke");
    coder.encodeBool(hidden(), "hidden");
    coder.encodeBool(movable(), "movable");
    coder.encodeBool(resizable(), "resizable");
    coder.encodeBool(rotatable(), "rotatable");
    coder.encodeBool(erasable(), "erasable");
    coder.encodeBool(hasFlag(DrawsFill), "draws_fill");
    coder.encodeBool(openURLByClickIcon(), "open_url_by_click_icon");
    coder.encodeBool(playAudioByClickIcon(), "play_audio_by_click_icon");
    coder.encodeBool(clonerState(), "infinite_clone");
    std::vector<const ZQArchivable*> children;
    const auto snapshot = subgraphics();
    for (const auto& child : snapshot)
        children.push_back(child.get());
    coder.encodeObjectArray(children, "zqi_graphic-list");
    coder.encodeColor(m_BackgroundColor, "zqi_background_color");
    coder.encodeColor(m_StrokeColor, "zqi_stroke_color");
    coder.encodeFloat(m_StrokeWidth, "stroke_width");
    coder.encodeString(m_Identifier, "zqi_identifier");
    coder.encodeString(URL_.isEmpty() ? std::nullopt
                                      : std::optional<std::string>(URL_.toString().toStdString()),
                       "zqi_link_URL");
    std::optional<std::string> audioPath;
    if (!AudioFile_.isEmpty()) // a local file as its path, anything else as its URL
        audioPath = (AudioFile_.isLocalFile() ? AudioFile_.toLocalFile() : AudioFile_.toString())
                        .toStdString();
    coder.encodeString(audioPath, "zqi_embedded_audio_URL");
    coder.encodeColor(m_fillColor, "zqi_fill_color");
    coder.encodeInt(LineStyleID_, "line_style");
    coder.encodeBool(KeepsAspectRatio_, "keeps_aspect_ratio");
    coder.encodeInt(OwnerID_, "zqi_owner_ID");
}

void ZQGraphic::initWithCoder(KeyedDecoder& coder)
{
    // No defaults apply: what is not read stays zero or none.
    m_Frame = rectFromArchiveText(coder.decodeString("zqi_frame").value_or(std::string()));
    m_Angle = static_cast<float>(coder.decodeInt("angle"));
    m_Opacity = finiteOrZero(coder.decodeFloat("opacity"));

    setFlippedHorizontally(coder.decodeBool("flipped_horizontally"));
    setFlippedVertically(coder.decodeBool("flipped_vertically"));
    setDrawsBackground(coder.decodeBool("draws_background"));
    setDrawsStroke(coder.decodeBool("draws_stroke"));
    setHidden(coder.decodeBool("hidden"));
    setMovable(coder.decodeBool("movable"));
    setResizable(coder.decodeBool("resizable"));
    setRotatable(coder.decodeBool("rotatable"));
    setErasable(coder.decodeBool("erasable"));
    setClonerState(coder.decodeBool("infinite_clone"));
    setDrawsFill(coder.decodeBool("draws_fill"));
    setOpenURLByClickIcon(coder.decodeBool("open_url_by_click_icon"));
    setPlayAudioByClickIcon(coder.decodeBool("play_audio_by_click_icon"));
    setKeepsAspectRatio(coder.decodeBool("keeps_aspect_ratio"));
    setOwnerID(coder.decodeInt("zqi_owner_ID"));

    // The archive is outside input: a member that is not a graphic (a string, a page, ...)
    // or that is already placed elsewhere is skipped.
    for (const auto& member : coder.decodeObjectArray("zqi_graphic-list")) {
        auto child = std::dynamic_pointer_cast<ZQGraphic>(member);
        if (!child || child.get() == this || child->supergraphic() || isDescendantOf(child.get()))
            continue;
        {
            std::lock_guard lock(ThreadSafeLock_);
            m_Subgraphics.push_back(child);
        }
        child->setSupergraphic(this);
    }

    m_BackgroundColor = coder.decodeColor("zqi_background_color");
    m_StrokeColor = coder.decodeColor("zqi_stroke_color");
    m_StrokeWidth = finiteOrZero(coder.decodeFloat("stroke_width"));

    const std::string link = coder.decodeString("zqi_link_URL").value_or(std::string());
    if (!link.empty()) {
        QUrl url(QString::fromStdString(link), QUrl::StrictMode);
        if (url.isValid())
            setURL(url);
    }

    const std::string audio = coder.decodeString("zqi_embedded_audio_URL").value_or(std::string());
    if (!audio.empty()) {
        const QString text = QString::fromStdString(audio);
        const QUrl url(text, QUrl::StrictMode);
        if (text.startsWith(QLatin1Char('/'))) {
            // A local path, blanks and all, is the file it names.
            setAudioFile(QUrl::fromLocalFile(text));
        } else if (url.isValid() && url.scheme().size() > 1) {
            setAudioFile(url); // a one-letter scheme is a drive letter, not a URL
        } else {
            // A path written on another platform, or a bare name, keeps only its file name.
            const QString name = text.split(QLatin1Char('\\')).last();
            setAudioFile(QUrl::fromLocalFile(QStringLiteral("/%1").arg(name)));
        }
    }

    setIdentifier(coder.decodeString("zqi_identifier"));
    setLineStyleID(coder.decodeInt("line_style"));
    setFillColor(coder.decodeColor("zqi_fill_color"));
}

ZQTextStorage ZQGraphic::attributeStringForDisplayName(const std::string& name)
{
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    QTextCharFormat format;
    format.setForeground(QColor(Qt::black));
    cursor.insertText(QString::fromStdString(name), format);
    return text;
}

ZQTextStorage ZQGraphic::attributeStringForURL(const QUrl& url)
{
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    QTextCharFormat format;
    format.setForeground(QColor(Qt::blue));
    format.setFontUnderline(true);
    cursor.insertText(url.toString(), format);
    return text;
}

ZQTextStorage ZQGraphic::attributeStringForAudio(const std::string& caption)
{
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    QTextCharFormat format;
    format.setForeground(QColor(Qt::blue));
    cursor.insertText(QString::fromStdString(caption), format);
    return text;
}

// ============================================================================================
// Support
// ============================================================================================

platform::UndoManager* ZQGraphic::undoManager() const
{
    return m_Canvas ? m_Canvas->undoManager() : nullptr;
}

std::shared_ptr<ZQGraphic> ZQGraphic::sharedSelf()
{
    return std::static_pointer_cast<ZQGraphic>(weak_from_this().lock());
}

std::shared_ptr<const ZQGraphic> ZQGraphic::sharedSelf() const
{
    return std::static_pointer_cast<const ZQGraphic>(weak_from_this().lock());
}

void ZQGraphic::storeFlag(Flag f, bool on)
{
    if (on)
        m_Flags |= f;
    else
        m_Flags &= ~static_cast<std::uint32_t>(f);
}

void ZQGraphic::rememberUndoManager(const std::shared_ptr<platform::UndoManager>& manager)
{
    const std::shared_ptr<platform::UndoManager> current = CachedUndoManager_.lock();
    if (!manager || manager == current)
        return;
    // A page may get another manager while this graphic is on it; every manager that holds
    // actions aimed at this graphic is cleaned when it goes away.
    if (current)
        earlierUndoManagers_.push_back(current);
    CachedUndoManager_ = manager;
}

bool ZQGraphic::recordsUndo() const { return m_Canvas && m_Canvas->sharedUndoManager(); }

void ZQGraphic::recordUndoNow(std::string_view actionName, std::function<void()> inverse)
{
    if (!m_Canvas || !m_Canvas->sharedUndoManager())
        return;
    const std::shared_ptr<platform::UndoManager> manager = m_Canvas->sharedUndoManager();
    rememberUndoManager(manager);
    manager->registerUndo(this, std::move(inverse));
    if (!manager->isUndoing() && !manager->isRedoing())
        manager->setActionName(ZQLocalizedString(actionName));
}

void ZQGraphic::registerUndoNow(std::function<void()> inverse)
{
    if (!m_Canvas || !m_Canvas->sharedUndoManager())
        return;
    const std::shared_ptr<platform::UndoManager> manager = m_Canvas->sharedUndoManager();
    rememberUndoManager(manager);
    manager->registerUndo(this, std::move(inverse));
}

// ============================================================================================
// Geometry
// ============================================================================================

AffineTransform ZQGraphic::transform() const
{
    const float x = m_Frame.origin.x, y = m_Frame.origin.y;
    const float w = m_Frame.size.width, h = m_Frame.size.height;
    const bool fh = flippedHorizontally(), fv = flippedVertically();
    const double tx = fh ? double(x) + w : x;
    const double ty = fv ? double(y) + h : y;
    AffineTransform t;
    if (m_Angle != 0) {
        // c + R(a) * ((sx px, sy py) + t - c)
        const double cx = double(x) + w / 2.0, cy = double(y) + h / 2.0;
        t.translate(cx, cy);
        t.rotate(m_Angle);
        t.translate(tx - cx, ty - cy);
    } else {
        t.translate(tx, ty);
    }
    t.scale(fh ? -1 : 1, fv ? -1 : 1);
    return t;
}

Rect ZQGraphic::bounds() const { return Rect{{0, 0}, m_Frame.size}; }

Rect ZQGraphic::drawingBounds() const
{
    const float s = strokeWidth();
    return platform::insetBy(bounds(), -s / 2, -s / 2);
}

BezierPath ZQGraphic::boundingPath() const
{
    if (!CachedBoundingPath_)
        CachedBoundingPath_ = transform().transformPath(BezierPath::withRect(drawingBounds()));
    return *CachedBoundingPath_;
}

Rect ZQGraphic::drawingFrame() const
{
    if (!CachedBoundingPath_)
        CachedBoundingPath_ = transform().transformPath(BezierPath::withRect(drawingBounds()));
    return CachedBoundingPath_->isEmpty() ? Rect{} : CachedBoundingPath_->bounds();
}

BezierPath ZQGraphic::boundingPathInCanvas() const
{
    const Rect r = platform::insetBy(drawingBounds(), -1, -1);
    return convertPathToGraphic(BezierPath::withRect(r), nullptr).value_or(BezierPath());
}

Rect ZQGraphic::drawingFrameInCanvas() const
{
    if (CachedDrawingFrameInCanvas_ == Rect{}) {
        Corners corners = cornersOf(platform::insetBy(drawingBounds(), -1, -1));
        CachedDrawingFrameInCanvas_ = mapCornersToGraphic(*this, nullptr, corners) ? boundsOfCorners(corners) : Rect{};
    }
    return CachedDrawingFrameInCanvas_;
}

std::optional<BezierPath> ZQGraphic::convertPathToGraphicImpl(const BezierPath& path,
                                                              const ZQGraphic* target) const
{
    BezierPath mapped = transform().transformPath(path);
    if (m_Supergraphic == target)
        return mapped;
    if (!m_Supergraphic)
        return std::nullopt; // ran past the root: the target is not an ancestor
    return m_Supergraphic->convertPathToGraphicImpl(mapped, target);
}

std::optional<BezierPath> ZQGraphic::convertPathToGraphic(const BezierPath& path,
                                                          const ZQGraphic* target) const
{
    return convertPathToGraphicImpl(path, target);
}

std::optional<BezierPath> ZQGraphic::convertPathFromGraphic(const BezierPath& path,
                                                            const ZQGraphic* target) const
{
    std::optional<BezierPath> inParent;
    if (m_Supergraphic == target)
        inParent = path;
    else if (m_Supergraphic)
        inParent = m_Supergraphic->convertPathFromGraphic(path, target);
    if (!inParent)
        return std::nullopt;
    AffineTransform inverse = transform();
    inverse.invert();
    return inverse.transformPath(*inParent);
}

Rect ZQGraphic::convertRectToGraphic(const Rect& rect, const ZQGraphic* target) const
{
    Corners corners = cornersOf(rect);
    return mapCornersToGraphic(*this, target, corners) ? boundsOfCorners(corners) : Rect{};
}

Rect ZQGraphic::convertRectFromGraphic(const Rect& rect, const ZQGraphic* target) const
{
    Corners corners = cornersOf(rect);
    return mapCornersFromGraphic(*this, target, corners) ? boundsOfCorners(corners) : Rect{};
}

Point ZQGraphic::convertPointToGraphic(Point point, const ZQGraphic* target) const
{
    const ZQGraphic* g = this;
    Point p = point;
    while (true) {
        p = g->transform().transformPoint(p);
        if (g->m_Supergraphic == target)
            return p;
        if (!g->m_Supergraphic)
            return Point{};
        g = g->m_Supergraphic;
    }
}

Point ZQGraphic::convertPointFromGraphic(Point point, const ZQGraphic* target) const
{
    Point inParent = point;
    if (m_Supergraphic != target) {
        if (!m_Supergraphic)
            return Point{};
        inParent = m_Supergraphic->convertPointFromGraphic(point, target);
    }
    AffineTransform inverse = transform();
    inverse.invert();
    return inverse.transformPoint(inParent);
}

Size ZQGraphic::convertSizeFromGraphic(Size size, const ZQGraphic* target) const
{
    Size inParent = size;
    if (m_Supergraphic != target) {
        if (!m_Supergraphic)
            return Size{};
        inParent = m_Supergraphic->convertSizeFromGraphic(size, target);
    }
    AffineTransform inverse = transform();
    inverse.invert();
    return inverse.transformSize(inParent);
}

void ZQGraphic::purgeCachedDrawingFrameInCanvasRecursively(bool recursively)
{
    CachedDrawingFrameInCanvas_ = Rect{};
    CachedBoundingPath_.reset();
    if (recursively)
        for (const auto& child : subgraphics())
            child->purgeCachedDrawingFrameInCanvasRecursively(true);
}

Rect ZQGraphic::invalidRect() const { return drawingFrame(); }

Rect ZQGraphic::invalidRectToGraphic(const Rect& rect, const ZQGraphic* target) const
{
    Corners corners = cornersOf(rect);
    mapCorners(corners, transform());
    Rect mapped = boundsOfCorners(corners);
    if (m_Supergraphic)
        mapped = platform::intersection(mapped, m_Supergraphic->bounds());
    if (m_Supergraphic == target)
        return mapped;
    if (!m_Supergraphic)
        return Rect{};
    return m_Supergraphic->invalidRectToGraphic(mapped, target);
}

Rect ZQGraphic::invalidRectInCanvas() const { return invalidRectToGraphic(drawingBounds(), nullptr); }

// ============================================================================================
// Drawing
// ============================================================================================

void ZQGraphic::setWantsLayer(bool wants)
{
    auto scope = announce("wantsLayer");
    WantsLayer_ = wants;
}

void ZQGraphic::invalidateLayer()
{
    std::lock_guard lock(LayerMutex_);
    CGLayer_.reset();
}

bool ZQGraphic::hasLayer() const
{
    std::lock_guard lock(LayerMutex_);
    return !CGLayer_.isNull();
}

QSize ZQGraphic::layerPixelSize() const
{
    std::lock_guard lock(LayerMutex_);
    return CGLayer_.isNull() ? QSize() : CGLayer_.rect().size();
}

QTransform ZQGraphic::transformToCanvasQ() const
{
    QTransform m;
    for (const ZQGraphic* g = this; g; g = g->m_Supergraphic)
        m = m * g->transform().toQTransform();
    return m;
}

namespace {

// The painter's device in device pixels (a picture's size is in pixels, a widget's in
// logical units).
QRect deviceRectOf(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return QRect();
    const int type = device->devType();
    const double ratio = (type == QInternal::Image || type == QInternal::Pixmap) ? 1.0 : device->devicePixelRatio();
    return QRect(0, 0, int(std::ceil(device->width() * ratio)), int(std::ceil(device->height() * ratio)));
}

// The whole pixels a device rectangle touches, cut to what int coordinates hold (far past any
// device); none for a rectangle that is not a number.
QRect pixelsTouched(const QRectF& rect)
{
    constexpr double limit = 1 << 29;
    const QRectF r = rect & QRectF(-limit, -limit, 2 * limit, 2 * limit);
    if (!(r.width() > 0 && r.height() > 0))
        return QRect();
    const int x0 = int(std::floor(r.left())), y0 = int(std::floor(r.top()));
    const int x1 = int(std::ceil(r.right())), y1 = int(std::ceil(r.bottom()));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

std::int64_t area(const QRect& r) { return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height(); }

bool sameMapping(const QTransform& a, const QTransform& b)
{
    constexpr double e = 1e-9;
    return std::abs(a.m11() - b.m11()) < e && std::abs(a.m12() - b.m12()) < e && std::abs(a.m21() - b.m21()) < e
        && std::abs(a.m22() - b.m22()) < e && std::abs(a.dx() - b.dx()) < e && std::abs(a.dy() - b.dy()) < e;
}

// A picture of device pixels for drawing meant for the painter's device: text is measured at
// the device's resolution.
QImage devicePixelsFor(const QPainter& painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    if (const QPaintDevice* device = painter.device()) {
        image.setDotsPerMeterX(int(std::lround(device->logicalDpiX() / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(device->logicalDpiY() / 0.0254)));
    }
    image.fill(Qt::transparent);
    return image;
}

// Composes a picture of device pixels onto the painter at a device position, pixel for pixel,
// under the painter's clip and opacity.
void drawDevicePixels(QPainter& painter, const QImage& image, QPoint devicePosition)
{
    const QTransform device = painter.deviceTransform();
    painter.save();
    painter.setWorldTransform(QTransform::fromTranslate(devicePosition.x(), devicePosition.y()) * device.inverted()
                              * painter.worldTransform());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

} // namespace

bool ZQGraphic::drawOwnContentThroughLayer(QPainter& painter, DrawView* view, const Rect& localBounds,
                                           const Rect& localClip)
{
    const QTransform mapping = painter.deviceTransform();
    if (mapping.type() == QTransform::TxProject || !mapping.isInvertible())
        return false;
    // The layer's pixels are the device's up to a whole-pixel shift.
    const QPoint shift(int(std::round(mapping.dx())), int(std::round(mapping.dy())));
    if (std::abs(mapping.dx()) > (1 << 30) || std::abs(mapping.dy()) > (1 << 30))
        return false;
    const QTransform frame(mapping.m11(), mapping.m12(), mapping.m21(), mapping.m22(), mapping.dx() - shift.x(),
                           mapping.dy() - shift.y());
    const QRect device = deviceRectOf(painter);
    const QRect needed
        = (pixelsTouched(mapping.mapRect(platform::toQRectF(localClip))) & device).translated(-shift);
    if (needed.isEmpty())
        return true; // nothing of it shows here

    // This redraw's budget is the target's size: the part of the page the view shows, else the
    // painter's device.
    QRect target = device;
    if (view) {
        if (const std::optional<Rect> visible = view->visibleRectInCanvas()) {
            const QTransform canvasToDevice = transformToCanvasQ().inverted() * mapping;
            target = pixelsTouched(canvasToDevice.mapRect(platform::toQRectF(*visible)));
        }
    }
    ZQLayerRedraw& redraw = *ZQLayerRedraw::current(); // drawInViewClipRect opened one
    redraw.setBudgetIfUnset(area(target));

    std::lock_guard layerLock(LayerMutex_);
    if (!CGLayer_.isNull() && sameMapping(CGLayer_.frame(), frame) && CGLayer_.rect().contains(needed)) {
        if (CGLayer_.countedIn != redraw.serial()) {
            if (!redraw.take(area(CGLayer_.rect()))) {
                CGLayer_.reset(); // past this redraw's budget: drawn without it from now on
                return false;
            }
            CGLayer_.countedIn = redraw.serial();
        }
    } else {
        CGLayer_.reset();
        const QRect covered
            = ((pixelsTouched(mapping.mapRect(platform::toQRectF(localBounds))) & target).translated(-shift))
                  .united(needed);
        const std::int64_t pixels = area(covered);
        if (!ZQGraphicLayer::reserve(pixels))
            return false;
        if (!redraw.take(pixels)) {
            ZQGraphicLayer::release(pixels);
            return false;
        }
        QImage image = devicePixelsFor(painter, covered.size());
        if (image.isNull()) {
            ZQGraphicLayer::release(pixels);
            return false; // tried again at the next draw
        }
        {
            QPainter layerPainter(&image);
            layerPainter.setRenderHints(painter.renderHints());
            layerPainter.setTransform(frame * QTransform::fromTranslate(-covered.x(), -covered.y()));
            draw(layerPainter, localBounds);
        }
        CGLayer_.set(std::move(image), frame, covered);
        CGLayer_.countedIn = redraw.serial();
    }
    drawDevicePixels(painter, CGLayer_.image(), CGLayer_.rect().topLeft() + shift);
    return true;
}

void ZQGraphic::drawOwnContentFaded(QPainter& painter, const Rect& localClip)
{
    const double alpha = painter.opacity();
    if (alpha >= 1) {
        draw(painter, localClip);
        return;
    }
    if (alpha <= 0)
        return;
    // Fill, stroke and the rest are drawn at full strength into a picture of the device pixels
    // they may touch, which is then faded once: parts over each other do not show through.
    const QTransform mapping = painter.deviceTransform();
    const QRect part = mapping.isInvertible()
        ? pixelsTouched(mapping.mapRect(platform::toQRectF(localClip))) & deviceRectOf(painter)
        : QRect();
    if (part.isEmpty())
        return;
    QImage image;
    if (area(part) <= ZQGraphicLayer::maxHeldPixels)
        image = devicePixelsFor(painter, part.size());
    if (image.isNull()) {
        draw(painter, localClip); // no room for the picture: faded part by part
        return;
    }
    {
        QPainter partPainter(&image);
        partPainter.setRenderHints(painter.renderHints());
        partPainter.setTransform(mapping * QTransform::fromTranslate(-part.x(), -part.y()));
        partPainter.setClipRect(platform::toQRectF(localClip));
        draw(partPainter, localClip);
    }
    drawDevicePixels(painter, image, part.topLeft());
}

void ZQGraphic::drawInViewClipRect(QPainter& painter, DrawView* view, const Rect& clipRect)
{
    std::lock_guard lock(ThreadSafeLock_);
    if (hidden())
        return;

    struct SavedState {
        QPainter& p;
        explicit SavedState(QPainter& painter) : p(painter) { p.save(); }
        ~SavedState() { p.restore(); }
    };
    SavedState outer(painter);
    // The layers of this graphic's subtree share one budget, unless a larger redraw holds it.
    std::optional<ZQLayerRedraw> redraw;
    if (!ZQLayerRedraw::current())
        redraw.emplace();

    const Rect localBounds = drawingBounds();
    // A layer serves the screen only: it is made and drawn there, and nowhere else.
    const bool layered = wantsLayer() && view && view->drawsToScreen();

    const AffineTransform t = transform();
    painter.setTransform(t.toQTransform(), true);
    AffineTransform inverse = t;
    inverse.invert();
    const Rect localClip = platform::intersection(
        inverse.transformPath(BezierPath::withRect(clipRect)).bounds(), localBounds);
    painter.setClipRect(platform::toQRectF(localClip), Qt::IntersectClip);

    {
        SavedState own(painter);
        painter.setOpacity(std::clamp(opacity(), 0.0f, 1.0f));
        if (!(layered && drawOwnContentThroughLayer(painter, view, localBounds, localClip)))
            drawOwnContentFaded(painter, localClip);
    }

    if (!(m_Supergraphic && m_Supergraphic->isGroupGraphic()))
        drawCornerIcons(painter, clipRect);

    // The children are walked in place under the tree's lock (a page holds thousands and most
    // lie outside a small dirty area); one that is drawn is held while it draws, and the count
    // is read again each step, should a child's drawing change the list.
    const bool canvasView = view && view->isCanvasView();
    for (std::size_t i = 0; i < m_Subgraphics.size(); ++i) {
        const ZQGraphic& candidate = *m_Subgraphics[i];
        const bool needed = canvasView
            ? view->needsToDrawCanvasRect(candidate.drawingFrameInCanvas())
                && view->drawsGraphic(&candidate)
            : platform::intersects(localClip, candidate.drawingFrame());
        if (needed) {
            const std::shared_ptr<ZQGraphic> child = m_Subgraphics[i];
            child->drawInViewClipRect(painter, view, localClip);
        }
    }

    {
        SavedState post(painter);
        postDraw(painter, clipRect);
    }
}

void ZQGraphic::draw(QPainter& painter, const Rect&)
{
    const Rect r = bounds();
    if (drawsBackground() && m_BackgroundColor)
        painter.fillRect(platform::toQRectF(r), m_BackgroundColor->toQColor());
    if (drawsStroke()) {
        if (const auto color = strokeColor()) {
            QPen pen(color->toQColor());
            pen.setWidthF(strokeWidth());
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setCapStyle(Qt::FlatCap);
            painter.save();
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(platform::toQRectF(r));
            painter.restore();
        }
    }
}

void ZQGraphic::drawCornerIcons(QPainter& painter, const Rect&)
{
    if (AudioFile_.isEmpty() && URL_.isEmpty())
        return; // no icon to draw
    painter.save();
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QImage audio = audioCornerIcon();
    if (!audio.isNull())
        painter.drawImage(platform::toQPointF(audioCornerIconRect().origin), audio);
    const QImage link = URLCornerIcon();
    if (!link.isNull())
        painter.drawImage(platform::toQPointF(URLCornerIconRect().origin), link);
    painter.restore();
}

void ZQGraphic::postDraw(QPainter&, const Rect&) {}

// ============================================================================================
// Redraw requests
// ============================================================================================

void ZQGraphic::invalidateNow()
{
    if (m_Canvas)
        m_Canvas->invalidateGraphic(this);
}

void ZQGraphic::invalidate()
{
    if (!m_Canvas)
        return;
    if (platform::isMainThread()) {
        invalidateNow();
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThread([self] { self->invalidateNow(); });
}

void ZQGraphic::setNeedsDisplayInRectNow(const Rect& rect)
{
    if (m_Canvas)
        m_Canvas->invalidateGraphicWithRect(this, convertRectToGraphic(rect, nullptr));
}

void ZQGraphic::setNeedsDisplayInRect(const Rect& rect)
{
    if (platform::isEmpty(rect))
        return;
    if (platform::isMainThread()) {
        setNeedsDisplayInRectNow(rect);
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThread([self, rect] { self->setNeedsDisplayInRectFromThread(rect); });
}

void ZQGraphic::setNeedsDisplayInRectFromThread(const Rect& rect)
{
    ZQCanvas* page = m_Canvas;
    const bool wasEnabled = page && page->isUpdateEnabled();
    if (page)
        page->enableUpdate();
    setNeedsDisplayInRectNow(rect);
    if (page && !wasEnabled && m_Canvas == page)
        page->disableUpdate();
}

// ============================================================================================
// Undoable setters
// ============================================================================================

void ZQGraphic::setFrameSizeConstrainResizeSubgraphics(Size size, bool constrain,
                                                       bool resizeSubgraphics)
{
    if (!finite(size) || !(size.width >= 0) || !(size.height >= 0))
        return;
    if (constrain)
        size = constrainSize(size);
    if (!resizable() || size == m_Frame.size)
        return;
    const Size old = m_Frame.size;
    kvo_.willChange("frameSize");
    recordUndo("Resize", [this, old, constrain, resizeSubgraphics] {
        setFrameSizeConstrainResizeSubgraphics(old, constrain, resizeSubgraphics);
    });
    invalidate();
    m_Frame.size = size;
    // The children's canvas frames hang on this frame's centre and flips too.
    purgeCachedDrawingFrameInCanvasRecursively(true);
    invalidate();
    if (resizeSubgraphics)
        resizeSubgraphicsWithOldSize(old);
    kvo_.didChange("frameSize");
}

void ZQGraphic::setFrameSizeConstrain(Size size, bool constrain)
{
    setFrameSizeConstrainResizeSubgraphics(size, constrain, true);
}

void ZQGraphic::setFrameSize(Size size) { setFrameSizeConstrain(size, false); }

void ZQGraphic::setFrameOrigin(Point origin)
{
    if (platform::isMainThread()) {
        setFrameOriginNow(origin);
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThread([self, origin] { self->setFrameOriginFromThread(origin); });
}

void ZQGraphic::setFrameOriginFromThread(Point origin)
{
    ZQCanvas* page = m_Canvas;
    const bool wasEnabled = page && page->isUpdateEnabled();
    if (page)
        page->enableUpdate();
    setFrameOrigin(origin);
    if (page && !wasEnabled && m_Canvas == page)
        page->disableUpdate();
}

void ZQGraphic::setFrameOriginNow(Point origin)
{
    if (!finite(origin) || !movable() || origin == m_Frame.origin)
        return;
    const Point old = m_Frame.origin;
    kvo_.willChange("frameOrigin");
    recordUndo("Move", [this, old] { setFrameOrigin(old); });
    invalidate();
    m_Frame.origin = origin;
    purgeCachedDrawingFrameInCanvasRecursively(true);
    invalidate();
    kvo_.didChange("frameOrigin");
}

void ZQGraphic::setFrame(const Rect& frame)
{
    if (platform::isMainThread()) {
        setFrameNow(frame);
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThreadAndWait([self, frame] { self->setFrameFromThread(frame); });
}

void ZQGraphic::setFrameFromThread(const Rect& frame) { setFrame(frame); }

void ZQGraphic::setFrameNow(const Rect& frame)
{
    setFrameSize(frame.size);
    setFrameOrigin(frame.origin);
}

void ZQGraphic::setAngle(float angle)
{
    if (platform::isMainThread()) {
        setAngleNow(angle);
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThread([self, angle] { self->setAngleFromThread(angle); });
}

void ZQGraphic::setAngleFromThread(float angle) { setAngle(angle); }

void ZQGraphic::setAngleNow(float angle)
{
    auto scope = announce("angle");
    if (!finite(angle))
        return;
    float a = std::fmod(angle, 360.0f);
    if (a < 0)
        a += 360.0f;
    if (!(a < 360.0f)) // a tiny negative remainder rounds up to 360
        a = 0;
    a += 0.0f; // -0 becomes 0
    if (!rotatable() || a == m_Angle)
        return;
    const float old = m_Angle;
    recordUndo("Rotate", [this, old] { setAngle(old); });
    invalidate();
    m_Angle = a;
    purgeCachedDrawingFrameInCanvasRecursively(true);
    invalidate();
}

void ZQGraphic::setOpacity(float opacity)
{
    auto scope = announce("opacity");
    if (!finite(opacity) || opacity == m_Opacity)
        return;
    const float old = m_Opacity;
    recordUndo("Set Transpancy", [this, old] { setOpacity(old); });
    m_Opacity = opacity;
    invalidate();
}

void ZQGraphic::setLineStyleID(int lineStyleID)
{
    auto scope = announce("lineStyleID");
    const int old = LineStyleID_;
    recordUndo("Set Line Style", [this, old] { setLineStyleID(old); });
    LineStyleID_ = lineStyleID;
}

void ZQGraphic::setFillColor(const std::optional<Color>& color)
{
    auto scope = announce("fillColor");
    // Colours are values here: only "none" again counts as the same colour.
    if (!color && !m_fillColor)
        return;
    const auto old = m_fillColor;
    recordUndo("Set Fill Color", [this, old] { setFillColor(old); });
    m_fillColor = color;
    invalidate();
}

void ZQGraphic::setFlipFlag(Flag flag, bool on, void (ZQGraphic::*setter)(bool))
{
    if (hasFlag(flag) == on)
        return;
    const bool old = !on;
    recordUndo("Mirror & Flip", [this, setter, old] { (this->*setter)(old); });
    invalidate();
    storeFlag(flag, on);
    // The children's canvas frames turn with the mirror.
    purgeCachedDrawingFrameInCanvasRecursively(true);
    invalidate();
}

void ZQGraphic::setFlippedHorizontally(bool flipped)
{
    auto scope = announce("flippedHorizontally");
    setFlipFlag(FlippedHorizontally, flipped, &ZQGraphic::setFlippedHorizontally);
}

void ZQGraphic::setFlippedVertically(bool flipped)
{
    auto scope = announce("flippedVertically");
    setFlipFlag(FlippedVertically, flipped, &ZQGraphic::setFlippedVertically);
}

void ZQGraphic::setStrokeColor(const std::optional<Color>& color)
{
    auto scope = announce("strokeColor");
    if (color == m_StrokeColor)
        return;
    const auto old = m_StrokeColor;
    recordUndo("Set Stroke Color", [this, old] { setStrokeColor(old); });
    m_StrokeColor = color;
    invalidate();
}

void ZQGraphic::setStrokeWidth(float width)
{
    auto scope = announce("strokeWidth");
    if (!finite(width) || width == m_StrokeWidth)
        return;
    const float old = m_StrokeWidth;
    recordUndo("Set Stroke Width", [this, old] { setStrokeWidth(old); });
    invalidate();
    m_StrokeWidth = width;
    // The drawing bounds grow or shrink with the stroke.
    purgeCachedDrawingFrameInCanvasRecursively(false);
    invalidate();
}

void ZQGraphic::setLockFlag(Flag flag, bool on, const char* actionName,
                            void (ZQGraphic::*setter)(bool))
{
    if (hasFlag(flag) == on)
        return;
    invalidate();
    const bool old = !on;
    recordUndo(actionName, [this, setter, old] { (this->*setter)(old); });
    storeFlag(flag, on);
    invalidate();
}

void ZQGraphic::setMovable(bool movable)
{
    auto scope = announce("movable");
    setLockFlag(Movable, movable, "Movable", &ZQGraphic::setMovable);
}

void ZQGraphic::setResizable(bool resizable)
{
    auto scope = announce("resizable");
    setLockFlag(Resizable, resizable, "Resizable", &ZQGraphic::setResizable);
}

void ZQGraphic::setRotatable(bool rotatable)
{
    auto scope = announce("rotatable");
    setLockFlag(Rotatable, rotatable, "Rotatable", &ZQGraphic::setRotatable);
}

void ZQGraphic::setClonerState(bool state)
{
    auto scope = announce("clonerState");
    setLockFlag(ClonerState, state, "Infinite Cloner State", &ZQGraphic::setClonerState);
}

void ZQGraphic::setErasable(bool erasable)
{
    if (hasFlag(Erasable) == erasable) // tested on the calling thread
        return;
    if (platform::isMainThread()) {
        setErasableNow(erasable);
        return;
    }
    if (auto self = sharedSelf())
        platform::postToMainThreadAndWait([self, erasable] { self->setEraseableFromThread(erasable); });
}

void ZQGraphic::setEraseableFromThread(bool erasable) { setErasable(erasable); }

void ZQGraphic::setErasableNow(bool erasable)
{
    auto scope = announce("erasable");
    setLockFlag(Erasable, erasable, "Erasable", &ZQGraphic::setErasable);
}

void ZQGraphic::enableErase() { setErasable(true); }

void ZQGraphic::changeFont(const ZQFontConverter& fontManager)
{
    const ZQTextStorage text = textStorage();
    if (!text)
        return;
    ZQTextStorage before(text->clone());
    recordUndo("Change Text", [this, before] { setTextStorage(ZQTextStorage(before->clone())); });

    const QFont selected = fontManager.selectedFont();
    const double firstSize = firstCharacterFormat(*text).font().pointSizeF();
    const bool sameSize = firstSize == selected.pointSizeF();
    forEachRun(*text, [&](QTextCursor& cursor, const QTextCharFormat& format) {
        const QFont runFont = format.font();
        QFont font;
        if (sameSize) {
            font = fontManager.convertFont(runFont);
            font.setPointSizeF(runFont.pointSizeF());
        } else {
            font = runFont;
            font.setPointSizeF(selected.pointSizeF());
        }
        QTextCharFormat changed;
        changed.setFont(font);
        cursor.mergeCharFormat(changed);
    });
    invalidate();
}

// ============================================================================================
// Setters without undo
// ============================================================================================

void ZQGraphic::setBackgroundColor(const std::optional<Color>& color)
{
    auto scope = announce("backgroundColor");
    if (color == m_BackgroundColor)
        return;
    m_BackgroundColor = color;
    invalidate();
}

void ZQGraphic::setDrawsBackground(bool draws)
{
    auto scope = announce("drawsBackground");
    if (hasFlag(DrawsBackground) == draws)
        return;
    storeFlag(DrawsBackground, draws);
    invalidate();
}

void ZQGraphic::setDrawsStroke(bool draws)
{
    auto scope = announce("drawsStroke");
    if (hasFlag(DrawsStroke) == draws)
        return;
    storeFlag(DrawsStroke, draws);
    invalidate();
}

void ZQGraphic::setDrawsFill(bool draws)
{
    auto scope = announce("drawsFill");
    if (hasFlag(DrawsFill) == draws)
        return;
    storeFlag(DrawsFill, draws);
    invalidate();
}

void ZQGraphic::setHiddenInvalidate(bool hide, bool redraw)
{
    auto scope = announce("hidden");
    if (hasFlag(Hidden) == hide)
        return;
    storeFlag(Hidden, hide);
    if (redraw)
        invalidate();
}

void ZQGraphic::setHidden(bool hide) { setHiddenInvalidate(hide, true); }

void ZQGraphic::toggleTextStorageUnderline(bool underline)
{
    const ZQTextStorage text = textStorage();
    if (!hasText(text))
        return;
    kvo_.willChange("self");
    QTextCharFormat format;
    format.setFontUnderline(underline);
    wholeText(*text).mergeCharFormat(format);
    kvo_.didChange("self");
    invalidate();
}

void ZQGraphic::toggleTextStorageUnderline()
{
    const ZQTextStorage text = textStorage();
    if (!hasText(text))
        return;
    const bool underlined = firstCharacterFormat(*text).fontUnderline();
    QTextCharFormat format;
    format.setFontUnderline(!underlined);
    wholeText(*text).mergeCharFormat(format);
    invalidate();
}

void ZQGraphic::changeAttributes(const ZQAttributeConverter& converter)
{
    const ZQTextStorage text = textStorage();
    if (!hasText(text))
        return;
    const QTextCharFormat converted = converter.convertAttributes(firstCharacterFormat(*text));
    wholeText(*text).setCharFormat(converted);
    invalidate();
}

// ============================================================================================
// Hooks
// ============================================================================================

void ZQGraphic::resizeSubgraphicsWithOldSize(Size oldSize)
{
    for (const auto& child : subgraphics())
        child->resizeWithOldSupergraphicSize(oldSize);
}

void ZQGraphic::resizeWithOldSupergraphicSize(Size) {}
void ZQGraphic::setTextStorage(const ZQTextStorage&) {}
ZQTextStorage ZQGraphic::textStorage() const { return nullptr; }
void ZQGraphic::setImage(const QImage&) {}
QImage ZQGraphic::image() const { return QImage(); }
void ZQGraphic::beginEditing(ZQCanvasEditor*) {}
void ZQGraphic::endEditing() {}
void ZQGraphic::willBeDeleted() {}

// ============================================================================================
// The tree
// ============================================================================================

std::vector<std::shared_ptr<ZQGraphic>> ZQGraphic::subgraphics() const
{
    std::lock_guard lock(ThreadSafeLock_);
    return m_Subgraphics;
}

std::size_t ZQGraphic::subgraphicCount() const
{
    std::lock_guard lock(ThreadSafeLock_);
    return m_Subgraphics.size();
}

std::optional<std::size_t> ZQGraphic::indexOfSubgraphic(const ZQGraphic* graphic) const
{
    std::lock_guard lock(ThreadSafeLock_);
    for (std::size_t i = 0; i < m_Subgraphics.size(); ++i)
        if (m_Subgraphics[i].get() == graphic)
            return i;
    return std::nullopt;
}

bool ZQGraphic::isDescendantOf(const ZQGraphic* ancestor) const
{
    for (const ZQGraphic* g = this; g; g = g->m_Supergraphic)
        if (g == ancestor)
            return true;
    return false;
}

bool ZQGraphic::removalGuardRefuses() const
{
    const bool m = movable(), r = resizable(), t = rotatable(), e = erasable();
    if (!m && !r && !t && !e)
        return true;
    return m && r && t && !e && keepsAspectRatio();
}

void ZQGraphic::insertSubgraphicAtIndex(const std::shared_ptr<ZQGraphic>& graphic, std::size_t index)
{
    PLATFORM_ASSERT(graphic != nullptr, "graphic is nil");
    ZQGraphic* g = graphic.get();
    if (g->m_Supergraphic == this)
        return;
    // A graphic inside itself would make a cycle.
    if (isDescendantOf(g)) {
        platform::log::warning("ZQGraphic: refused to insert a graphic into itself or a descendant");
        return;
    }
    ZQGraphic* oldParent = g->m_Supergraphic;
    if (oldParent) {
        // Decide before anything is recorded: a graphic its removal guard keeps in place stays
        // in its one parent (an undo first makes it erasable, so an undo always passes).
        platform::UndoManager* oldManager = g->undoManager();
        const bool undoing = oldManager && oldManager->isUndoing();
        if (!undoing && g->removalGuardRefuses())
            return;
    }

    if (m_Canvas && m_Canvas->sharedUndoManager()) {
        const std::shared_ptr<platform::UndoManager> manager = m_Canvas->sharedUndoManager();
        if (oldParent) {
            const std::size_t oldIndex = oldParent->indexOfSubgraphic(g).value_or(0);
            oldParent->rememberUndoManager(manager);
            manager->registerUndo(oldParent, [oldParent, graphic, oldIndex] {
                oldParent->insertSubgraphicAtIndex(graphic, oldIndex);
            });
        } else {
            g->rememberUndoManager(manager);
            manager->registerUndo(g, [g] { g->removeFromSupergraphic(); });
        }
    }

    if (oldParent && !g->removeFromSupergraphic())
        return; // cannot happen after the check above; never leave g in two lists
    // Named after the removal inside, so the step reads "Insert Object".
    if (platform::UndoManager* manager = undoManager())
        if (!manager->isUndoing() && !manager->isRedoing())
            manager->setActionName(ZQLocalizedString("Insert Object"));

    {
        std::lock_guard lock(ThreadSafeLock_);
        index = std::min(index, m_Subgraphics.size());
        m_Subgraphics.insert(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(index), graphic);
    }
    g->setSupergraphic(this);
    g->invalidate();
}

void ZQGraphic::addSubgraphic(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (platform::isMainThread()) {
        insertSubgraphicAtIndex(graphic, subgraphicCount());
        return;
    }
    auto self = sharedSelf();
    PLATFORM_ASSERT(self != nullptr, "graphic is not shared");
    platform::postToMainThreadAndWait([self, graphic] { self->addSubgraphic(graphic); });
}

void ZQGraphic::removeSubgraphic(ZQGraphic* graphic)
{
    const auto index = indexOfSubgraphic(graphic);
    if (!index)
        return;
    std::shared_ptr<ZQGraphic> kept;
    {
        std::lock_guard lock(ThreadSafeLock_);
        kept = m_Subgraphics[*index];
    }
    const Rect area = kept->invalidRectInCanvas();
    const std::size_t oldIndex = *index;
    recordUndo("Remove Object", [this, kept, oldIndex] { insertSubgraphicAtIndex(kept, oldIndex); });
    ZQCanvas* page = m_Canvas;
    {
        std::lock_guard lock(ThreadSafeLock_);
        m_Subgraphics.erase(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(oldIndex));
        kept->setSupergraphic(nullptr);
        kept->setCanvas(nullptr);
    }
    if (page)
        page->setNeedsDisplayInRect(area);
}

bool ZQGraphic::removeFromSupergraphic()
{
    const auto keep = sharedSelf(); // the parent may hold the last reference
    if (platform::UndoManager* manager = undoManager())
        if (manager->isUndoing())
            setErasable(true);
    ZQGraphic* parent = m_Supergraphic;
    if (!parent || removalGuardRefuses())
        return false;
    postTree(WillRemoveFromSupergraphicNotification, this);
    parent->removeSubgraphic(this);
    postTree(DidRemoveFromSupergraphicNotification, this);
    return m_Supergraphic != parent;
}

void ZQGraphic::removeSubgraphicsInOrder(const std::vector<std::shared_ptr<ZQGraphic>>& children)
{
    // Where each child stands in the list now, found in one pass over it.
    struct Child {
        const ZQGraphic* graphic;
        std::size_t index;
        bool leaves;
        bool operator<(const Child& other) const { return graphic < other.graphic; }
    };
    std::vector<Child> found;
    found.reserve(children.size());
    for (const auto& child : children)
        if (child && child->m_Supergraphic == this)
            found.push_back({child.get(), 0, false});
    if (found.empty())
        return;
    std::sort(found.begin(), found.end());
    const auto entry = [&found](const ZQGraphic* g) {
        const auto at = std::lower_bound(found.begin(), found.end(), Child{g, 0, false});
        return at != found.end() && at->graphic == g ? &*at : nullptr;
    };
    {
        std::lock_guard lock(ThreadSafeLock_);
        for (std::size_t i = 0; i < m_Subgraphics.size(); ++i)
            if (Child* c = entry(m_Subgraphics[i].get()))
                c->index = i;
    }

    // Each leaving child is announced and recorded with the index it has once the ones before
    // it in the order have left.
    struct Leaving {
        std::shared_ptr<ZQGraphic> graphic;
        Rect area;
    };
    std::vector<Leaving> leaving;
    std::vector<std::size_t> leftBefore;   // the original indices of those, sorted
    leaving.reserve(found.size());
    leftBefore.reserve(found.size());
    for (const auto& child : children) {
        Child* c = child && child->m_Supergraphic == this ? entry(child.get()) : nullptr;
        if (!c || c->leaves)
            continue;
        if (platform::UndoManager* manager = child->undoManager())
            if (manager->isUndoing())
                child->setErasable(true);
        if (child->removalGuardRefuses())
            continue;
        postTree(WillRemoveFromSupergraphicNotification, child.get());
        const auto at = std::lower_bound(leftBefore.begin(), leftBefore.end(), c->index);
        const std::size_t index = c->index - static_cast<std::size_t>(at - leftBefore.begin());
        leftBefore.insert(at, c->index);
        c->leaves = true;
        const Rect area = child->invalidRectInCanvas();
        recordUndo("Remove Object", [this, kept = child, index] { insertSubgraphicAtIndex(kept, index); });
        leaving.push_back({child, area});
    }
    if (leaving.empty())
        return;

    ZQCanvas* page = m_Canvas;
    {
        std::lock_guard lock(ThreadSafeLock_);
        std::erase_if(m_Subgraphics, [&entry](const std::shared_ptr<ZQGraphic>& g) {
            const Child* c = entry(g.get());
            return c && c->leaves;
        });
    }
    for (const Leaving& l : leaving) {
        {
            std::lock_guard lock(ThreadSafeLock_);
            l.graphic->setSupergraphic(nullptr);
            l.graphic->setCanvas(nullptr);
        }
        if (page)
            page->setNeedsDisplayInRect(l.area);
        postTree(DidRemoveFromSupergraphicNotification, l.graphic.get());
    }
}

void ZQGraphic::removeAllSubgraphics()
{
    for (const auto& child : subgraphics())
        child->removeFromSupergraphic();
}

void ZQGraphic::removeAllSubgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind,
                                             bool recursively)
{
    for (const auto& child : subgraphics()) {
        if (isKind(*child))
            child->removeFromSupergraphic();
        else if (recursively)
            child->removeAllSubgraphicsMatching(isKind, true);
    }
}

std::vector<std::shared_ptr<ZQGraphic>>
ZQGraphic::subgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind,
                               bool recursively) const
{
    std::vector<std::shared_ptr<ZQGraphic>> result;
    for (const auto& child : subgraphics()) {
        if (isKind(*child))
            result.push_back(child);
        if (recursively) {
            auto below = child->subgraphicsMatching(isKind, true);
            result.insert(result.end(), below.begin(), below.end());
        }
    }
    return result;
}

void ZQGraphic::removeSubgraphicOnDealloc(ZQGraphic* graphic)
{
    auto it = std::find_if(m_Subgraphics.begin(), m_Subgraphics.end(),
                           [graphic](const auto& g) { return g.get() == graphic; });
    if (it == m_Subgraphics.end())
        return;
    std::shared_ptr<ZQGraphic> child = *it;
    m_Subgraphics.erase(it);
    child->m_Supergraphic = nullptr;
    // A child kept alive elsewhere (an undo step) must not point at a page it left.
    child->clearCanvasLinkOnDealloc();
}

void ZQGraphic::clearCanvasLinkOnDealloc()
{
    m_Canvas = nullptr;
    for (const auto& child : subgraphics())
        child->clearCanvasLinkOnDealloc();
}

void ZQGraphic::moveSubgraphicToIndex(ZQGraphic* graphic, std::size_t index)
{
    const auto current = indexOfSubgraphic(graphic);
    if (!current || index >= subgraphicCount() || *current == index)
        return;
    const std::size_t oldIndex = *current;
    std::weak_ptr<ZQGraphic> weak = graphic->sharedSelf();
    recordUndo("Change Order", [this, weak, oldIndex] {
        if (auto g = weak.lock())
            moveSubgraphicToIndex(g.get(), oldIndex);
    });
    {
        std::lock_guard lock(ThreadSafeLock_);
        auto moved = m_Subgraphics[oldIndex];
        m_Subgraphics.erase(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(oldIndex));
        m_Subgraphics.insert(m_Subgraphics.begin() + static_cast<std::ptrdiff_t>(index), moved);
    }
    postTree(SubgraphicDidChangeZOrderNotification, this);
    graphic->invalidate();
}

void ZQGraphic::bringSubgraphicForward(ZQGraphic* graphic)
{
    const auto index = indexOfSubgraphic(graphic);
    if (index && *index + 1 < subgraphicCount())
        moveSubgraphicToIndex(graphic, *index + 1);
}

void ZQGraphic::sendSubgraphicBackward(ZQGraphic* graphic)
{
    const auto index = indexOfSubgraphic(graphic);
    if (index && *index > 0)
        moveSubgraphicToIndex(graphic, *index - 1);
}

void ZQGraphic::setSupergraphic(ZQGraphic* parent)
{
    if (parent == m_Supergraphic) {
        if (!parent)
            stopPlayAudio();
        return;
    }
    if (parent) {
        postTree(WillMoveToSupergraphicNotification, this);
        m_Supergraphic = parent;
        setCanvas(parent->canvas());
        postTree(DidMoveToSupergraphicNotification, this);
    } else {
        m_Supergraphic = nullptr;
        setCanvas(nullptr);
        stopPlayAudio();
    }
}

void ZQGraphic::setCanvas(ZQCanvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    invalidate();
    m_Canvas = canvas;
    for (const auto& child : subgraphics())
        child->setCanvas(canvas);
    invalidate();
    if (canvas)
        rememberUndoManager(canvas->sharedUndoManager());
}

bool ZQGraphic::hitTestWithBoundingPath(Point point, bool) const
{
    if (hidden())
        return false;
    if (!CachedBoundingPath_)
        boundingPath();
    const BezierPath& path = *CachedBoundingPath_;
    // The box first: most graphics are far from the point.
    const Rect box = path.bounds();
    if (!(point.x >= platform::minX(box) && point.x <= platform::maxX(box) &&
          point.y >= platform::minY(box) && point.y <= platform::maxY(box)))
        return false;
    return path.containsPoint(point);
}

ZQGraphic* ZQGraphic::graphicUnderPointWithBoundingPath(Point point, bool withBoundingPath)
{
    if (!hitTestWithBoundingPath(point, withBoundingPath))
        return nullptr;
    AffineTransform inverse = transform();
    inverse.invert();
    const Point local = inverse.transformPoint(point);
    const auto children = subgraphics();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (ZQGraphic* hit = (*it)->graphicUnderPointWithBoundingPath(local, withBoundingPath))
            return hit;
    return this;
}

std::vector<std::shared_ptr<ZQGraphic>> ZQGraphic::subgraphicsInsideRect(const Rect& rect) const
{
    std::vector<std::shared_ptr<ZQGraphic>> result;
    const auto children = subgraphics();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (platform::containsRect(rect, (*it)->drawingFrame()))
            result.push_back(*it);
    return result;
}

std::vector<std::shared_ptr<ZQGraphic>>
ZQGraphic::subgraphicsIntersectWithRect(const Rect& rect) const
{
    std::vector<std::shared_ptr<ZQGraphic>> result;
    const auto children = subgraphics();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (platform::intersects((*it)->frame(), rect))
            result.push_back(*it);
    return result;
}

void ZQGraphic::setIdentifier(const std::optional<std::string>& identifier)
{
    auto scope = announce("identifier");
    if (identifier && m_Identifier && *identifier == *m_Identifier)
        return;
    m_Identifier = identifier;
    invalidate();
}

ZQGraphic* ZQGraphic::graphicWithIdentifier(const std::string& identifier)
{
    if (m_Identifier && *m_Identifier == identifier)
        return this;
    for (const auto& child : subgraphics())
        if (ZQGraphic* found = child->graphicWithIdentifier(identifier))
            return found;
    return nullptr;
}

// ============================================================================================
// Size rule, frame from bounds, aspect ratio
// ============================================================================================

Size ZQGraphic::constrainSizeWithOption(Size size, int option) const
{
    float w = std::max(1.0f, size.width);
    float h = std::max(1.0f, size.height);
    if (!KeepsAspectRatio_)
        return Size{w, h};
    const float fw = m_Frame.size.width, fh = m_Frame.size.height;
    // A frame without height has no finite ratio: answer the request as it stands.
    if (!(fh != 0) || !finite(fw / fh))
        return Size{w, h};
    const float r = fw / fh;
    switch (option) {
    case 1:
        return r == 0 ? Size{w, 0} : Size{w, w / r};
    case 2:
        return Size{r * h, h};
    default:
        if (r > w / h)
            return Size{r * h, h};
        return r == 0 ? Size{w, 0} : Size{w, w / r};
    }
}

void ZQGraphic::updateFrameFromBounds(const Rect& localRect)
{
    const AffineTransform t = transform();
    BezierPath path = t.transformPath(BezierPath::withRect(localRect));
    if (m_Angle != 0) {
        const Point c = t.transformPoint(Point{platform::midX(localRect), platform::midY(localRect)});
        AffineTransform back;
        back.translate(c.x, c.y);
        back.rotate(m_Angle);
        back.translate(-c.x, -c.y);
        back.invert();
        path = back.transformPath(path);
    }
    setFrame(path.bounds());
    if (platform::UndoManager* manager = undoManager())
        manager->setActionName(ZQLocalizedString("Resize"));
}

void ZQGraphic::setKeepsAspectRatio(bool keeps)
{
    auto scope = announce("keepsAspectRatio");
    if (keeps == KeepsAspectRatio_)
        return;
    invalidate();
    const bool old = KeepsAspectRatio_;
    recordUndo("Keep Aspect Ratio", [this, old] { setKeepsAspectRatio(old); });
    KeepsAspectRatio_ = keeps;
    invalidate();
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
    recordUndo("Changes URL", [this, old] { setURL(old); });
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
    if (AudioPlayer_) {
        if (AudioPlayer_->isPlaying())
            AudioPlayer_->stop();
        AudioPlayer_->setDelegate(nullptr);
        AudioPlayer_.reset();
    }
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

void ZQGraphic::stopPlayAudio()
{
    if (AudioPlayer_ && AudioPlayer_->isPlaying())
        AudioPlayer_->stop();
}

void ZQGraphic::soundDidFinishPlaying(ZQAudioPlayer* sound, bool finished)
{
    if (!finished || !sound || sound != AudioPlayer_.get())
        return;
    const Rect b = bounds();
    const QImage playing = audioPlayingCornerIcon();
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
    if (AudioPlayer_ && AudioPlayer_->isPlaying())
        return cornerIconImage("Object-Audio-Playing.png");
    return cornerIconImage("Object-Audio-Play.png");
}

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
