#pragma once
// A page of pen strokes, each a smoothed zigzag of 20 segments like a quick handwritten line:
// the archive the reading figures are taken on.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQPenGraphic.h"

#include <cmath>
#include <memory>

namespace archivesample {

inline std::shared_ptr<quillray::ZQCanvas> makeStrokePage(int strokes)
{
    using namespace quillray;
    auto page = ZQCanvas::create(platform::Size{1920, 1080});
    page->setPurgeThumbnailOnInvalidate(false);
    page->thumbnail();
    for (int i = 0; i < strokes; ++i) {
        const float x = static_cast<float>(i % 100) * 19;
        const float y = static_cast<float>(i / 100 % 100) * 10;
        auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(x, y, 40, 12));
        platform::BezierPath path;
        path.moveTo({0, 0});
        for (int k = 1; k <= 20; ++k) {
            const float px = 2.0f * static_cast<float>(k);
            const float py = 6 + 6 * std::sin(static_cast<float>(k + i) * 0.7f);
            path.curveTo({px, py}, {px - 1.3f, py + 0.4f}, {px - 0.6f, py - 0.2f});
        }
        pen->setPath(path);
        pen->setStrokeWidth(3);
        pen->setStrokeColor(platform::Color::red());
        page->contentGraphic()->addSubgraphic(pen);
    }
    return page;
}

} // namespace archivesample
