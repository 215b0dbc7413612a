#pragma once
// ZQGraphic: the base of everything drawn on a page, and every page's root.
//
// State: the frame in the parent's space before rotation and flips, the angle, opacity,
// colours, stroke width, thirteen flags, the owned children (index 0 at the back), unowned
// links to the parent and the page, identifier, link, audio note, line style and owner id.
//
// Made in two phases, always held by shared_ptr:
//     auto g = ZQGraphic::create<ZQGraphic>(platform::makeRect(0, 0, 100, 50));
// The constructor leaves every field zero or none (the state reading starts from); create()
// then calls the virtual initWithFrame, so a subclass's overriding setters run for the
// defaults. Decoding goes through ZQClassRegistry and initWithCoder.
//
// Coordinate spaces: local (bounds at (0, 0, w, h)), parent (where the frame lies) and canvas
// (the page's space, the parent space of the root). A local point is mirrored within the
// frame for each flip, turned about the frame's centre by the angle (from +x towards +y) and
// placed at the frame.
//
// Changes go through the setters: they ignore equal values, respect the locking flags,
// record their inverse with the page's undo manager under a localized action name, and ask
// the page to redraw the old and the new area. The model is changed on the main thread; the
// setters listed in their comments re-run themselves there when called on another thread.
//
// Members are defined by topic: ZQGraphic.cpp (creation, copying, coding, undo support, the
// hooks), ZQGraphicGeometry.cpp (transform, bounds, conversions, redraw areas),
// ZQGraphicDrawing.cpp (drawing, the layer's use, redraw requests), ZQGraphicSetters.cpp
// (undoable setters, text changes, setters without undo), ZQGraphicTree.cpp (children,
// parent and page links, hit tests, identifiers), ZQGraphicResizing.cpp (size rule, anchor
// points and their setters) and ZQGraphicAttachments.cpp (link, audio note, corner icons,
// owner, thumbnail).
#include "annotation/model/KeyValueAnnouncer.h"
#include "annotation/model/ZQArchivable.h"
#include "annotation/model/ZQAudioPlayer.h"
#include "annotation/model/ZQGraphicLayer.h"

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/BezierPath.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <QFont>
#include <QImage>
#include <QTextCharFormat>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class QTextDocument;

namespace platform {
class UndoManager;
}

namespace quillray {

class DrawView;
class ZQCanvas;
class ZQCanvasEditor;
class ZQXmlElement;

// What changeFont asks of the font panel: the font selected there and the conversion of a
// font towards the panel's choice (family, traits, size).
class ZQFontConverter {
public:
    virtual ~ZQFontConverter() = default;
    virtual QFont selectedFont() const = 0;
    virtual QFont convertFont(const QFont& font) const = 0;
};

// What changeAttributes asks of the attribute panel.
class ZQAttributeConverter {
public:
    virtual ~ZQAttributeConverter() = default;
    virtual QTextCharFormat convertAttributes(const QTextCharFormat& attributes) const = 0;
};

// Text storage of the text hooks: rich text in a QTextDocument.
using ZQTextStorage = std::shared_ptr<QTextDocument>;

class ZQGraphic : public ZQArchivable, public ZQAudioPlayerDelegate {
public:
    // The flags, from the least significant bit; bits 13-31 are reserved and stay 0.
    enum Flag : std::uint32_t {
        FlippedHorizontally = 1u << 0,
        FlippedVertically = 1u << 1,
        DrawsBackground = 1u << 2,
        DrawsStroke = 1u << 3,
        Hidden = 1u << 4,
        Movable = 1u << 5,
        Resizable = 1u << 6,
        Rotatable = 1u << 7,
        Erasable = 1u << 8,
        ClonerState = 1u << 9,
        DrawsFill = 1u << 10,
        OpenURLByClickIcon = 1u << 11,
        PlayAudioByClickIcon = 1u << 12,
    };

    // Notifications of the tree (object: the graphic, or the parent for the z-order one).
    static constexpr const char* WillMoveToSupergraphicNotification =
        "ZQGraphicWillMoveToSupergraphicNotification";
    static constexpr const char* DidMoveToSupergraphicNotification =
        "ZQGraphicDidMoveToSupergraphicNotification";
    static constexpr const char* WillRemoveFromSupergraphicNotification =
        "ZQGraphicWillRemoveFromSupergraphicNotification";
    static constexpr const char* DidRemoveFromSupergraphicNotification =
        "ZQGraphicDidRemoveFromSupergraphicNotification";
    static constexpr const char* SubgraphicDidChangeZOrderNotification =
        "ZQGraphicSubgraphicDidChangeZOrderNotification";

