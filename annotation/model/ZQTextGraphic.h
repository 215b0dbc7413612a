#pragma once
// ZQTextGraphic: a piece of rich text shown inside the frame, laid out to the frame's width
// less the text inset (10 x 10 on every side). Resizing scales the fonts from a snapshot of
// the text's runs, so the graphic behaves like a picture of its text. While the canvas editor
// edits it in place the graphic draws nothing, keeps no aspect ratio, does not scale, and its
// size rule keeps it at least as tall as its text. Its stroke colour is the text colour.
//
// Layout runs at 72 dpi: a 10-point font is 10 canvas units on every screen. The layout
// manager is the text document's own layout on a 72-dpi paint device, with a document margin
// of 0 and design metrics; the text container is its width.
//
// ZQURLGraphic (ZQURLGraphic.h) is a text graphic that cannot be edited.
#include "annotation/model/ZQGraphic.h"

#include <QTextCharFormat>

#include <memory>
#include <mutex>
#include <vector>

class QPaintDevice;

namespace quillray {

// Whether two texts have the same characters and the same character format on each of them
// (none equals none only).
bool sameCharactersAndAttributes(const QTextDocument* a, const QTextDocument* b);
// A text storage of its own with the same characters and attributes.
ZQTextStorage copyTextStorage(const QTextDocument& text);

// The width a text is laid out to; the height is unlimited.
struct ZQTextContainer {
    // Any width at least this large lays out without a width limit.
    static constexpr float unlimited = 1.0e6f;
    float width = unlimited;
    float lineFragmentPadding = 0;
};

// Lays out one text at a time at 72 dpi (a point is a canvas unit).
class ZQTextLayoutManager {
public:
    // The 72-dpi device every text graphic lays out on (also for editing and export).
    static QPaintDevice& layoutDevice();
    // Sets a text up for our layout (device, margin 0, design metrics, default font).
    static void prepare(QTextDocument& text);
    // The default font of a run without one: the sans family at 12 points.
    static QFont defaultFont();

    ZQTextContainer& textContainer() { return container_; }
    const ZQTextContainer& textContainer() const { return container_; }

    // Lays the text out to the container's width; the layout stays attached until detach.
    void attach(QTextDocument& text);
    void detach() { text_ = nullptr; }
    QTextDocument* attachedText() const { return text_; }
    // The size of the rectangle the attached text uses.
    platform::Size usedSize() const;
    // Draws the glyph backgrounds, then the glyphs, with the text's top left at (0, 0).
    void draw(QPainter& painter) const;

private:
    ZQTextContainer container_;
    QTextDocument* text_ = nullptr;
};

class ZQTextGraphic : public ZQGraphic {
public:
    // One run of the snapshot: a character format and the number of positions it covers
    // (a paragraph break counts one and carries its paragraph's format).
    struct AttributeRun {
        QTextCharFormat format;
        int length = 0;
        bool paragraphBreak = false;
    };
    // The smallest extent of the text area (frame less the insets) the size rule gives.
    static constexpr float minimumTextAreaExtent = 28;

    ZQTextGraphic();
    ~ZQTextGraphic() override;

    void initWithFrame(const platform::Rect& frame) override;
    // initWithFrame, then setTextStorage; not modified, scaling on.
    void initWithFrameTextStorage(const platform::Rect& frame, const ZQTextStorage& text);
    void initWithCoder(KeyedDecoder& coder) override;
    void encodeWithCoder(KeyedEncoder& coder) const override;
    std::shared_ptr<ZQGraphic> copyWithZone() const override;
    std::string xmlClassName() const override { return "text_graphic"; }

    // The text itself, shared: changes to it change the graphic.
    ZQTextStorage textStorage() const override { return m_TextStorage; }
    // "Change Text". An equal text only takes a new snapshot; none removes the text.
    void setTextStorage(const ZQTextStorage& text) override;

    ZQTextLayoutManager& layoutManager() const;
    ZQTextContainer& textContainer() const { return layoutManager().textContainer(); }

    // The snapshot font scaling starts from: the runs and the frame size now.
    void recordAttributes();
    const std::vector<AttributeRun>& attributeRuns() const { return AttributeRuns_; }
    platform::Size snapshotSize() const { return platform::Size{WidthSnapshot_, HeightSnapshot_}; }

    // The frame size the text needs at a frame width; (20, 20) for an empty text.
    platform::Size naturalSizeForWidth(float width) const;
    platform::Size naturalSize() const;

    // "Resize", one undo action; with scale the fonts follow the size.
    void setFrameSizeConstrainWithScale(platform::Size size, bool constrain, bool scale);
    void setFrameSizeConstrain(platform::Size size, bool constrain) override;

    bool scalesContentsWhenResize() const { return ScalesContentsWhenResize_; }
    void setScalesContentsWhenResize(bool scales) { ScalesContentsWhenResize_ = scales; }
    bool modified() const { return Modified_; }
    void setModified(bool modified) { Modified_ = modified; }
    ZQCanvasEditor* editor() const { return Editor_; }

    // The base font change, with the frame grown to the wider text.
    void changeFont(const ZQFontConverter& fontManager) override;

    // The text's foreground colour (of its first character); none without text or colour.
    std::optional<platform::Color> strokeColor() const override;
    // "Set Stroke Color": the foreground of the whole text, undone as a text replacement.
    void setStrokeColor(const std::optional<platform::Color>& color) override;
    void setFillColor(const std::optional<platform::Color>& color) override;

    bool isEditable() const override { return true; }
    void beginEditing(ZQCanvasEditor* editor) override;
    void endEditing() override;

    platform::Size constrainSizeWithOption(platform::Size size, int option) const override;
    void draw(QPainter& painter, const platform::Rect& rect) override;

    // The laid-out text as SVG: a group inset by the text inset holding one `text` per line
    // (ZQSVGExporter.cpp).
    void ZQSVGExporterDrawInElement(ZQXmlElement& element) const override;
    // Appends one run of a line as a `tspan` with its font, colour and styles.
    void insertTextToElementWithAttributes(const QString& text, ZQXmlElement& element,
                                           const QTextCharFormat& attributes) const;

protected:
    ZQCanvasEditor* Editor_ = nullptr;
    ZQTextStorage m_TextStorage;
    std::vector<AttributeRun> AttributeRuns_;
    float WidthSnapshot_ = 0;
    float HeightSnapshot_ = 0;
    mutable std::unique_ptr<ZQTextLayoutManager> LayoutManager_;
    bool Modified_ = false;
    bool ScalesContentsWhenResize_ = false;
    bool SavedScalesContentsWhenResize_ = false;

private:
    bool hasText() const;
    // The width of the text laid out without a width limit.
    float drawnWidth() const;
    void scaleFontsToFrame();
};

} // namespace quillray
