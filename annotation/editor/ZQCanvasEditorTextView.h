#pragma once
// ZQCanvasEditorTextView: the text view the canvas editor lays over a text graphic while the
// user edits it in place. It shows the editor's copy of the graphic's text, draws no
// background and no frame, and lays the text out like the graphic does (at 72 dpi, so one
// point is one canvas unit; at another scale on a device of 72 x scale dpi, so the text
// is drawn scaled). Its frame is kept in float view coordinates; the widget covers it.
//
// Its width either follows the text (horizontally resizable: the text does not wrap and the
// view is as wide as its widest line) or is fixed (the text wraps at the view's width and
// the view grows downwards, never below its minimum height). After each change of the text
// the view fits itself to the text and reports a changed frame with frameDidChange.
#include "platform/geometry/Geometry.h"

#include <QImage>
#include <QTextEdit>

#include <memory>

namespace quillray {

class ZQCanvasEditor;

class ZQCanvasEditorTextView : public QTextEdit {
    Q_OBJECT
public:
    // A child of the editor, hidden until the editor places it.
    explicit ZQCanvasEditorTextView(ZQCanvasEditor* editor);
    ~ZQCanvasEditorTextView() override;

    // Shows the text (kept alive while the view lives), laid out for the scale.
    void setTextStorage(const std::shared_ptr<QTextDocument>& text, float scale);
    float scale() const { return scale_; }

    // The editor it reports to; none: it reports nothing and fits nothing.
    ZQCanvasEditor* delegate() const { return delegate_; }
    void setDelegate(ZQCanvasEditor* delegate) { delegate_ = delegate; }

    bool isOpaque() const { return false; }

    // Float frame in the editor's coordinates; marks the old and the new frame in the editor.
    platform::Rect frame() const { return frame_; }
    void setFrame(const platform::Rect& frame);
    void setFrameSize(platform::Size size);

    bool isHorizontallyResizable() const { return horizontallyResizable_; }
    // Resizable: the text does not wrap. Fixed: it wraps at containerWidth.
    void setHorizontallyResizable(bool resizable);
    // The width the text wraps at while the width is fixed (view units).
    float containerWidth() const { return containerWidth_; }
    void setContainerWidth(float width);
    float minimumHeight() const { return minimumHeight_; }
    void setMinimumHeight(float height) { minimumHeight_ = height; }

    // After a change of the text: tells the delegate, then fits the frame to the text when
    // the delegate saw a real change.
    void didChangeText();

signals:
    void frameDidChange();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void fitToText();
    void placeWidget();

    ZQCanvasEditor* delegate_ = nullptr;
    std::shared_ptr<QTextDocument> text_;
    // The layout device of a scale other than 1.
    std::unique_ptr<QImage> scaledDevice_;
    float scale_ = 1;
    platform::Rect frame_;
    bool horizontallyResizable_ = true;
    float containerWidth_ = 0;
    float minimumHeight_ = 0;
};

} // namespace quillray
