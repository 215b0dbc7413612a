/*
 * Holds a rich text in a frame, measures and draws it, and scales its fonts when the frame is
 * resized. The text sits inside the frame less an inset on each side, and a lazily made layout
 * manager is attached to the document for measuring and drawing. setTextStorage and changeFont
 * record the runs and the frame size as a snapshot, and a scaling resize computes the new font
 * sizes from that snapshot. Between beginEditing and endEditing drawing stops, the fonts no longer
 * scale and the height follows the text. Undo actions for text changes hold full copies of the
 * document.
 */
#include "annotation/model/ZQTextGraphic.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/UndoManager.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillray {

using platform::Rect;
using platform::Size;

namespace {

const ZQClassRegistration<ZQTextGraphic> registration("text_graphic");

// The runs of a text in order: for every paragraph but the first its break (one position,
// carrying the paragraph's format), then its fragments.
template <class F>
void forEachRun(const QTextDocument& text, F f)
{
    // The runs cover the text without gaps, so adding up lengths gives positions: two paragraphs
    // "ab" and "cd" give (0, 2), the break (2, 1) and (3, 2). An empty paragraph after the first
    // gives its break alone.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        if (block != text.begin())
            f(block.charFormat(), block.position() - 1, 1, true);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                f(fragment.charFormat(), fragment.position(), fragment.length(), false);
        }
    }
}

// Formats compare by their properties: QTextFormat's own comparison also compares the order
// in which the properties were set.
bool sameFormat(const QTextCharFormat& a, const QTextCharFormat& b)
{
    return a.type() == b.type() && a.properties() == b.properties();
}

// A stretch of equal formatting; a paragraph break counts as one character of it.
struct MergedRun {
    QTextCharFormat format;
    int length;
};

// Runs with adjacent equal formats merged, so that texts that hold the same attributes on the
// same characters compare equal however their fragments were made.
std::vector<MergedRun> mergedRuns(const QTextDocument& text)
{
    std::vector<MergedRun> runs;
    forEachRun(text, [&](const QTextCharFormat& format, int, int length, bool) {
        // Two neighbouring bold fragments of 3 and 2 characters become one run of 5; a break joins
        // in as well when its format is equal.
        if (!runs.empty() && sameFormat(runs.back().format, format))
            runs.back().length += length;
        else
            runs.push_back({format, length});
    });
    return runs;
}

QTextCharFormat firstCharacterFormat(const QTextDocument& text)
{
    const QTextBlock first = text.begin();
    if (first.isValid()) {
        const auto it = first.begin();
        if (!it.atEnd() && it.fragment().isValid())
            return it.fragment().charFormat();
    }
    // An empty first paragraph has no fragment, so the format kept for its break stands in.
    return first.isValid() ? first.charFormat() : QTextCharFormat();
}

// Answers the default font's 12 points for a run without a positive point size of its own, so
// scaling has a number to start from.
float pointSizeOf(const QTextCharFormat& format)
{
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        return static_cast<float>(format.fontPointSize());
    return static_cast<float>(ZQTextLayoutManager::defaultFont().pointSizeF());
}

// Replaces every character of a text, with its formats, by those of another, keeping the
// text object.
void replaceCharacters(QTextDocument& into, const QTextDocument& from)
{
    // One edit block makes the removal and all insertions a single change to the document.
    QTextCursor cursor(&into);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    for (QTextBlock block = from.begin(); block.isValid(); block = block.next()) {
        if (block == from.begin()) {
            // A document keeps one paragraph even when emptied. The first source paragraph reuses
            // it, because insertBlock here would leave an empty paragraph in front.
            cursor.setBlockFormat(block.blockFormat());
            cursor.setBlockCharFormat(block.charFormat());
        } else {
            cursor.insertBlock(block.blockFormat(), block.charFormat());
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                cursor.insertText(it.fragment().text(), it.fragment().charFormat());
    }
    cursor.endEditBlock();
}

// Two missing colours are equal, a missing and a present one are not. Present ones are compared as
// QColor, so a difference lost in that conversion does not count.
bool sameColor(const std::optional<platform::Color>& a, const std::optional<platform::Color>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->toQColor() == b->toQColor();
}

// Keeps the painter's state for a scope.
class PainterStateScope {
public:
    explicit PainterStateScope(QPainter& painter)
        : painter_(painter)
    {
        painter_.save();
    }
    ~PainterStateScope() { painter_.restore(); }
    // Not copyable, since each copy would restore the painter once more than it was saved.
    PainterStateScope(const PainterStateScope&) = delete;
    PainterStateScope& operator=(const PainterStateScope&) = delete;

private:
    QPainter& painter_;
};

} // namespace

