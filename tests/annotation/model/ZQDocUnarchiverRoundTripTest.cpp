// Round trips through the archive of every model class that exists, and the golden page read
// back: writing what was read gives the same bytes, so every coded field came back.
#include "annotation/model/ZQAudioGraphic.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQDocument.h"
#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQIsoscelesGraphic.h"
#include "annotation/model/ZQLineGraphic.h"
#include "annotation/model/ZQParallelogramGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQPentagonGraphic.h"
#include "annotation/model/ZQRectGraphic.h"
#include "annotation/model/ZQRhombusGraphic.h"
#include "annotation/model/ZQRightTriangleGraphic.h"
#include "annotation/model/ZQTextGraphic.h"
#include "annotation/model/ZQURLGraphic.h"
#include "annotation/model/ZQVideoGraphic.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

namespace quillray {
namespace {

using platform::BezierPath;
using platform::Color;

// The round trips compare this whole text, so an equal result covers each element and attribute
// the archiver writes. A field that the archiver leaves out cannot show up as a difference.
std::string rewritten(const ZQArchivable& object)
{
    return ZQDocArchiver::archivedDataWithRootObject(object).toStdString();
}

// EXPECT is used because a gtest ASSERT needs a function that returns void. After a failed read
// the error is recorded and the caller still gets result.object, so a test that goes on to use it
// has to check for null first.
std::shared_ptr<ZQArchivable> read(const std::string& xml)
{
    auto result = ZQDocUnarchiver::unarchiveObjectWithData(QByteArray::fromStdString(xml));
    EXPECT_TRUE(result.ok()) << result.error;
    return result.object;
}

// Every model class that exists, built with values off its defaults, written, read back and
// written again: the second archive equals the first, so every coded field came back.
std::shared_ptr<ZQGraphic> styled(std::shared_ptr<ZQGraphic> g)
{
    // The fractions used here, such as 0.25, 0.75 and 12.5, are exact in binary, so a difference
    // after the round trip points at the coding of a field and not at rounding.
    g->setStrokeWidth(3);
    g->setStrokeColor(Color{0.25f, 0.5f, 0.75f, 1});
    g->setFillColor(Color{1, 0, 0, 0.5f});
    g->setBackgroundColor(Color::white());
    g->setDrawsBackground(true);
    g->setDrawsFill(true);
    g->setOpacity(0.75f);
    g->setAngle(12.5f);
    g->setFlippedVertically(true);
    // The characters < > & need escaping in XML and the accented letter takes more than one byte
    // in UTF-8, so this one value exercises both.
    g->setIdentifier(std::string("id <&> é"));
    g->setLineStyleID(1);
    g->setOwnerID(9);
    g->setKeepsAspectRatio(true);
    g->setClonerState(true);
    g->setURL(QUrl(QStringLiteral("https://example.org/a?b=c")));
    g->setAudioFile(QUrl::fromLocalFile(QStringLiteral("/tmp/memo.wav")));
    g->setRotatable(false);
    if (auto* path = dynamic_cast<ZQPathGraphic*>(g.get())) {
        // A shape graphic is a path graphic too, so it passes the outer cast. It keeps the path it
        // already has and takes only the tail style below.
        if (!dynamic_cast<ZQShapeGraphic*>(g.get())) {
            BezierPath p;
            p.moveTo({0, 0});
            // The end point comes first, then the two control points. The curve runs from (0, 0)
            // to (40, 30), which spans the 40 by 30 frame that makeGraphic uses.
            p.curveTo({40, 30}, {10, 0}, {30, 30});
            p.lineTo({0, 30});
            p.closePath();
            path->setPath(p);
        }
        path->setTailStyle(ZQPathGraphic::EndingCircle);
    }
    return g;
}

std::shared_ptr<ZQGraphic> makeGraphic(const std::string& classId)
{
    // The makers capture this by value. Their map is static and outlives this call, so a captured
    // reference would dangle from the second call on.
    const platform::Rect frame = platform::makeRect(10, 20, 40, 30);
    using Maker = std::function<std::shared_ptr<ZQGraphic>()>;
    // Built on the first call and kept. Each maker creates a new graphic when it runs, so a test
    // can change what it gets without touching later results.
    static const std::map<std::string, Maker> makers{
        {"graphic", [frame] { return ZQGraphic::create<ZQGraphic>(frame); }},
        {"path_graphic", [frame] { return ZQGraphic::create<ZQPathGraphic>(frame); }},
        {"pen_graphic", [frame] { return ZQGraphic::create<ZQPenGraphic>(frame); }},
        {"image_graphic", [frame] { return ZQGraphic::create<ZQImageGraphic>(frame); }},
        {"video_graphic", [frame] { return ZQGraphic::create<ZQVideoGraphic>(frame); }},
        {"line_graphic", [frame] { return ZQGraphic::create<ZQLineGraphic>(frame); }},
        {"shape_graphic", [frame] { return ZQGraphic::create<ZQShapeGraphic>(frame); }},
        {"ellipse_graphic", [frame] { return ZQGraphic::create<ZQEllipseGraphic>(frame); }},
        {"isosceles_graphic", [frame] { return ZQGraphic::create<ZQIsoscelesGraphic>(frame); }},
        {"parallelogram_graphic", [frame] { return ZQGraphic::create<ZQParallelogramGraphic>(frame); }},
        {"pentagon_graphic", [frame] { return ZQGraphic::create<ZQPentagonGraphic>(frame); }},
        {"rect_graphic", [frame] { return ZQGraphic::create<ZQRectGraphic>(frame); }},
        {"rhombus_graphic", [frame] { return ZQGraphic::create<ZQRhombusGraphic>(frame); }},
        {"right_triangle_graphic", [frame] { return ZQGraphic::create<ZQRightTriangleGraphic>(frame); }},
        {"text_graphic", [frame] {
             auto text = ZQGraphic::create<ZQTextGraphic>(frame);
             text->setTextStorage(ZQGraphic::attributeStringForAudio("A caption"));
             return std::shared_ptr<ZQGraphic>(text);
         }},
        {"url_graphic", [frame] {
             auto link = ZQGraphic::create<ZQURLGraphic>(frame);
             link->setTextStorage(ZQGraphic::attributeStringForURL(QUrl("https://example.org/")));
             return std::shared_ptr<ZQGraphic>(link);
         }},
        {"group_graphic", [frame] {
             auto group = ZQGraphic::create<ZQGroupGraphic>(frame);
             // One child carries all the styled values and the other stays plain, so the nested
             // list is checked with both. Their frames, 20 by 10 at the origin and 20 by 20 at
             // (20, 10), together reach the group's corner at (40, 30).
             group->addSubgraphic(styled(ZQGraphic::create<ZQPenGraphic>(platform::makeRect(0, 0, 20, 10))));
             group->addSubgraphic(ZQGraphic::create<ZQRectGraphic>(platform::makeRect(20, 10, 20, 20)));
             return group;
         }},
    };
    // An id without a maker gives null, which the caller asserts on, so an id added to the test's
    // list alone fails there by name.
    const auto it = makers.find(classId);
    return it == makers.end() ? nullptr : it->second();
}

TEST(ZQDocUnarchiver, EveryClassIdRoundTrips)
{
    // Collects each id once its round trip has run. The registry is compared with it at the end,
    // so a newly registered class fails this test until it gets a round trip of its own.
    std::set<std::string> covered;
    const std::set<std::string> modelIds{"graphic", "path_graphic", "pen_graphic", "line_graphic", "shape_graphic",
                                         "ellipse_graphic", "isosceles_graphic", "parallelogram_graphic",
                                         "pentagon_graphic", "rect_graphic", "rhombus_graphic",
                                         "right_triangle_graphic", "group_graphic", "text_graphic",
                                         "url_graphic", "image_graphic", "video_graphic"};
    for (const std::string& id : modelIds) {
        SCOPED_TRACE(id);
        auto g = makeGraphic(id);
        // ASSERT leaves the whole test body, not just this turn of the loop, so the ids after a
        // failing one are not tried.
        ASSERT_NE(g, nullptr);
        // The group is left plain because its pen child was already styled by makeGraphic. The
        // call changes the graphic in place, so its return value can be dropped.
        if (id != "group_graphic")
            styled(g);
        if (id == "image_graphic") {
            QImage picture(3, 2, QImage::Format_ARGB32);
            // A new QImage holds uninitialised pixels. Filling it gives the archive fixed content
            // to compare.
            picture.fill(QColor(10, 200, 30, 255));
            g->setImage(picture);
        }
        // Checked before writing, so a maker entered under the wrong id is caught here and not
        // mistaken for a reading error.
        ASSERT_EQ(g->xmlClassName(), id);
        const std::string first = rewritten(*g);
        const auto back = std::dynamic_pointer_cast<ZQGraphic>(read(first));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->xmlClassName(), id);
        EXPECT_EQ(rewritten(*back), first);
        covered.insert(id);
    }

