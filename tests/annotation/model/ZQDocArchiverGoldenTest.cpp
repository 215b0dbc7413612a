// The archive writer on real model classes: the path graphic's second frame, and a golden
// page written under a comma-decimal locale that must match the committed file byte for byte.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQRectGraphic.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillray {
namespace {

// Gives the archive as a standard string, so tests can compare it whole or search it.
std::string archived(const ZQArchivable& object)
{
    return ZQDocArchiver::archivedDataWithRootObject(object).toStdString();
}

// Keeps document order, so a comparison checks the sequence of elements as well as their presence.
std::vector<std::string> childNames(const ZQXmlElement& element)
{
    std::vector<std::string> names;
    for (const auto& child : element.children())
        names.push_back(child->name());
    return names;
}

TEST(ZQDocArchiver, PathGraphicHasOneFrameAfterTheBaseValues)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(10, 10, 100, 50));
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 50});
    pen->setPath(path);
    pen->setStrokeWidth(4);
    pen->setStrokeColor(platform::Color::red());
    ZQDocArchiver archiver;
    archiver.encodeRootObject(*pen);
    // The first child of the document's root is the archived object. The reference points into the
    // archiver's document, so the archiver has to outlive it.
    const ZQXmlElement& element = *archiver.xmlDoc().rootElement()->children().at(0);
    EXPECT_EQ(childNames(element), (std::vector<std::string>{"zqi_graphic-list", "zqi_background_color",
                                                             "zqi_stroke_color", "zqi_frame", "zqi_path"}));
    // The frame is written inset by the stroke width of 4 on every side: the origin moves from 10
    // to 14, and the size shrinks by 8 to 92 by 42.
    EXPECT_EQ(element.firstChild("zqi_frame")->text(), "{{14, 14}, {92, 42}}");
    // The subgraphic list is written even when there are no members.
    EXPECT_TRUE(element.firstChild("zqi_graphic-list")->children().empty());
}

// A small page: a pen stroke, a rectangle, a line and a group of two, written where the C
// locale's decimal separator is a comma. The thumbnail is taken while the page is still empty
// and kept (purging off), so the file does not depend on how graphics are painted.
std::shared_ptr<ZQCanvas> makeGoldenPage()
{
    auto page = ZQCanvas::create(platform::Size{320, 200});
    page->setTitle(std::string("Golden page"));
    page->setIdentifier(std::string("page-1"));
    // The half unit here, like the fractional values further down, gives the locale something to
    // spoil: a formatter that follows it would write a comma.
    page->setShadeRect(platform::makeRect(0, 0, 320, 40.5f));
    page->setShadeOpacity(0.25f);
    page->setPurgeThumbnailOnInvalidate(false);
    // Called to fill the cache; the returned image is not needed. Purging has to be off before
    // graphics are added, or the additions would drop this image.
    page->thumbnail();
    ZQGraphic* root = page->contentGraphic();

    auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(10, 10, 100, 50));
    // Path points are relative to the graphic's frame, so the curve runs from the frame's corner
    // at (0, 0) to the opposite one at (100, 50).
    platform::BezierPath stroke;
    stroke.moveTo({0, 0});
    stroke.curveTo({100, 50}, {30, 0}, {70, 50});
    pen->setPath(stroke);
    pen->setStrokeWidth(4);
    pen->setStrokeColor(platform::Color::red());
    pen->setIdentifier(std::string("pen-1"));
    root->addSubgraphic(pen);

    auto rect = ZQGraphic::create<ZQRectGraphic>(platform::makeRect(150.25f, 20, 60, 40));
    rect->setStrokeWidth(2.5f);
    rect->setStrokeColor(platform::Color::blue());
    // The last component is alpha, so this is a half-transparent yellow.
    rect->setFillColor(platform::Color{1, 1, 0, 0.5f});
    rect->setDrawsFill(true);
    rect->setAngle(30);
    rect->setOwnerID(3);
    root->addSubgraphic(rect);

    auto line = ZQGraphic::create<ZQLineGraphic>(platform::makeRect(20, 120, 80, 30));
    platform::BezierPath segment;
    segment.moveTo({0, 0});
    segment.lineTo({80, 30});
    line->setPath(segment);
    line->setStrokeWidth(1);
    line->setStrokeColor(platform::Color::green());
    line->setHeadStyle(ZQPathGraphic::EndingArrow);
    line->setLineStyleID(2);
    root->addSubgraphic(line);

    // Members use the group's coordinates: the second one starts at (50, 30) with size 50 by 50
    // and so ends at (100, 80), the far corner of the group.
    auto group = ZQGraphic::create<ZQGroupGraphic>(platform::makeRect(200, 100, 100, 80));
    auto a = ZQGraphic::create<ZQRectGraphic>(platform::makeRect(0, 0, 40, 40));
    a->setStrokeColor(platform::Color::black());
    auto b = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(50, 30, 50, 50));
    platform::BezierPath zigzag;
    zigzag.moveTo({0, 0});
    zigzag.lineTo({25, 50});
    zigzag.lineTo({50, 0});
    b->setPath(zigzag);
    b->setStrokeColor(platform::Color::black());
    b->setFlippedHorizontally(true);
    b->setMovable(false);
    // The order of adding matters here and for the root, since subgraphics are written as a
    // sequence and a swap would change the golden bytes.
    group->addSubgraphic(a);
    group->addSubgraphic(b);
    root->addSubgraphic(group);
    return page;
}

TEST(ZQDocArchiver, GoldenPageUnderCommaLocale)
{
    // Stays in scope to the end of the test, so both building and writing the page happen under
    // the comma locale.
    testsupport::CommaLocale comma;
    // Under another locale a match would say nothing about decimal separators, so the test skips
    // instead of passing.
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    const auto page = makeGoldenPage();
    const std::string written = archived(*page);
    const std::string fixture = testsupport::fixturePath("archive/golden-page.zqg");
    // Setting the variable to any value, even an empty one, rewrites the fixture. That run is
    // reported as skipped because nothing was compared, and it is reached only when the comma
    // locale is active.
    if (std::getenv("QUILLRAY_UPDATE_GOLDEN")) {
        testsupport::writeFile(fixture, written);
        GTEST_SKIP() << "fixture rewritten";
    }
    EXPECT_EQ(written, testsupport::readFile(fixture));
}

} // namespace
} // namespace quillray