    // The zero state; use create() for a usable graphic.
    ZQGraphic();
    ~ZQGraphic() override;

    // ---- Creation, copying, coding -------------------------------------------------------

    // A new T through init (frame (0, 0, 10, 10)) or initWithFrame.
    template <class T = ZQGraphic>
    static std::shared_ptr<T> create()
    {
        auto g = std::make_shared<T>();
        g->init();
        return g;
    }
    template <class T = ZQGraphic>
    static std::shared_ptr<T> create(const platform::Rect& frame)
    {
        auto g = std::make_shared<T>();
        g->initWithFrame(frame);
        return g;
    }

    void init();
    // The defaults, set through the setters (no page yet: nothing is recorded or redrawn).
    virtual void initWithFrame(const platform::Rect& frame);
    void initWithCoder(KeyedDecoder& coder) override;
    void encodeWithCoder(KeyedEncoder& coder) const override;
    // A new graphic of the receiver's own class with the receiver's state and copies of its
    // children; no page and no parent.
    virtual std::shared_ptr<ZQGraphic> copyWithZone() const;
    // A new graphic of the receiver's own class in its zero state (through the class
    // registry, by xmlClassName).
    virtual std::shared_ptr<ZQGraphic> newInstance() const;

    std::string xmlClassName() const override { return "graphic"; }
    std::string xmlNodeName() const override { return "zqi_graphic"; }

    // Captions for imported links and audio notes.
    static ZQTextStorage attributeStringForDisplayName(const std::string& name);
    static ZQTextStorage attributeStringForURL(const QUrl& url);
    static ZQTextStorage attributeStringForAudio(const std::string& text);

    // ---- Getters -------------------------------------------------------------------------

    ZQCanvas* canvas() const { return m_Canvas; }
    const platform::Rect& frame() const { return m_Frame; }
    float angle() const { return m_Angle; }
    virtual float opacity() const { return m_Opacity; }
    virtual std::optional<platform::Color> fillColor() const { return m_fillColor; }
    std::optional<platform::Color> backgroundColor() const { return m_BackgroundColor; }
    virtual std::optional<platform::Color> strokeColor() const { return m_StrokeColor; }
    virtual float strokeWidth() const { return m_StrokeWidth; }
    const std::optional<std::string>& identifier() const { return m_Identifier; }
    virtual int lineStyleID() const { return LineStyleID_; }
    virtual bool wantsLayer() const { return WantsLayer_; }
    // A group answers YES: its children show no corner icons.
    virtual bool isGroupGraphic() const { return false; }
    std::uint32_t flags() const { return m_Flags; }

    bool flippedHorizontally() const { return hasFlag(FlippedHorizontally); }
    bool flippedVertically() const { return hasFlag(FlippedVertically); }
    bool drawsBackground() const { return hasFlag(DrawsBackground); }
    virtual bool drawsStroke() const { return hasFlag(DrawsStroke); }
    bool hidden() const { return hasFlag(Hidden); }
    bool movable() const { return hasFlag(Movable); }
    bool resizable() const { return hasFlag(Resizable); }
    bool rotatable() const { return hasFlag(Rotatable); }
    bool erasable() const { return hasFlag(Erasable); }
    bool clonerState() const { return hasFlag(ClonerState); }
    virtual bool drawsFill() const { return hasFlag(DrawsFill); }
    bool openURLByClickIcon() const { return hasFlag(OpenURLByClickIcon); }
    bool playAudioByClickIcon() const { return hasFlag(PlayAudioByClickIcon); }

    // The page's undo manager, or none off a page.
    platform::UndoManager* undoManager() const;
    // Observers of this graphic's properties ("frame", "frameSize", "frameOrigin", "angle",
    // and every other setter's key).
    KeyValueAnnouncer& keyValueAnnouncer() const { return kvo_; }

    // ---- Geometry (local, parent and canvas spaces) --------------------------------------

