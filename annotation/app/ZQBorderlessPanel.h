#pragma once
// A small dark, borderless panel at the cursor level that never takes the keyboard; an edge
// placed within 20 points of the visible area of its screen snaps onto that edge.
#include "platform/geometry/Geometry.h"

#include <QRect>
#include <QWidget>

#include <optional>

namespace quillray {

class ZQBorderlessPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr float kSnapDistance = 20.0f;

    // Made with the frame (desktop coordinates) and shown at once.
    explicit ZQBorderlessPanel(const QRect& frame, QWidget* parent = nullptr);

    bool canBecomeKeyWindow() const { return false; }

    // The rectangle moved so that an edge within 20 points of the visible frame's edge lies on
    // it, horizontally and vertically; other rectangles are left as they are.
    static platform::Rect constrainFrameRectToVisibleFrame(platform::Rect rect, const platform::Rect& visible);
    // The same against the visible area of the given screen, else of the panel's screen (no
    // screen: a zero visible frame).
    platform::Rect constrainFrameRect(const platform::Rect& rect, std::optional<platform::Rect> visibleFrame = {}) const;
    // Places the panel at the constrained frame.
    void setFrame(const QRect& frame);
};

} // namespace quillray