// ============================================================================================
// Text storage helpers
// ============================================================================================

bool sameCharactersAndAttributes(const QTextDocument* a, const QTextDocument* b)
{
    // Also covers two missing texts. A missing text and an empty document, however, count as
    // different.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // The cheaper tests on characters come first; the runs are built only for texts with the same
    // characters.
    if (a->characterCount() != b->characterCount() || a->toRawText() != b->toRawText())
        return false;
    const std::vector<MergedRun> ra = mergedRuns(*a), rb = mergedRuns(*b);
    if (ra.size() != rb.size())
        return false;
    for (std::size_t i = 0; i < ra.size(); ++i)
        if (ra[i].length != rb[i].length || !sameFormat(ra[i].format, rb[i].format))
            return false;
    return true;
}

// The clone belongs to the returned storage. Its built-in undo history is switched off, as changes
// are recorded through the graphic's undo manager with whole copies.
ZQTextStorage copyTextStorage(const QTextDocument& text)
{
    ZQTextStorage copy(text.clone());
    copy->setUndoRedoEnabled(false);
    return copy;
}

// ============================================================================================
// Layout
// ============================================================================================

QPaintDevice& ZQTextLayoutManager::layoutDevice()
{
    // Made once at the first call and shared by all texts, which lets prepare() compare device
    // addresses.
    static QImage device = [] {
        // One pixel is enough, since the image only supplies the resolution. At 72 dpi a point
        // equals one layout unit, so a 12-point font has an em of 12 units.
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch: 2835 dots per metre rounds to 72.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

QFont ZQTextLayoutManager::defaultFont()
{
    static const QFont font = [] {
        // No style hint: a run's family that is not installed goes to the system's font
        // substitution, which a hint inherited from here would bypass.
        QFont f(QStringLiteral("Sans Serif"));
        f.setPointSizeF(12);
        return f;
    }();
    return font;
}

// Brings a document to the common layout settings. Each setter is called only on a difference,
// because setting a value again can cost a new layout, and this runs for every measuring and
// drawing.
void ZQTextLayoutManager::prepare(QTextDocument& text)
{
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    if (layout->paintDevice() != &layoutDevice())
        layout->setPaintDevice(&layoutDevice());
    // Qt gives documents a margin by default; here the graphic adds its own inset outside the
    // layout.
    if (text.documentMargin() != 0)
        text.setDocumentMargin(0);
    if (!text.useDesignMetrics())
        text.setUseDesignMetrics(true);
    if (text.defaultFont() != defaultFont())
        text.setDefaultFont(defaultFont());
}

// Keeps a plain pointer to the document, so it must outlive the attachment. The container's width
// has to be set before the call, as it is turned into the wrapping width here.
void ZQTextLayoutManager::attach(QTextDocument& text)
{
    prepare(text);
    text_ = &text;
    // A width of -1 tells Qt not to wrap. Otherwise the padding goes off both sides: width 100
    // with padding 5 wraps at 90, and a container narrower than its padding gives 0.
    const qreal width = container_.width >= ZQTextContainer::unlimited || !std::isfinite(container_.width)
        ? -1.0
        : std::max(0.0, double(container_.width) - 2.0 * container_.lineFragmentPadding);
    if (text.textWidth() != width)
        text.setTextWidth(width);
}

Size ZQTextLayoutManager::usedSize() const
{
    if (!text_)
        return Size{0, 0};
    // The width the lines really take, which can be less than the wrapping width.
    const float width = static_cast<float>(text_->idealWidth());
    const float height = static_cast<float>(text_->documentLayout()->documentSize().height());
    return Size{width, height};
}

// Draws at the painter's origin, so the caller moves the painter to the text area first.
void ZQTextLayoutManager::draw(QPainter& painter) const
{
    if (!text_)
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    // A run without a colour draws black.
    context.palette.setColor(QPalette::Text, Qt::black);
    text_->documentLayout()->draw(&painter, context);
}

// ============================================================================================
// ZQTextGraphic
// ============================================================================================

ZQTextGraphic::ZQTextGraphic() = default;
ZQTextGraphic::~ZQTextGraphic() = default;

void ZQTextGraphic::initWithFrame(const Rect& frame)
{
    ZQGraphic::initWithFrame(frame);
    ScalesContentsWhenResize_ = true;
}

void ZQTextGraphic::initWithFrameTextStorage(const Rect& frame, const ZQTextStorage& text)
{
    initWithFrame(frame);
    setTextStorage(text);
    // setTextStorage marks the graphic as modified when it takes a new text; the initial text is
    // not to count as a change.
    Modified_ = false;
    ScalesContentsWhenResize_ = true;
}

bool ZQTextGraphic::hasText() const { return m_TextStorage && !m_TextStorage->isEmpty(); }

// Makes the manager at the first use. draw() and naturalSizeForWidth() call this while they hold
// LayerMutex_, so the mutex has to allow locking again on the same thread.
ZQTextLayoutManager& ZQTextGraphic::layoutManager() const
{
    std::lock_guard lock(LayerMutex_);
    if (!LayoutManager_)
        LayoutManager_ = std::make_unique<ZQTextLayoutManager>();
    return *LayoutManager_;
}

void ZQTextGraphic::setTextStorage(const ZQTextStorage& text)
{
    // An equal text changes nothing and records no undo, but the snapshot is still renewed.
    // Passing the graphic's own storage therefore makes its present fonts and frame the new basis
    // for scaling.
    if (sameCharactersAndAttributes(text.get(), m_TextStorage.get())) {
        recordAttributes();
        return;
    }
    Modified_ = true;
    // Copied before the change, because replaceCharacters rewrites the existing document in place.
    // That document object is kept as long as there is a new text, so pointers to it stay valid.
    const ZQTextStorage before = m_TextStorage ? copyTextStorage(*m_TextStorage) : nullptr;
    recordUndo("Change Text",
               [this, before] { setTextStorage(before ? copyTextStorage(*before) : nullptr); });
    if (!text)
        m_TextStorage.reset();
    else if (m_TextStorage)
        replaceCharacters(*m_TextStorage, *text);
    else
        m_TextStorage = copyTextStorage(*text);
    invalidate();
    recordAttributes();
}

// Renews the snapshot that scaleFontsToFrame works from. Since later resizes start from these
// sizes and not from already scaled ones, rounding does not build up over a series of them.
void ZQTextGraphic::recordAttributes()
{
    AttributeRuns_.clear();
    if (m_TextStorage)
        forEachRun(*m_TextStorage, [this](const QTextCharFormat& format, int, int length, bool paragraphBreak) {
            AttributeRuns_.push_back({format, length, paragraphBreak});
        });
    WidthSnapshot_ = m_Frame.size.width;
    HeightSnapshot_ = m_Frame.size.height;
}

// Both the given width and the answer include the insets. With an inset of 5, a width of 110 lays
// the text out in a container of 100; if it uses 80 x 30, the answer is 90 x 40. Without text only
// the insets remain.
Size ZQTextGraphic::naturalSizeForWidth(float width) const
{
    std::lock_guard lock(LayerMutex_);
    const Size inset = textContainerInset();
    Size used{0, 0};
    if (hasText()) {
        ZQTextLayoutManager& manager = layoutManager();
        // A manager that already served this text stays attached; otherwise the attachment lasts
        // just for the measuring.
        const bool wasAttached = manager.attachedText() == m_TextStorage.get();
        manager.textContainer().width = width - 2 * inset.width;
        manager.attach(*m_TextStorage);
        used = manager.usedSize();
        if (!wasAttached)
            manager.detach();
    }
    return Size{used.width + 2 * inset.width, used.height + 2 * inset.height};
}

// The largest float stands for no limit, so that lines break only where the text itself breaks
// them.
Size ZQTextGraphic::naturalSize() const
{
    return naturalSizeForWidth(std::numeric_limits<float>::max());
}

float ZQTextGraphic::drawnWidth() const
{
    if (!hasText())
        return 0;
    return naturalSize().width - 2 * textContainerInset().width;
}

// Resizes the frame and, if asked, scales the fonts along with it. The undo action repeats the
// call with the old size and the same two flags, so undoing scales the fonts back as well.
void ZQTextGraphic::setFrameSizeConstrainWithScale(Size size, bool constrain, bool scale)
{
    if (size == m_Frame.size)
        return;
    const Size old = m_Frame.size;
    recordUndo("Resize", [this, old, constrain, scale] { setFrameSizeConstrainWithScale(old, constrain, scale); });
    {
        // This one action describes the resize.
        platform::UndoRegistrationPause pause(undoManager());
        ZQGraphic::setFrameSizeConstrain(size, constrain);
    }
    // A zero snapshot side means there is no earlier size to scale from.
    if (!scale || !hasText() || WidthSnapshot_ == 0 || HeightSnapshot_ == 0)
        return;
    scaleFontsToFrame();
}

void ZQTextGraphic::setFrameSizeConstrain(Size size, bool constrain)
{
    // Resizes that do not say whether to scale follow the current setting, which is off during
    // editing.
    setFrameSizeConstrainWithScale(size, constrain, ScalesContentsWhenResize_);
}

// Scales each recorded font size by the smaller growth of the text area, so the text fits both
// ways. With an inset of 5 and no padding, a snapshot of 110 x 60 has an area of 100 x 50; a frame
// of 210 x 85 has 200 x 75, giving 2 and 1.5, so 12 points become 18. The caller must have checked
// that there is text.
void ZQTextGraphic::scaleFontsToFrame()
{
    const Size inset = textContainerInset();
    const float p = textContainer().lineFragmentPadding;
    // A snapshot taken while the text area had no extent gives no factor: the fonts stay.
    const float snapshotWidth = WidthSnapshot_ - 2 * p - 2 * inset.width;
    const float snapshotHeight = HeightSnapshot_ - 2 * inset.height;
    // Written as negated comparisons so that NaN is turned away too.
    if (!(snapshotWidth > 0) || !(snapshotHeight > 0))
        return;
    const float f = std::min((m_Frame.size.width - 2 * p - 2 * inset.width) / snapshotWidth,
                             (m_Frame.size.height - 2 * inset.height) / snapshotHeight);
    // A frame no larger than its insets gives a factor of zero or less, and the fonts stay as they
    // are.
    if (!std::isfinite(f) || !(f > 0))
        return;

    QTextDocument& text = *m_TextStorage;
    const int end = text.characterCount() - 1; // the last position before the final break
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    int position = 0;
    for (const AttributeRun& run : AttributeRuns_) {
        // The runs come from the snapshot and may reach past a text shortened since then, so
        // positions are held to its end.
        if (position > end)
            break;
        QTextCharFormat change;
        const float size = pointSizeOf(run.format) * f;
        // The change holds only the size, so merging leaves family, weight and colour alone.
        change.setFontPointSize(size);
        if (run.paragraphBreak) {
            // A break's format belongs to the paragraph it opens, which starts one position later:
            // a break at 2 puts the cursor at 3.
            cursor.setPosition(std::min(position + 1, end));
            cursor.mergeBlockCharFormat(change);
        } else {
            cursor.setPosition(position);
            cursor.setPosition(std::min(position + run.length, end), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(change);
        }
        position += run.length;
    }
    cursor.endEditBlock();
    invalidate();
}

// Changes the fonts through the base class and enlarges the frame if the unwrapped text became
// wider. The width and size from before are read first, as the change overwrites them.
void ZQTextGraphic::changeFont(const ZQFontConverter& fontManager)
{
    if (!m_TextStorage)
        return;
    const float w0 = drawnWidth();
    const float p0 = pointSizeOf(firstCharacterFormat(*m_TextStorage));
    platform::UndoManager* manager = undoManager();
    {
        // Joins the font change and the resize into one undo step.
        platform::UndoGroupScope group(manager);
        ZQGraphic::changeFont(fontManager);
        // The new fonts become the basis for later scaling; the old snapshot would bring the
        // former sizes back.
        recordAttributes();
        const float w1 = drawnWidth();
        const float p1 = pointSizeOf(firstCharacterFormat(*m_TextStorage));
        // A text that drew no width gives no ratio to widen by.
        if (w1 > w0 && w0 > 0) {
            const float iw = textContainerInset().width;
            const float width = p1 != p0 ? 2 * iw + (m_Frame.size.width - iw) * (w1 / w0) : m_Frame.size.width;
            // Resized without scaling, because the fonts already have their new size.
            setFrameSizeConstrainWithScale(naturalSizeForWidth(width), false, false);
        }
    }
    // Set once the group is closed, so the step as a whole carries this name; during undo or redo
    // the name is left alone.
    if (manager && !manager->isUndoing() && !manager->isRedoing())
        manager->setActionName(ZQLocalizedString("Change Text"));
}

// The first character's colour speaks for the whole text. None means that no colour is set there,
// although such text is drawn black.
std::optional<platform::Color> ZQTextGraphic::strokeColor() const
{
    if (!hasText())
        return std::nullopt;
    const QTextCharFormat format = firstCharacterFormat(*m_TextStorage);
    if (!format.hasProperty(QTextFormat::ForegroundBrush) || format.foreground().style() == Qt::NoBrush)
        return std::nullopt;
    return platform::Color::fromQColor(format.foreground().color());
}

void ZQTextGraphic::setStrokeColor(const std::optional<platform::Color>& color)
{
    if (!m_TextStorage || sameColor(strokeColor(), color))
        return;
    const ZQTextStorage before = copyTextStorage(*m_TextStorage);
    recordUndo("Set Stroke Color", [this, before] { setTextStorage(copyTextStorage(*before)); });
    QTextCursor cursor(m_TextStorage.get());
    cursor.beginEditBlock();
    if (color) {
        cursor.select(QTextCursor::Document);
        QTextCharFormat change;
        change.setForeground(color->toQColor());
        cursor.mergeCharFormat(change);
        // Paragraph formats take the colour too, so that text later typed into an empty paragraph
        // has it.
        for (QTextBlock block = m_TextStorage->begin(); block.isValid(); block = block.next()) {
            cursor.setPosition(block.position());
            cursor.mergeBlockCharFormat(change);
        }
    } else {
        // Collected beforehand, since changing formats can split or join the fragments being
        // walked.
        std::vector<std::pair<int, int>> ranges;
        forEachRun(*m_TextStorage, [&](const QTextCharFormat&, int position, int length, bool paragraphBreak) {
            if (!paragraphBreak)
                ranges.emplace_back(position, length);
        });
        for (const auto& [position, length] : ranges) {
            cursor.setPosition(position);
            cursor.setPosition(position + length, QTextCursor::KeepAnchor);
            // Merging can add or replace properties but not remove them. The run's format is
            // therefore read, stripped of its colour and set as a whole.
            QTextCharFormat format = cursor.charFormat();
            format.clearForeground();
            cursor.setCharFormat(format);
        }
    }
    cursor.endEditBlock();
    invalidate();
}

void ZQTextGraphic::setFillColor(const std::optional<platform::Color>& color)
{
    if (color == m_fillColor)
        return;
    ZQGraphic::setFillColor(color);
}

// Hands the text to an editor. Begin and end must come in pairs: a second begin would save the
// false set here as the value to restore.
void ZQTextGraphic::beginEditing(ZQCanvasEditor* editor)
{
    {
        auto scope = announce("canSetOpacity");
        Editor_ = editor;
    }
    {
        // Switching the aspect rule belongs to the editing mode and is kept out of the undo
        // history.
        platform::UndoRegistrationPause pause(undoManager());
        setKeepsAspectRatio(false);
    }
    SavedScalesContentsWhenResize_ = ScalesContentsWhenResize_;
    // While editing, a frame that grows with the typed text must not enlarge the fonts.
    ScalesContentsWhenResize_ = false;
    invalidate();
}

void ZQTextGraphic::endEditing()
{
    // Removal at the end may drop the last other reference to this graphic while the method still
    // runs.
    const std::shared_ptr<ZQGraphic> keepAlive = sharedSelf();
    {
        auto scope = announce("canSetOpacity");
        Editor_ = nullptr;
    }
    {
        platform::UndoRegistrationPause pause(undoManager());
        setKeepsAspectRatio(true);
    }
    ScalesContentsWhenResize_ = SavedScalesContentsWhenResize_;
    invalidate();
    // A graphic left without text goes away, unless it carries an audio file. This comes last,
    // after the editing state has been put back.
    if (!hasText() && audioFile().isEmpty())
        removeFromSupergraphic();
}

// Adjusts a wished size: by the text area's aspect ratio if that is kept, by the text's height
// during editing, and not at all otherwise. Option 1 keeps the width, option 2 the height.
Size ZQTextGraphic::constrainSizeWithOption(Size size, int option) const
{
    const Size inset = textContainerInset();
    const float iw = inset.width, ih = inset.height;
    if (keepsAspectRatio()) {
        const float areaWidth = m_Frame.size.width - 2 * iw;
        const float areaHeight = m_Frame.size.height - 2 * ih;
        float tw = std::max(minimumTextAreaExtent, size.width - 2 * iw);
        float th = std::max(minimumTextAreaExtent, size.height - 2 * ih);
        const float a = areaWidth / areaHeight;
        // A text area without height (or width) has no ratio: no aspect rule then.
        if (areaHeight > 0 && areaWidth >= 0 && std::isfinite(a)) {
            // An area of zero width has ratio 0, which cannot be divided by; the height becomes 0
            // instead.
            const auto heightForWidth = [&] { return a == 0 ? 0.0f : tw / a; };
            switch (option) {
            case 1:
                th = heightForWidth();
                break;
            case 2:
                tw = a * th;
                break;
            default:
                // Enlarges the side that falls short, so neither is cut. At a ratio of 2, an area
                // of 120 x 80 becomes 160 x 80 and one of 200 x 50 becomes 200 x 100.
                if (a > tw / th)
                    tw = a * th;
                else
                    th = heightForWidth();
                break;
            }
        }
        return Size{tw + 2 * iw, th + 2 * ih};
    }
    if (Editor_) {
        const float w = std::max(2 * iw + minimumTextAreaExtent, size.width);
        // The height may exceed what the text needs at this width but not fall below it.
        return Size{w, std::max(size.height, naturalSizeForWidth(w).height)};
    }
    return size;
}

void ZQTextGraphic::draw(QPainter& painter, const Rect&)
{
    if (Editor_)
        return;
    std::lock_guard lock(LayerMutex_);
    if (!hasText())
        return;
    const Size inset = textContainerInset();
    PainterStateScope state(painter);
    painter.translate(inset.width, inset.height);
    ZQTextLayoutManager& manager = layoutManager();
    // The same width as in the SVG export, so both break lines at the same places.
    manager.textContainer().width = bounds().size.width - 2 * inset.width;
    manager.attach(*m_TextStorage);
    manager.draw(painter);
    // The manager holds no pointer to the document between drawings.
    manager.detach();
}

void ZQTextGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    ZQGraphic::encodeWithCoder(coder);
    const Size inset = textContainerInset();
    // The file holds the text area, not the frame: with an inset of 5, a 110 x 60 frame at (20,
    // 20) is written as 100 x 50 at (25, 25). Decoding adds the insets back.
    const Rect area = platform::makeRect(m_Frame.origin.x + inset.width, m_Frame.origin.y + inset.height,
                                         m_Frame.size.width - 2 * inset.width,
                                         m_Frame.size.height - 2 * inset.height);
    coder.encodeString(platform::toString(area), "zqi_frame");
    coder.encodeRichText(m_TextStorage.get(), "zqi_rich_text");
}

void ZQTextGraphic::initWithCoder(KeyedDecoder& coder)
{
    ZQGraphic::initWithCoder(coder);
    const Size inset = textContainerInset();
    const Rect area = m_Frame;
    const bool wasMovable = movable(), wasResizable = resizable();
    // Both flags are raised while the frame is grown, so a locked graphic can be adjusted too, and
    // get their read values back afterwards.
    storeFlag(Movable, true);
    storeFlag(Resizable, true);
    setFrameOrigin(platform::Point{area.origin.x - inset.width, area.origin.y - inset.height});
    const Size grown{area.size.width + 2 * inset.width, area.size.height + 2 * inset.height};
    setFrameSizeConstrainWithScale(grown, false, false);
    // A size the setter refuses (negative, from a file made elsewhere) is kept grown all the
    // same, so that writing the graphic again gives back the text area that was read.
    if (m_Frame.size != grown && std::isfinite(grown.width) && std::isfinite(grown.height))
        m_Frame.size = grown;
    storeFlag(Movable, wasMovable);
    storeFlag(Resizable, wasResizable);
    // Follows the growing of the frame, because the snapshot taken in here must hold the final
    // size.
    setTextStorage(coder.decodeRichText("zqi_rich_text"));
    ScalesContentsWhenResize_ = true;
    Modified_ = true;
}

std::shared_ptr<ZQGraphic> ZQTextGraphic::copyWithZone() const
{
    auto copy = ZQGraphic::copyWithZone();
    if (auto* text = dynamic_cast<ZQTextGraphic*>(copy.get())) {
        text->setTextStorage(m_TextStorage);
        // Cleared after setTextStorage, which sets it when the copy receives a new text.
        text->Modified_ = false;
        text->ScalesContentsWhenResize_ = true;
    }
    return copy;
}

} // namespace quillray