    // Local space to parent space.
    platform::AffineTransform transform() const;
    platform::Rect bounds() const;
    // The bounds grown by half the stroke width on every side.
    platform::Rect drawingBounds() const;
    // The drawing bounds mapped into the parent's space (cached).
    platform::BezierPath boundingPath() const;
    platform::Rect drawingFrame() const;
    // The drawing bounds grown by 1 more, mapped into canvas space.
    platform::BezierPath boundingPathInCanvas() const;
    // Its bounding box (cached; the zero rectangle means not cached).
    platform::Rect drawingFrameInCanvas() const;

    // Conversions towards / from an ancestor, or canvas space for target none. A target that
    // is not an ancestor gives no path, the zero rectangle or the zero point.
    std::optional<platform::BezierPath> convertPathToGraphic(const platform::BezierPath& path,
                                                             const ZQGraphic* target) const;
    std::optional<platform::BezierPath> convertPathFromGraphic(const platform::BezierPath& path,
                                                               const ZQGraphic* target) const;
    platform::Rect convertRectToGraphic(const platform::Rect& rect, const ZQGraphic* target) const;
    platform::Rect convertRectFromGraphic(const platform::Rect& rect,
                                          const ZQGraphic* target) const;
    platform::Point convertPointToGraphic(platform::Point point, const ZQGraphic* target) const;
    platform::Point convertPointFromGraphic(platform::Point point, const ZQGraphic* target) const;
    // The linear part of each inverse transform only: a component may come out negative.
    platform::Size convertSizeFromGraphic(platform::Size size, const ZQGraphic* target) const;

    // Empties both geometry caches, and with recursively those of every descendant.
    void purgeCachedDrawingFrameInCanvasRecursively(bool recursively);
    // Counts every change, in any graphic, of a list of children or of where a graphic lies:
    // what was worked out from the frames and lists at one count holds while it stays.
    static std::uint64_t arrangementSerial();
    static void noteArrangementChanged();

    // Redraw areas.
    platform::Rect invalidRect() const;
    platform::Rect invalidRectToGraphic(const platform::Rect& rect, const ZQGraphic* target) const;
    platform::Rect invalidRectInCanvas() const;

    // ---- Drawing ------------------------------------------------------------------------

    void setWantsLayer(bool wantsLayer);
    void invalidateLayer();
    bool hasLayer() const;
    // The layer's size in device pixels (empty without one).
    QSize layerPixelSize() const;
    // Draws the graphic and its subtree; the clip rectangle is in the parent's space and the
    // painter's transform maps the parent's space. The view may be none.
    void drawInViewClipRect(QPainter& painter, DrawView* view, const platform::Rect& clipRect);
    // The own content in local space: the base fills and strokes its bounds.
    virtual void draw(QPainter& painter, const platform::Rect& rect);
    // Drawn over the own content, its layer's or its own, in the same space; kept out of the
    // layer (a selection's highlight). The base draws nothing.
    virtual void drawOverOwnContent(QPainter& painter, const platform::Rect& rect);
    virtual void drawCornerIcons(QPainter& painter, const platform::Rect& rect);
    virtual void postDraw(QPainter& painter, const platform::Rect& rect);

    // ---- Undoable setters ---------------------------------------------------------------

    // "Resize". Refuses a negative or NaN side; constrain applies constrainSize first.
    virtual void setFrameSizeConstrainResizeSubgraphics(platform::Size size, bool constrain,
                                                        bool resizeSubgraphics);
    virtual void setFrameSizeConstrain(platform::Size size, bool constrain);
    void setFrameSize(platform::Size size);
    // "Move". Off the main thread it re-runs there and returns at once.
    void setFrameOrigin(platform::Point origin);
    // The size, then the origin ("Resize" then "Move"). Off the main thread it re-runs there
    // and waits.
    void setFrame(const platform::Rect& frame);
    // "Rotate", normalised into [0, 360); a value that is not finite is refused. Off the main
    // thread it re-runs there and returns at once.
    void setAngle(float angle);
    virtual void setOpacity(float opacity);                            // "Set Transpancy"
    virtual void setLineStyleID(int lineStyleID);                      // "Set Line Style"
    virtual void setFillColor(const std::optional<platform::Color>& color);   // "Set Fill Color"
    void setFlippedHorizontally(bool flipped);                         // "Mirror & Flip"
    void setFlippedVertically(bool flipped);                           // "Mirror & Flip"
    virtual void setStrokeColor(const std::optional<platform::Color>& color); // "Set Stroke Color"
    virtual void setStrokeWidth(float width);                          // "Set Stroke Width"
    void setMovable(bool movable);                                     // "Movable"
    void setResizable(bool resizable);                                 // "Resizable"
    void setRotatable(bool rotatable);                                 // "Rotatable"
    void setClonerState(bool state);                                   // "Infinite Cloner State"
    // "Erasable". Off the main thread it re-runs there and waits.
    void setErasable(bool erasable);
    void enableErase();
    // "Change Text"; nothing for a graphic without text.
    virtual void changeFont(const ZQFontConverter& fontManager);

