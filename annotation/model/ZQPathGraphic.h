#pragma once
// ZQPathGraphic: a graphic whose content is an outline. The outline is stored as given and
// stretched, when it is used, into the graphic's bounds, so resizing the frame reshapes the
// drawn outline without touching the stored one. It is filled and stroked, can end in a
// square, circle, diamond or arrow at either end, is dashed by its line style (the table of
// "LineStyles.plist"), shows a white highlight while selected and is hit-tested along the
// stroke instead of by its bounding box.
#include "annotation/model/ZQGraphic.h"

#include <memory>
#include <optional>
#include <vector>

namespace quillray {

class ZQPathGraphic : public ZQGraphic {
public:
    // Endings drawn at the outline's last point (head) and first point (tail).
    enum EndingStyle : int {
        EndingNone = 0,
        EndingSquare = 1,
        EndingCircle = 2,
        EndingDiamond = 3,
        EndingArrow = 4,
    };

    ZQPathGraphic();
    ~ZQPathGraphic() override;

    // Out of line, so every use of the class links in its class-id registration.
    std::string xmlClassName() const override;
    void initWithCoder(KeyedDecoder& coder) override;
    void encodeWithCoder(KeyedEncoder& coder) const override;
    std::shared_ptr<ZQGraphic> copyWithZone() const override;
    // A copy with every property but the outline, for a caller that gives it an outline of its
    // own at once (the eraser's pieces): the outline is not copied only to be replaced.
    std::shared_ptr<ZQPathGraphic> copyWithoutPath() const;

    // ---- Outline -----------------------------------------------------------------------

    // Stores a copy of the outline (round joins) and drops the stretched outline and the
    // layer; not undoable. None removes the outline.
    void setPath(const std::optional<platform::BezierPath>& path);
    // The same, taking over the given outline's storage.
    void setPath(std::optional<platform::BezierPath>&& path);
    // The stored outline as given.
    const std::optional<platform::BezierPath>& originalPath() const { return OriginalPath_; }
    // The stored outline stretched into the bounds, with round caps and joins; made on demand
    // and kept until the outline or the size changes. None without an outline.
    virtual std::shared_ptr<const platform::BezierPath> path() const;
    // Drops the stretched outline (the argument is not used).
    void updatePath(const std::optional<platform::BezierPath>& ignored = std::nullopt);
    // Covers the canvas-space path: the frame becomes its bounds (a side of 0 becomes 1), and
    // the outline the path in local space.
    void updateWithPath(const platform::BezierPath& canvasPath);

    // The stretch of an outline into the current bounds: an axis of no extent is not scaled
    // and lies on the bounds' centre line. The identity without a path.
    platform::AffineTransform localPathTransform(const platform::BezierPath* path) const;
    platform::AffineTransform localPathTransform() const;
    // The stretched outline shrunk, about its minimum corner, to the bounds less twice the
    // stroke width on each axis.
    platform::AffineTransform localPathTransformForFill() const;
    std::optional<platform::BezierPath> fillPath() const;

    // Replaces curves by straight segments where a subclass needs that; nothing here.
    virtual void flattenPathIfNeeded() {}

    // ---- Endings, dashes, highlight ----------------------------------------------------

    int headStyle() const { return HeadStyle_; }
    int tailStyle() const { return TailStyle_; }
    // "Set Head Style" / "Set Tail Style". A style outside 0-4 is stored as 0 (no ending).
    void setHeadStyle(int style);
    void setTailStyle(int style);

    // Dash pattern counted in stroke widths; empty draws a solid stroke. Not undoable.
    const std::vector<float>& dashLineStyle() const { return DashLineStyle_; }
    void setDashLineStyle(const std::vector<float>& pattern);
    // The "dashPattern" of the id in "LineStyles.plist" ("dashLineStylesList" -> "<id>"),
    // read anew on every call; empty when the file, the table, the entry or the pattern is
    // missing.
    static std::vector<float> patternDerivedFromLineStyleID(int lineStyleID);
    // Dash lengths in path units for a pattern at a stroke width: an even entry of exactly 1
    // stays 1, every other entry is multiplied by the width.
    static std::vector<float> dashLengths(const std::vector<float>& pattern, float strokeWidth);

    bool drawHighlightPath() const { return drawHighlightPath_; }
    // Drops the layer on a change; does not ask for a redraw.
    void setDrawHighlightPath(bool draw);