    // A document of two pages, each holding graphics.
    auto doc = ZQDocument::create();
    for (const float width : {640.0f, 800.0f}) {
        auto page = ZQCanvas::create(platform::Size{width, 480});
        // The cast to int gives "Page 800", where to_string on the float would give "Page
        // 800.000000". The title check below relies on the short form.
        page->setTitle(std::string("Page ") + std::to_string(int(width)));
        page->setShadeRect(platform::makeRect(0, 0, width, 48));
        page->setBackgroundMode(2);
        QImage background(4, 3, QImage::Format_ARGB32);
        background.fill(QColor(200, 10, 10, 255));
        page->setBackgroundImage(background);
        // Together with the pen below, this gives each page two direct children. The group's own
        // two children are not part of the count of 2 checked later.
        page->contentGraphic()->addSubgraphic(makeGraphic("group_graphic"));
        page->contentGraphic()->addSubgraphic(styled(makeGraphic("pen_graphic")));
        doc->addCanvas(page);
    }
    const std::string first = rewritten(*doc);
    const auto back = std::dynamic_pointer_cast<ZQDocument>(read(first));
    ASSERT_NE(back, nullptr);
    // Fatal on a wrong count, because the next lines index both pages.
    ASSERT_EQ(back->canvases().size(), 2u);
    EXPECT_EQ(back->canvases()[1]->title(), "Page 800");
    EXPECT_EQ(back->canvases()[0]->contentGraphic()->subgraphicCount(), 2u);
    EXPECT_EQ(rewritten(*back), first);
    // These two ids are not in the loop's list, so they are entered by hand once the document and
    // its pages have come back.
    covered.insert({"document", "canvas"});