    // Re-runs posted from other threads.
    void setFrameOriginFromThread(platform::Point origin);
    void setFrameFromThread(const platform::Rect& frame);
    void setAngleFromThread(float angle);
    void setEraseableFromThread(bool erasable);
    void setNeedsDisplayInRectFromThread(const platform::Rect& rect);

    // ---- Setters without undo -----------------------------------------------------------

    void setBackgroundColor(const std::optional<platform::Color>& color);
    void setDrawsBackground(bool draws);
    void setDrawsStroke(bool draws);
    void setDrawsFill(bool draws);
    void setHiddenInvalidate(bool hidden, bool invalidate);
    void setHidden(bool hidden);
    virtual void toggleTextStorageUnderline(bool underline);
    virtual void toggleTextStorageUnderline();
    virtual void changeAttributes(const ZQAttributeConverter& converter);

    // ---- Redraw requests ----------------------------------------------------------------

    // The whole graphic (the page's invalidateGraphic); posted to the main thread from others.
    void invalidate();
    // A local rectangle; an empty one does nothing.
    void setNeedsDisplayInRect(const platform::Rect& rect);

    // ---- Resizing, text and image hooks -------------------------------------------------

    virtual void resizeSubgraphicsWithOldSize(platform::Size oldSize);
    virtual void resizeWithOldSupergraphicSize(platform::Size oldSize);
    virtual void setTextStorage(const ZQTextStorage& text);
    virtual ZQTextStorage textStorage() const;
    virtual void setImage(const QImage& image);
    virtual QImage image() const;
    virtual bool isEditable() const { return false; }
    virtual void beginEditing(ZQCanvasEditor* editor);
    virtual void endEditing();
    virtual platform::Size textContainerInset() const { return platform::Size{10, 10}; }

    // ---- The tree -----------------------------------------------------------------------

    // A snapshot of the children, back to front.
    std::vector<std::shared_ptr<ZQGraphic>> subgraphics() const;
    std::size_t subgraphicCount() const;
    ZQGraphic* supergraphic() const { return m_Supergraphic; }
    // This graphic's owning pointer (none for one not made by create or the registry).
    std::shared_ptr<ZQGraphic> sharedSelf();
    std::shared_ptr<const ZQGraphic> sharedSelf() const;

    // "Insert Object". The index is clamped to the child count. Refuses none (a programming
    // error), the graphic itself and its ancestors, and a graphic whose removal guard keeps it
    // in its current parent.
    void insertSubgraphicAtIndex(const std::shared_ptr<ZQGraphic>& graphic, std::size_t index);
    // On top. Off the main thread it re-runs there and waits.
    void addSubgraphic(const std::shared_ptr<ZQGraphic>& graphic);
    // "Remove Object".
    void removeSubgraphic(ZQGraphic* graphic);
    // Leaves the parent unless the removal guard refuses; true when it left.
    bool removeFromSupergraphic();
    // Takes the children out as removeFromSupergraphic takes each of them, in the order given
    // (the same guard, notifications, redraw requests and "Remove Object" undo steps), but
    // closes up the child list once for all of them. Graphics that are not children are
    // passed over.
    void removeSubgraphicsInOrder(const std::vector<std::shared_ptr<ZQGraphic>>& children);
    void removeAllSubgraphics();
    // isKind tells whether a graphic is of the class in question.
    template <class T>
    void removeAllSubgraphicsWhichIsKindOfClass(bool recursively)
    {
        removeAllSubgraphicsMatching([](const ZQGraphic& g) { return dynamic_cast<const T*>(&g); },
                                     recursively);
    }
    virtual void removeAllSubgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind,
                                              bool recursively);
    template <class T>
    std::vector<std::shared_ptr<T>> subgraphicsOfClass(bool recursively) const
    {
        std::vector<std::shared_ptr<T>> result;
        for (const auto& g : subgraphicsMatching(
                 [](const ZQGraphic& g) { return dynamic_cast<const T*>(&g) != nullptr; },
                 recursively))
            result.push_back(std::dynamic_pointer_cast<T>(g));
        return result;
    }
    std::vector<std::shared_ptr<ZQGraphic>>
    subgraphicsMatching(const std::function<bool(const ZQGraphic&)>& isKind, bool recursively) const;
    // Detaches every child without undo, notification or lock (destruction only), all at once:
    // a page of many thousands of graphics goes in one pass. The children are handed back.
    std::vector<std::shared_ptr<ZQGraphic>> removeSubgraphicsOnDealloc();
    // "Change Order"; the index must lie inside the list.
    void moveSubgraphicToIndex(ZQGraphic* graphic, std::size_t index);
    void bringSubgraphicForward(ZQGraphic* graphic);
    void sendSubgraphicBackward(ZQGraphic* graphic);
    // Index of a child, or none.
    std::optional<std::size_t> indexOfSubgraphic(const ZQGraphic* graphic) const;
    // Whether this graphic is the other one or lies below it.
    bool isDescendantOf(const ZQGraphic* ancestor) const;
    virtual void willBeDeleted();

