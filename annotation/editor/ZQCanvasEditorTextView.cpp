/*
 * Shows a shared text document in a transparent, borderless edit widget that sizes itself to the
 * text instead of scrolling. An edit goes through didChangeText to the delegate first, then the
 * frame is fitted and frameDidChange lets the editor carry the new frame over to the graphic. The
 * text has to be set before the wrapping mode, because that mode is written into the current
 * document. Without a delegate, edits and focus losses go no further.
 */
#include "annotation/editor/ZQCanvasEditorTextView.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQTextGraphic.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillray {

using platform::Rect;
using platform::Size;

ZQCanvasEditorTextView::ZQCanvasEditorTextView(ZQCanvasEditor* editor)
    : QTextEdit(editor)
{
    hide();
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text is painted in the viewport, so both widgets and the Base colour must stay clear for
    // the canvas to show behind the glyphs.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    // A run without a colour is black, as the graphic draws it.
    colors.setColor(QPalette::Text, Qt::black);
    setPalette(colors);
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    setFont(ZQTextLayoutManager::defaultFont());
    setLineWrapMode(QTextEdit::NoWrap);
    connect(this, &QTextEdit::textChanged, this, &ZQCanvasEditorTextView::didChangeText);
}

ZQCanvasEditorTextView::~ZQCanvasEditorTextView() = default;

void ZQCanvasEditorTextView::setTextStorage(const std::shared_ptr<QTextDocument>& text, float scale)
{
    // Installing and preparing a document must not pass for an edit by the user, so textChanged
    // stays silent until the end.
    const QSignalBlocker quiet(this);
    scale_ = scale > 0 && std::isfinite(scale) ? scale : 1;
    text_ = text;
    if (!text_)
        return;
    setDocument(text_.get());
    ZQTextLayoutManager::prepare(*text_);
    if (scale_ != 1) {
        // The text's points become view pixels: 72 x scale dots per inch (2835 per metre).
        scaledDevice_ = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
        // At scale 2 this gives 5670 dots per metre, about 144 dpi, so 12 point text is laid out
        // 24 pixels high.
        const int dots = int(std::lround(2835.0 * scale_));
        scaledDevice_->setDotsPerMeterX(dots);
        scaledDevice_->setDotsPerMeterY(dots);
        text_->documentLayout()->setPaintDevice(scaledDevice_.get());
    }
    // The undo setting belongs to the document, so the one made in the constructor does not reach
    // this text.
    text_->setUndoRedoEnabled(true);
}

void ZQCanvasEditorTextView::setFrame(const Rect& frame)
{
    // An unchanged frame sends no signal, so fitting text that kept its size does not touch the
    // graphic.
    if (frame == frame_)
        return;
    if (ZQCanvasView* editor = qobject_cast<ZQCanvasView*>(parentWidget()))
        editor->setNeedsDisplayInRect(frame_);
    frame_ = frame;
    placeWidget();
    if (ZQCanvasView* editor = qobject_cast<ZQCanvasView*>(parentWidget()))
        editor->setNeedsDisplayInRect(frame_);
    // Sent last, because the editor reads frame() in its slot.
    emit frameDidChange();
}

void ZQCanvasEditorTextView::setFrameSize(Size size)
{
    setFrame(Rect{frame_.origin, size});
}

void ZQCanvasEditorTextView::placeWidget()
{
    // The widget covers the float frame.
    const int left = int(std::floor(frame_.origin.x));
    const int top = int(std::floor(frame_.origin.y));
    const int right = int(std::ceil(frame_.origin.x + frame_.size.width));
    const int bottom = int(std::ceil(frame_.origin.y + frame_.size.height));
    // For x 10.6 and width 20.2 the edges are 10 and 31, so the widget is 21 wide; an empty frame
    // still gets one pixel.
    setGeometry(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void ZQCanvasEditorTextView::setHorizontallyResizable(bool resizable)
{
    horizontallyResizable_ = resizable;
    // The mode goes into the shown text's own options, which a new text does not have yet.
    if (QTextDocument* text = document()) {
        QTextOption option = text->defaultTextOption();
        option.setWrapMode(resizable ? QTextOption::NoWrap : wordWrapMode());
        text->setDefaultTextOption(option);
    }
    if (resizable) {
        setLineWrapMode(QTextEdit::NoWrap);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(int(std::lround(containerWidth_)));
    }
}

void ZQCanvasEditorTextView::setContainerWidth(float width)
{
    containerWidth_ = width;
    // While the width follows the text the value is only stored; setHorizontallyResizable(false)
    // applies it later, so the two calls work in either order.
    if (!horizontallyResizable_)
        setLineWrapColumnOrWidth(int(std::lround(width)));
}

void ZQCanvasEditorTextView::didChangeText()
{
    ZQCanvasEditor* editor = delegate_;
    if (!editor)
        return;
    // textDidChange raises this flag again; clearing it first keeps an earlier change from
    // triggering a fit.
    editor->setIsTextInEditorReallyChanged(false);
    editor->textDidChange();
    // The delegate is checked again because the call may have ended the edit and cleared it.
    if (delegate_ && editor->IsTextInEditorReallyChanged()) {
        fitToText();
        editor->setIsTextInEditorReallyChanged(false);
    }
}

void ZQCanvasEditorTextView::fitToText()
{
    QTextDocument* text = document();
    if (!text || text->isEmpty())
        return; // no glyphs: nothing to fit
    // The layout runs lazily; asking for the last block's place lays everything out.
    const float used = float(text->documentLayout()->blockBoundingRect(text->lastBlock()).bottom());
    float widest = 0;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            widest = std::max(widest, float(horizontallyResizable_ ? line.naturalTextWidth() : line.width()));
        }
    }
    // With a minimum of 40, text 28 high keeps the view at 40, and text 55 high makes it 55.
    const float height = std::max(minimumHeight_, used);
    if (horizontallyResizable_) {
        // Text made only of line breaks has no width; the frame stays as it was rather than
        // collapsing.
        if (widest == 0)
            return;
        containerWidth_ = widest;
        setFrameSize(Size{widest, height});
    } else {
        setFrameSize(Size{frame_.size.width, height});
    }
}

void ZQCanvasEditorTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // The editor clears the delegate before it moves the focus and hides the view, so ending an
    // edit does not start a second end from here.
    if (!delegate_)
        return;
    switch (event->reason()) {
    case Qt::PopupFocusReason:       // its own context menu
    case Qt::ActiveWindowFocusReason: // another window became active; the edit stays
        return;
    case Qt::MouseFocusReason:
        // The press that took the focus decides (the editor may hand it back).
        delegate_->textViewLostFocusToPress();
        return;
    default:
        // Other focus changes, such as Tab, end the edit at once and without an event.
        delegate_->textDidEndEditing(std::nullopt);
        return;
    }
}

} // namespace quillray