    // The one exception: an audio graphic reads back as a text graphic, which then round trips.
    auto audio = ZQGraphic::create<ZQAudioGraphic>(platform::makeRect(5, 5, 32, 32));
    const auto text = std::dynamic_pointer_cast<ZQTextGraphic>(read(rewritten(*audio)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->xmlClassName(), "text_graphic");
    // The class changes on the first read, so the audio graphic's own archive is no use as a
    // reference. The comparison starts from the text graphic that came out of it.
    EXPECT_EQ(rewritten(*std::dynamic_pointer_cast<ZQTextGraphic>(read(rewritten(*text)))), rewritten(*text));
    covered.insert("audio_graphic");

    // Every model class the registry knows is covered (test classes aside).
    for (const std::string& id : ZQClassRegistry::shared().classIds())
        if (id.rfind("test_", 0) != 0) {
            // The rfind above may match only at position 0, which makes it a test for the prefix.
            // An id with "test_" further in would still have to be covered.
            EXPECT_TRUE(covered.count(id)) << "class id without a round trip: " << id;
        }
}

// The values are checked as well as the bytes, because a reader and a writer that make opposite
// mistakes would still give back the same bytes.
TEST(ZQDocUnarchiver, GoldenPageReadsBackAndWritesTheSameBytes)
{
    const std::string golden = testsupport::readFile(testsupport::fixturePath("archive/golden-page.zqg"));
    const auto page = std::dynamic_pointer_cast<ZQCanvas>(read(golden));
    ASSERT_NE(page, nullptr);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the comma.
    EXPECT_EQ(page->size(), (platform::Size{320, 200}));
    EXPECT_EQ(page->title(), "Golden page");
    EXPECT_EQ(page->shadeOpacity(), 0.25f);
    const auto graphics = page->contentGraphic()->subgraphics();
    // Fatal on a wrong count, as the checks below index up to graphics[3].
    ASSERT_EQ(graphics.size(), 4u);
    EXPECT_EQ(graphics[0]->xmlClassName(), "pen_graphic");
    EXPECT_EQ(graphics[0]->frame(), platform::makeRect(10, 10, 100, 50)); // grown back by the width
    EXPECT_EQ(graphics[0]->strokeColor(), Color::red());
    EXPECT_EQ(graphics[0]->identifier(), "pen-1");
    EXPECT_EQ(graphics[1]->xmlClassName(), "rect_graphic");
    EXPECT_EQ(graphics[1]->angle(), 30.0f);
    EXPECT_EQ(graphics[1]->fillColor(), (Color{1, 1, 0, 0.5f}));
    EXPECT_EQ(graphics[1]->ownerID(), 3);
    EXPECT_EQ(graphics[2]->xmlClassName(), "line_graphic");
    EXPECT_EQ(graphics[2]->lineStyleID(), 2);
    // The fourth graphic is a container. Its child count is asserted before its second child is
    // looked at.
    ASSERT_EQ(graphics[3]->subgraphicCount(), 2u);
    EXPECT_TRUE(graphics[3]->subgraphics()[1]->flippedHorizontally());
    EXPECT_FALSE(graphics[3]->subgraphics()[1]->movable());
    EXPECT_EQ(rewritten(*page), golden);
}

// A pen stroke whose curve's control points lie far outside its bounds, in a frame of odd
// sizes: written, read and written again it gives the same bytes, so a copy and paste never
// moves it. The archive is also a seed of the reader's fuzz target.
TEST(ZQDocUnarchiver, PathWithControlPointsOutsideItsBoundsDoesNotDrift)
{
    // Values such as 10.3 and 97.1 have no exact float form, so a loss in writing or reading them
    // would show in the text.
    auto pen = ZQGraphic::create<ZQPenGraphic>(platform::makeRect(10.3f, 20.7f, 97.1f, 43.9f));
    BezierPath curve;
    curve.moveTo({0, 0});
    // The curve ends at (100, 50), but its control points reach from -300 to 400 across and from
    // -150 to 200 down. Bounds taken from the control points would be far larger than those of the
    // curve itself.
    curve.curveTo({100, 50}, {-300, 200}, {400, -150});
    curve.curveTo({37.25f, 81.5f}, {1250.5f, -900.125f}, {-777.75f, 333.3f});
    pen->setPath(curve);
    pen->setStrokeWidth(3);
    pen->setStrokeColor(Color::red());
    const std::string first = rewritten(*pen);
    const std::string seed = PROJECT_SOURCE_ROOT "/tests/fuzz/archive/corpus/path-drift.zqg";
    // With this variable set, the seed is replaced by the present archive, and the comparison
    // below then passes by construction. Only a run without it tells whether the archive has
    // changed.
    if (std::getenv("QUILLRAY_UPDATE_GOLDEN"))
        testsupport::writeFile(seed, first);
    EXPECT_EQ(testsupport::readFile(seed), first) << "the fuzz seed is this archive";

    std::string xml = first;
    // Each round reads what the round before wrote, so small shifts would add up. Comparing with
    // the first archive, not the previous one, makes even a slow drift fail.
    for (int round = 1; round <= 3; ++round) {
        const auto back = read(xml);
        ASSERT_NE(back, nullptr);
        xml = rewritten(*back);
        EXPECT_EQ(xml, first) << "round " << round;
    }
    // A stroke width with every bit of its float in use: the frame, grown by it on reading,
    // is written back as it was read.
    const std::string wide = testsupport::readFile(PROJECT_SOURCE_ROOT "/tests/fuzz/archive/corpus/frame-drift.zqg");
    // The stored file need not match what the writer gives, so the comparison starts from the
    // first rewrite and asks that a second one changes nothing.
    const std::string once = rewritten(*read(wide));
    EXPECT_EQ(rewritten(*read(once)), once);

    // A resized stroke is stretched and moved to the origin again, once.
    auto resized = std::dynamic_pointer_cast<ZQPathGraphic>(read(first));
    ASSERT_NE(resized, nullptr);
    resized->setFrame(platform::makeRect(10, 20, 150.5f, 60));
    const std::string grown = rewritten(*resized);
    // Shows that the resize reached the archive. Without this check, the stability test below
    // could pass on a stroke that had not changed.
    EXPECT_NE(grown, first);
    EXPECT_EQ(rewritten(*read(grown)), grown);
}

// An audio note's text in an archive, read and written three times: the note the first read
// gives is the note every later round gives, so copy and paste never loses or moves it.
TEST(ZQDocUnarchiver, AudioNoteKeepsItsFileOverRoundTrips)
{
    // The text is put into the archive as it stands, and first is the URL that the first read must
    // make of it.
    struct Case {
        const char* text;
        QUrl first;
    };
    // Absolute paths and file URLs give the same local file. The Windows path keeps just its last
    // part and the bare name gains a slash, so both end as /memo.wav, while the http address stays
    // as it is.
    const Case cases[] = {
        {"/home/u/My memo.wav", QUrl::fromLocalFile("/home/u/My memo.wav")},
        {"/tmp/a^b.wav", QUrl::fromLocalFile("/tmp/a^b.wav")},
        {"/x/plain.wav", QUrl::fromLocalFile("/x/plain.wav")},
        {"file:///x/y.wav", QUrl::fromLocalFile("/x/y.wav")},
        {"C:\\notes\\memo.wav", QUrl::fromLocalFile("/memo.wav")},
        {"memo.wav", QUrl::fromLocalFile("/memo.wav")},
        {"http://example.org/notes/a.wav", QUrl("http://example.org/notes/a.wav")},
    };
    const QString placeholder = QStringLiteral("/placeholder.wav");
    // One graphic is archived and its audio text swapped for each case, so the reader also meets
    // forms that the writer does not produce for a local file, such as a bare name.
    auto template_ = ZQGraphic::create(platform::makeRect(0, 0, 10, 10));
    template_->setAudioFile(QUrl::fromLocalFile(placeholder));
    const std::string archived = rewritten(*template_);
    const std::size_t at = archived.find(placeholder.toStdString());
    ASSERT_NE(at, std::string::npos);
    for (const Case& c : cases) {
        std::string xml = archived;
        // The placeholder is plain ASCII, so its 16 QString units are also 16 bytes here. The case
        // text goes in without escaping, so a new case holding & or < must be written in escaped
        // form.
        xml.replace(at, placeholder.size(), c.text);
        std::vector<QUrl> rounds;
        for (int round = 0; round < 3; ++round) {
            const auto g = std::dynamic_pointer_cast<ZQGraphic>(read(xml));
            ASSERT_NE(g, nullptr) << c.text;
            rounds.push_back(g->audioFile());
            // The next round reads this output, so only round 0 sees the text of the case itself.
            xml = rewritten(*g);
        }
        EXPECT_EQ(rounds[0], c.first) << c.text;
        EXPECT_EQ(rounds[1], rounds[0]) << c.text;
        EXPECT_EQ(rounds[2], rounds[0]) << c.text;
        if (c.first.isLocalFile()) {
            EXPECT_NE(xml.find(std::string(">").append(c.first.toLocalFile().toStdString()).append("<")), std::string::npos)
                << "written as the local path itself: " << xml;
        }
    }
}

// Pages written before the shade opacity became a number element carry it as an attribute of
// the page; both forms read the same opacity, and the page is written back in the new form.
TEST(ZQDocUnarchiver, ShadeOpacityReadsFromTheAttributeAndTheNumberElement)
{
    const std::string golden = testsupport::readFile(testsupport::fixturePath("archive/golden-page.zqg"));
    const std::string element = "<zqi_shade_opacity class_id=\"number\">0.25</zqi_shade_opacity>";
    ASSERT_NE(golden.find(element), std::string::npos);
    std::string old = golden;
    // With the element gone, the attribute put in below is the only source of the opacity, so the
    // value checked later must come from it.
    old.erase(old.find(element), element.size());
    // The search text stops before the tag's closing bracket, so the attribute lands inside the
    // start tag. Its leading blank separates it from class_id.
    const std::string canvas = "<zqi_canvas class_id=\"canvas\"";
    old.insert(old.find(canvas) + canvas.size(), " zqi_shade_opacity=\"0.250000\"");
    const auto page = std::dynamic_pointer_cast<ZQCanvas>(read(old));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shadeOpacity(), 0.25f);
    EXPECT_EQ(rewritten(*page), golden);
}

} // namespace
} // namespace quillray
