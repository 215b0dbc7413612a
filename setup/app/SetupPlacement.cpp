/*
 * Computes window frames by arithmetic on the frames passed in; nothing is stored and no window is
 * touched. The simple rules offset a window from the screen's middle or edge. previewBesideWindow
 * is a search: it tries the debug window in several places, measures the free strips around it,
 * and keeps the place and strip that allow the largest picture.
 */
#include "setup/app/SetupPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessivane::placement {

using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

Rect centred(const Rect& screen, Size size)
{
    // On a 1920 x 1080 screen whose origin is (100, 0), a 400 x 200 window lands at x = 100 + 960
    // - 200 = 860 and y = 540 - 100 = 440.
    return makeRect(screen.origin.x + screen.size.width / 2 - size.width / 2,
                    screen.origin.y + screen.size.height / 2 - size.height / 2, size.width, size.height);
}

Rect languageWindow(const Rect& screen, float panelHeight)
{
    // Half of 380 is 190, so starting 170 left of the middle puts the window's own centre 20 to
    // the right of the screen's.
    return makeRect(screen.origin.x + screen.size.width / 2 - 170,
                    screen.origin.y + screen.size.height / 2 - panelHeight / 2 + 20, 380, panelHeight);
}

Rect infoWindow(const Rect& screen)
{
    return makeRect(screen.origin.x + screen.size.width / 2 - 234, screen.origin.y + screen.size.height / 2 - 85,
                    460, 169);
}

Rect aboutWindows(const Rect& languageWindowFrame, Size size)
{
    // The shared origin is the bottom left corner, so a window of another height differs at its
    // top edge.
    return makeRect(languageWindowFrame.origin.x, languageWindowFrame.origin.y, size.width, size.height);
}

Rect minUI(const Rect& screen, Size size)
{
    return makeRect(screen.size.width - size.width, screen.size.height / 2 - size.height / 2, size.width,
                    size.height);
}

Rect minUIOnScreen(const Rect& screen, Size size)
{
    return makeRect(screen.origin.x + screen.size.width - size.width,
                    screen.origin.y + screen.size.height / 2 - size.height / 2, size.width, size.height);
}

PreviewBesideWindow previewBesideWindow(const Rect& screen, const Rect& window, Size picture, float controlsHeight,
                                        float minimumWidth)
{
    using platform::maxX;
    using platform::maxY;
    using platform::minX;
    using platform::minY;
    // This starting value is also the answer when nothing fits: the window unmoved, an empty
    // preview and scale 0. Returning it for an empty picture keeps the divisions below away from
    // zero.
    PreviewBesideWindow best{window, {}, 0};
    if (picture.width <= 0 || picture.height <= 0)
        return best;
    // The preview in a free strip of the screen: the largest scale that fits, centred there.
    const auto fit = [&](const Rect& strip, Rect& frame) {
        // A zero scale never beats the best so far, so the frame left unset here is not used.
        if (strip.size.width < minimumWidth || strip.size.height <= controlsHeight)
            return 0.0f;
        // For a 1280 x 960 picture, a 960 x 1080 strip and 80 of controls, the candidates are 1,
        // 0.75 and about 1.04. The scale is 0.75, and the preview becomes 960 x 800.
        const float s = std::min({1.0f, strip.size.width / picture.width,
                                  (strip.size.height - controlsHeight) / picture.height});
        // Widening to the minimum cannot overrun the strip, since narrower strips were turned away
        // above.
        const float w = std::max(std::floor(picture.width * s), minimumWidth);
        const float h = std::floor(picture.height * s) + controlsHeight;
        frame = makeRect(std::floor(strip.origin.x + (strip.size.width - w) / 2),
                         std::floor(strip.origin.y + (strip.size.height - h) / 2), w, h);
        return s;
    };
    const float sx = minX(screen), sy = minY(screen), ex = maxX(screen), ey = maxY(screen);
    const float ww = window.size.width, wh = window.size.height;
    // Where it is first: the window moves only for a larger preview.
    const std::array<Point, 5> places{{window.origin, {sx, ey - wh}, {ex - ww, ey - wh}, {sx, sy}, {ex - ww, sy}}};
    for (const Point& at : places) {
        const Rect w = makeRect(at.x, at.y, ww, wh);
        // The window is clipped to the screen first, so one hanging partly over an edge does not
        // yield a strip that starts or ends outside the screen.
        const float left = std::max(minX(w), sx), right = std::min(maxX(w), ex);
        const float bottom = std::max(minY(w), sy), top = std::min(maxY(w), ey);
        // Left, right, below and above the window. Each runs the full height or width of the
        // screen, so they overlap at the corners, but none overlaps the window.
        const std::array<Rect, 4> strips{{makeRect(sx, sy, left - sx, ey - sy), makeRect(right, sy, ex - right, ey - sy),
                                          makeRect(sx, sy, ex - sx, bottom - sy), makeRect(sx, top, ex - sx, ey - top)}};
        for (const Rect& strip : strips) {
            Rect frame;
            const float s = fit(strip, frame);
            // The small margin makes near-equal scales count as ties, which the earlier candidate
            // wins. Rounding alone therefore cannot move the window from its present place, the
            // first one tried.
            if (s > best.scale + 1e-4f)
                best = {w, frame, s};
        }
    }
    return best;
}

} // namespace tessivane::placement