    void setSupergraphic(ZQGraphic* parent);
    void setCanvas(ZQCanvas* canvas);
    // Clears the page link of the whole subtree without redrawing (a page being destroyed).
    void clearCanvasLinkOnDealloc();

    // Hit testing (point in the parent's space).
    virtual bool hitTestWithBoundingPath(platform::Point point, bool withBoundingPath) const;
    bool hitTest(platform::Point point) const { return hitTestWithBoundingPath(point, false); }
    virtual ZQGraphic* graphicUnderPointWithBoundingPath(platform::Point point,
                                                         bool withBoundingPath);
    ZQGraphic* graphicUnderPoint(platform::Point point)
    {
        return graphicUnderPointWithBoundingPath(point, false);
    }
    // Rectangle queries in local space, front to back.
    std::vector<std::shared_ptr<ZQGraphic>> subgraphicsInsideRect(const platform::Rect& rect) const;
    // Only those the caller still wants, asked of each one inside before it is taken (a lasso
    // passes over the thousands it has selected already).
    std::vector<std::shared_ptr<ZQGraphic>>
    subgraphicsInsideRect(const platform::Rect& rect, const std::function<bool(const ZQGraphic*)>& wanted) const;
    std::vector<std::shared_ptr<ZQGraphic>>
    subgraphicsIntersectWithRect(const platform::Rect& rect) const;

    // No undo; a redraw after a change.
    void setIdentifier(const std::optional<std::string>& identifier);
    ZQGraphic* graphicWithIdentifier(const std::string& identifier);

    // ---- Anchor points and resizing -----------------------------------------------------
    // Defined with the resizing code (ZQGraphicResizing.cpp).

    // The size rule: at least 1 on each side, and the current frame's ratio when the graphic
    // keeps its aspect ratio. Options: 0 grows to contain the request, 1 the width leads,
    // 2 the height leads.
    virtual platform::Size constrainSizeWithOption(platform::Size size, int option) const;
    platform::Size constrainSize(platform::Size size) const { return constrainSizeWithOption(size, 0); }
    // Moves and resizes so the new bounds cover on screen what the local rectangle covers now.
    virtual void updateFrameFromBounds(const platform::Rect& localRect);
    bool keepsAspectRatio() const { return KeepsAspectRatio_; }
    // "Keep Aspect Ratio".
    void setKeepsAspectRatio(bool keeps);

    platform::Point center() const;
    platform::Point topLeft() const;
    platform::Point topRight() const;
    platform::Point bottomLeft() const;
    platform::Point bottomRight() const;
    platform::Point centerLeft() const;
    platform::Point centerRight() const;
    platform::Point centerTop() const;
    platform::Point centerBottom() const;
    void setTopLeft(platform::Point p);
    void setTopRight(platform::Point p);
    void setBottomLeft(platform::Point p);
    void setBottomRight(platform::Point p);
    void setCenterLeft(platform::Point p);
    void setCenterRight(platform::Point p);
    void setCenterTop(platform::Point p);
    void setCenterBottom(platform::Point p);
    void setTopLeftKeepAspectRatio(platform::Point p, bool keep);
    void setTopRightKeepAspectRatio(platform::Point p, bool keep);
    void setBottomLeftKeepAspectRatio(platform::Point p, bool keep);
    void setBottomRightKeepAspectRatio(platform::Point p, bool keep);
    void setCenterLeftKeepAspectRatio(platform::Point p, bool keep);
    void setCenterRightKeepAspectRatio(platform::Point p, bool keep);
    void setCenterTopKeepAspectRatio(platform::Point p, bool keep);
    void setCenterBottomKeepAspectRatio(platform::Point p, bool keep);