    // The outline of one ending at the end point e, pointing away from the point f; none when
    // the two coincide or the style draws nothing.
    static std::optional<platform::BezierPath> endingShape(platform::Point e, platform::Point f,
                                                           float strokeWidth, int style);
    // Fills the ending and clips it out of the rectangle being drawn, so the stroke drawn
    // afterwards leaves it alone. An unknown style is logged and draws nothing.
    void drawGraphicEnding(QPainter& painter, platform::Point end, platform::Point from,
                           const platform::Rect& rect, int style) const;
    // The end and from points of the head and tail endings; none when the outline is too short
    // or the two points coincide.
    struct EndingPoints {
        platform::Point end;
        platform::Point from;
    };
    static std::optional<EndingPoints> headEndingPoints(const platform::BezierPath& path);
    static std::optional<EndingPoints> tailEndingPoints(const platform::BezierPath& path);

    // Whether draw paints nothing but the outline stroked solid in one colour with round caps
    // and joins, at full opacity and without a turn: then stroking pieces of the outline one
    // after the other covers what stroking it whole covers.
    bool drawsAsPlainStroke() const;

    // ---- Replaced operations -----------------------------------------------------------

    void draw(QPainter& painter, const platform::Rect& rect) override;
    void drawOverOwnContent(QPainter& painter, const platform::Rect& rect) override;
    void setLineStyleID(int lineStyleID) override;
    // Keeps the frame; refused on a frame with a side of 0 except while undoing or redoing.
    void setStrokeWidth(float width) override;
    void setStrokeColor(const std::optional<platform::Color>& color) override;
    void setFillColor(const std::optional<platform::Color>& color) override;
    void setFrameSizeConstrainResizeSubgraphics(platform::Size size, bool constrain,
                                                bool resizeSubgraphics) override;
    bool hitTestWithBoundingPath(platform::Point point, bool withBoundingPath) const override;
    platform::Size constrainSizeWithOption(platform::Size size, int option) const override;
    // The size unchanged; the shell and the circle tool ask it.
    static platform::Size constrainSizeWithStrokeWidth(platform::Size size, float strokeWidth);

    // The outline as an SVG `path` with its fill, stroke and dashes (ZQSVGExporter.cpp).
    void ZQSVGExporterDrawInElement(ZQXmlElement& element) const override;

protected:
    void dropPathCache();

    mutable std::shared_ptr<const platform::BezierPath> Path_;
    int HeadStyle_ = 0;
    int TailStyle_ = 0;
    std::vector<float> DashLineStyle_;
    std::optional<platform::BezierPath> OriginalPath_;
    bool drawHighlightPath_ = false;

private:
    // The cap, join and dashes the stroke and its highlight are drawn with.
    platform::BezierPath strokeAttributes() const;
    // The part of the outline a redraw of rect strokes; none when it strokes the whole.
    std::optional<QPainterPath> strokedPartNear(const platform::BezierPath& outline, const platform::Rect& rect,
                                                const platform::BezierPath& pen) const;
    void drawHighlight(QPainter& painter, const QPainterPath& stroked, platform::BezierPath& pen) const;
    // The outline as Qt draws it, made once for each outline path() gives when it is short (a
    // page's redraw strokes the outline, and its highlight, again and again).
    QPainterPath painterPathOf(const std::shared_ptr<const platform::BezierPath>& outline) const;
    struct PainterPathCache {
        std::shared_ptr<const platform::BezierPath> outline; // held, so its address is not reused
        QPainterPath path;
    };
    mutable PainterPathCache PainterPath_;
    // Whether the highlight is drawn over the own content (and its layer) rather than in it.
    bool highlightDrawnOver() const;

    // The frame size under which OriginalPath_ was read from an archive; none once the outline
    // is set anew. While the size is the same, writing gives the outline exactly as it was
    // read, so an archive read and written again keeps every printed decimal.
    std::optional<platform::Size> ArchivedOutlineSize_;
    // The inset frame as read and the frame and stroke width it was grown to: while both are
    // the same, the frame is written as read (adding and taking off a width such as 3.0666667
    // does not always give the same float back).
    struct ArchivedFrame {
        platform::Rect inset;
        platform::Rect frame;
        float strokeWidth = 0;
    };
    std::optional<ArchivedFrame> ArchivedFrame_;
};

} // namespace quillray
