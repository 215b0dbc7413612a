// The setters of a graphic: those that record their inverse with the page's undo manager, the
// text changes, and those that change a value without undo.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphicInternal.h"

#include "platform/foundation/MainThread.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillray {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using graphic_internal::finite;

namespace {

// Runs f over every run of equal character formats in the text (the runs are collected
// first, since changing a format may split or merge them).
template <class F>
void forEachRun(QTextDocument& text, F f)
{
    struct Run {
        int start, end;
        QTextCharFormat format;
    };
    // The stored positions stay valid only while f leaves the length of the text alone: it may
    // change formats, but must not insert or remove characters.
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
    // characterCount includes the closing paragraph separator, so an empty text counts 1 and the
    // selection stays empty at 0. For "ab" it counts 3 and the cursor ends at 1, where charFormat
    // reports the character just before it, the first one.
    cursor.setPosition(std::min(1, std::max(0, text.characterCount() - 1)), QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

bool hasText(const ZQTextStorage& text) { return text && !text->isEmpty(); }

} // namespace

// ============================================================================================
// Undoable setters
// ============================================================================================

void ZQGraphic::setFrameSizeConstrainResizeSubgraphics(Size size, bool constrain,
                                                       bool resizeSubgraphics)
{
    // Zero sides pass; negative, infinite and not-a-number ones are dropped without an undo step.
    if (!finite(size) || !(size.width >= 0) || !(size.height >= 0))
        return;
    // Constrained before the comparison, so a request that the rule turns back into the current
    // size changes and records nothing.
    if (constrain)
        size = constrainSize(size);
    if (!resizable() || size == m_Frame.size)
        return;
    const Size old = m_Frame.size;
    kvo_.willChange("frameSize");
    // The inverse calls this same setter with the old size, so running it records the opposite
    // step in turn, which is what redo needs. It passes resizeSubgraphics along, so undo treats
    // the children as the change did.
    recordUndo("Resize", [this, old, constrain, resizeSubgraphics] {
        setFrameSizeConstrainResizeSubgraphics(old, constrain, resizeSubgraphics);
    });
    // Called on both sides of the change, since the graphic may cover different areas before and
    // after. The cached canvas frames are purged in between, so that the second call does not work
    // from the old size.
    invalidate();
    m_Frame.size = size;
    // The children's canvas frames hang on this frame's centre and flips too.
    purgeCachedDrawingFrameInCanvasRecursively(true);
    invalidate();
    // The children are resized once this frame already has its new size; the old one is handed
    // over because it can no longer be read from the graphic.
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
    // Off the main thread the move is only queued, so the caller may still read the old origin on
    // return. The captured shared pointer keeps the graphic alive until the task has run; when
    // there is none, nothing is posted.
    if (auto self = sharedSelf())
        platform::postToMainThread([self, origin] { self->setFrameOriginFromThread(origin); });
}

void ZQGraphic::setFrameOriginFromThread(Point origin)
{
    ZQCanvas* page = m_Canvas;
    // Updates are switched on for the length of the move and put back as they were: a page that
    // had them off ends with them off, and one that had them on is left alone.
    const bool wasEnabled = page && page->isUpdateEnabled();
    if (page)
        page->enableUpdate();
    setFrameOrigin(origin);
    // The page is compared again before it is touched, so one that the graphic has left during the
    // move is not switched off.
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
    // Unlike the origin and the angle, this waits for the main thread, so the change has been
    // attempted by the time the caller goes on.
    if (auto self = sharedSelf())
        platform::postToMainThreadAndWait([self, frame] { self->setFrameFromThread(frame); });
}

void ZQGraphic::setFrameFromThread(const Rect& frame) { setFrame(frame); }

void ZQGraphic::setFrameNow(const Rect& frame)
{
    // Size and origin are two separate steps with their own checks and undo records. A graphic
    // that is not resizable can still move, and one that is not movable can still change size.
    setFrameSize(frame.size);
    setFrameOrigin(frame.origin);
}

void ZQGraphic::setAngle(float angle)
{
    if (platform::isMainThread()) {
        setAngleNow(angle);
        return;
    }
    // Queued without waiting, like the origin.
    if (auto self = sharedSelf())
        platform::postToMainThread([self, angle] { self->setAngleFromThread(angle); });
}

void ZQGraphic::setAngleFromThread(float angle) { setAngle(angle); }

void ZQGraphic::setAngleNow(float angle)
{
    auto scope = announce("angle");
    if (!finite(angle))
        return;
    // Brings the angle into 0 up to but not including 360, so that equal directions compare equal
    // below: 725 becomes 5, and -90 stays -90 in fmod and becomes 270 after the addition.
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
    // The value is stored as given, without clamping. Going from 1 to 0.5 crosses the limit tested
    // below and drops the layer, while 0.5 to 0.3 keeps it and only redraws.
    if (!finite(opacity) || opacity == m_Opacity)
        return;
    const float old = m_Opacity;
    recordUndo("Set Transpancy", [this, old] { setOpacity(old); });
    m_Opacity = opacity;
    // What is drawn over the content at full strength goes into it when faded: the layer
    // made for the one is not the other's.
    if ((old >= 1.0f) != (opacity >= 1.0f))
        invalidateLayer();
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
    // Past the test above the flag must hold the opposite of on, so the old value needs no
    // separate reading. The inverse goes through the public setter passed in, not through this
    // helper, so that undo announces the right property as well.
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
    // Changed between the two invalidate calls because a wider stroke covers more than the old one
    // did, and a narrower one leaves a rim behind.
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
    // Shared by the movable, resizable, rotatable, cloner and erasable setters. It does not
    // consult the locks themselves, so a locked graphic can be unlocked again.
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
    // Testing here spares a background caller the blocking trip to the main thread when nothing
    // would change. setLockFlag tests again over there, since the flag may have changed in the
    // meantime.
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
    // The text is edited in place below, so the copy has to be taken first. Undo installs a clone
    // of that copy, so later edits to the installed text leave the snapshot as it was.
    ZQTextStorage before(text->clone());
    recordUndo("Change Text", [this, before] { setTextStorage(ZQTextStorage(before->clone())); });

    const QFont selected = fontManager.selectedFont();
    const double firstSize = firstCharacterFormat(*text).font().pointSizeF();
    // Decides which kind of change is applied. With runs of 12 and 18 points, a selected size of
    // 12 matches the first character, so the fonts are converted and the runs keep 12 and 18. A
    // selected size of 14 differs, so both runs become 14 and keep their own fonts otherwise.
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
        // A fresh format holding nothing but the font: merging it leaves the other properties of
        // the run, such as its colour, untouched.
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
    // The flag is stored even when redraw is false; the caller then takes on the redrawing.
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
    // Carries the underline alone, so merging it over the whole text keeps the fonts and colours
    // of each run.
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
    // The first character decides for the whole text, so a mixed text becomes uniform: if it
    // starts underlined, the underline goes everywhere, otherwise it is added everywhere.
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
    // setCharFormat replaces where mergeCharFormat would add, so the whole text ends up with the
    // converted format of its first character and differences between runs are lost.
    wholeText(*text).setCharFormat(converted);
    invalidate();
}

} // namespace quillray