    virtual platform::Point startPoint() const { return {}; }
    virtual void setStartPoint(platform::Point) {}
    virtual platform::Point endPoint() const { return {}; }
    virtual void setEndPoint(platform::Point) {}

    // ---- Link, audio note, corner icons, owner ------------------------------------------
    // Defined with the attachments (ZQGraphicAttachments.cpp).

    const QUrl& URL() const { return URL_; }
    void setURL(const QUrl& url);                            // "Changes URL"
    const std::string& URLDisplayName() const { return URLDisplayName_; }
    void setURLDisplayName(const std::string& name);         // "Changes URL Display Name"
    void setOpenURLByClickIcon(bool open);
    const QUrl& audioFile() const { return AudioFile_; }
    virtual void setAudioFile(const QUrl& file);             // "Changes Audio"
    void setPlayAudioByClickIcon(bool play);
    // Stops the audio note's player when it plays; the player stays.
    void stopPlayAudio();
    // The player made so far for the audio note (none until player() makes one).
    const std::shared_ptr<ZQAudioPlayer>& audioPlayer() const { return AudioPlayer_; }
    // The player for the audio note, made on first request.
    std::shared_ptr<ZQAudioPlayer> player();
    // The player's callback: a finished sound of this graphic redraws the icon area.
    void soundDidFinishPlaying(ZQAudioPlayer* sound, bool finished) override;
    // An image of the graphic alone.
    QImage graphicThumbnail() const;

    int ownerID() const { return OwnerID_; }
    void setOwnerID(int ownerID);
    bool canBeEraseBy(int eraserID) const { return eraserID == 0 || eraserID == OwnerID_; }

    // Icon images (null when the graphic shows none) and their local rectangles.
    QImage audioCornerIcon() const;
    QImage audioPlayingCornerIcon() const;
    QImage URLCornerIcon() const;
    platform::Rect audioCornerIconRect() const;
    platform::Rect URLCornerIconRect() const;
    platform::Rect URLCornerIconRectForPlayingAudio() const;
    // The corner hooks nothing draws.
    QImage bottomLeftCornerIcon() const;
    QImage bottomRightCornerIcon() const;
    QImage topLeftCornerIcon() const;
    QImage topRightCornerIcon() const;
    platform::Rect bottomLeftCornerIconRect() const;
    platform::Rect bottomRightCornerIconRect() const;
    platform::Rect topLeftCornerIconRect() const;
    platform::Rect topRightCornerIconRect() const;

    // Named icon images of the bundle, shared; a null image when missing.
    static QImage cornerIconImage(const std::string& name);

    // ---- SVG export (defined with the exporter, ZQSVGExporter.cpp) -----------------------

    // The graphic's `g`: its transform, its own content faded by its opacity, then each
    // child's group, back to front.
    virtual std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation() const;
    // Appends the own content in local space; here a red placeholder frame of the bounds.
    virtual void ZQSVGExporterDrawInElement(ZQXmlElement& element) const;

protected:
    bool hasFlag(Flag f) const { return (m_Flags & f) != 0; }
    void storeFlag(Flag f, bool on);
    // Announces a property change around a setter call ("angle" for setAngle, ...).
    KeyValueAnnouncer::Scope announce(std::string_view key) const
    {
        return KeyValueAnnouncer::Scope(kvo_, key);
    }
    // The undo discipline: names the step unless undoing or redoing and registers the
    // inverse with this graphic as target. Without a manager it does nothing.
    // The inverse becomes a function only when there is a manager to hold it.
    template <class Inverse>
    void recordUndo(std::string_view actionName, Inverse&& inverse)
    {
        if (recordsUndo())
            recordUndoNow(actionName, std::function<void()>(std::forward<Inverse>(inverse)));
    }
    // Registers an inverse without naming the step.
    template <class Inverse>
    void registerUndo(Inverse&& inverse)
    {
        if (recordsUndo())
            registerUndoNow(std::function<void()>(std::forward<Inverse>(inverse)));
    }
    // Whether the graphic is on a page with an undo manager.
    bool recordsUndo() const;
    void recordUndoNow(std::string_view actionName, std::function<void()> inverse);
    void registerUndoNow(std::function<void()> inverse);

    // Fields (the archive's and the copy's state).
    ZQCanvas* m_Canvas = nullptr;
    platform::Rect m_Frame;
    float m_Angle = 0;
    float m_Opacity = 0;
    std::optional<platform::Color> m_fillColor;
    std::uint32_t m_Flags = 0;
    std::vector<std::shared_ptr<ZQGraphic>> m_Subgraphics;
    ZQGraphic* m_Supergraphic = nullptr;
    std::optional<platform::Color> m_BackgroundColor;
    std::optional<platform::Color> m_StrokeColor;
    float m_StrokeWidth = 0;
    bool KeepsAspectRatio_ = false;
    std::optional<std::string> m_Identifier;
    std::string URLDisplayName_;
    QUrl URL_;
    QUrl AudioFile_;
    std::shared_ptr<ZQAudioPlayer> AudioPlayer_;
    int LineStyleID_ = 0;
    ZQGraphicLayer CGLayer_;
    bool WantsLayer_ = false;
    mutable std::recursive_mutex ThreadSafeLock_;
    // Guards the layer; subclasses take it for caches of their own.
    mutable std::recursive_mutex LayerMutex_;
    // The manager this graphic last recorded with, held weakly: its actions hold the graphic,
    // so a strong hold here would keep both alive for ever once the page lets go of them.
    std::weak_ptr<platform::UndoManager> CachedUndoManager_;
    // Managers this graphic recorded with before the current one.
    std::vector<std::weak_ptr<platform::UndoManager>> earlierUndoManagers_;
    mutable platform::Rect CachedDrawingFrameInCanvas_;
    mutable std::optional<platform::BezierPath> CachedBoundingPath_;
    mutable std::optional<platform::Rect> CachedDrawingFrame_; // the path's bounds
    int OwnerID_ = 0;
    // The children's drawing frames in the list's order, as of one arrangement serial: a lasso
    // asks a page of thousands which lie inside its bounds on every step that grows them. A
    // copy of a graphic starts without them.
    struct SubgraphicFrames {
        std::vector<platform::Rect> frames;
        std::uint64_t serial = 0;
        bool made = false;
        SubgraphicFrames() = default;
        SubgraphicFrames(const SubgraphicFrames&) {}
        SubgraphicFrames& operator=(const SubgraphicFrames&)
        {
            frames.clear();
            made = false;
            return *this;
        }
    };
    mutable SubgraphicFrames SubgraphicFrames_; // under ThreadSafeLock_

private:
    // The own content through the layer, made or remade for the painter's device mapping when
    // the budgets allow; false when it must be drawn without one.
    bool drawOwnContentThroughLayer(QPainter& painter, DrawView* view, const platform::Rect& localBounds,
                                    const platform::Rect& localClip);
    // The own content at the painter's opacity, faded once as a whole.
    void drawOwnContentFaded(QPainter& painter, const platform::Rect& localClip);
    // Local space to canvas space, through every ancestor.
    QTransform transformToCanvasQ() const;
    void rememberUndoManager(const std::shared_ptr<platform::UndoManager>& manager);
    void invalidateNow();
    void setNeedsDisplayInRectNow(const platform::Rect& rect);
    void setFrameOriginNow(platform::Point origin);
    void setFrameNow(const platform::Rect& frame);
    void setAngleNow(float angle);
    void setErasableNow(bool erasable);
    void setLockFlag(Flag flag, bool on, const char* actionName,
                     void (ZQGraphic::*setter)(bool));
    void setFlipFlag(Flag flag, bool on, void (ZQGraphic::*setter)(bool));
    bool removalGuardRefuses() const;
    std::optional<platform::BezierPath> convertPathToGraphicImpl(const platform::BezierPath& path,
                                                                 const ZQGraphic* target) const;

    mutable KeyValueAnnouncer kvo_;
};

} // namespace quillray
