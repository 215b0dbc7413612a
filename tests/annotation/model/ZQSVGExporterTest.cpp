// The SVG export's structure: the page, graphic groups and their placeholders, path fill,
// stroke and dashes, opacity on the own content, pictures, text lines and runs, and the
// exporter's one document.
#include "annotation/model/ZQSVGExporter.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/foundation/NumberText.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillray {
namespace {

using platform::makeRect;

using Attributes = std::vector<ZQXmlElement::Attribute>;

std::vector<std::string> childNames(const ZQXmlElement& element)
{
    std::vector<std::string> names;
    for (const auto& child : element.children())
        names.push_back(child->name());
    return names;
}

std::string attribute(const ZQXmlElement& element, std::string_view name)
{
    const std::string* value = element.attribute(name);
    return value ? *value : "<none>";
}

std::shared_ptr<ZQPenGraphic> stroke(const platform::Rect& frame)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(frame);
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({frame.size.width, frame.size.height});
    pen->setPath(path);
    pen->setStrokeColor(platform::Color{0, 0, 1, 0.5f});
    pen->setStrokeWidth(4);
    return pen;
}

// The own content of a graphic exported alone: the first element of its group.
std::unique_ptr<ZQXmlElement> exported(const ZQGraphic& graphic)
{
    return graphic.ZQSVGExporterSVGRepresentation();
}

TEST(ZQSVGExporter, PageIsAnSvgElementOfItsSizeHoldingTheRootGroup)
{
    auto page = ZQCanvas::create(platform::Size{800, 600});
    ZQSVGExporter exporter(page);
    const ZQXmlDocument* document = exporter.XMLDocument();
    ASSERT_NE(document, nullptr);
    const ZQXmlElement& svg = *document->rootElement();
    EXPECT_EQ(svg.name(), "svg");
    EXPECT_EQ(svg.attributes(), (Attributes{{"version", "1.1"},
                                            {"xmlns", "http://www.w3.org/2000/svg"},
                                            {"width", "800.000000px"},
                                            {"height", "600.000000px"}}));
    ASSERT_EQ(childNames(svg), std::vector<std::string>{"g"});
    const ZQXmlElement& root = *svg.children()[0];
    // The group holding children carries no opacity: only the own content does.
    EXPECT_EQ(root.attributes(),
              (Attributes{{"transform", "matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)"}}));
    ASSERT_EQ(childNames(root), std::vector<std::string>{"rect"});
    EXPECT_EQ(root.children()[0]->attributes(), (Attributes{{"x", "0"},
                                                            {"y", "0"},
                                                            {"width", "800.000000px"},
                                                            {"height", "600.000000px"},
                                                            {"fill", "none"},
                                                            {"stroke", "red"},
                                                            {"stroke-width", "2px"},
                                                            {"opacity", "1.000000"}}));
}

TEST(ZQSVGExporter, AskingTwiceGivesTheSameDocumentAndLaterChangesAreNotInIt)
{
    auto page = ZQCanvas::create(platform::Size{100, 100});
    ZQSVGExporter exporter(page);
    const ZQXmlDocument* first = exporter.XMLDocument();
    const QByteArray bytes = first->XMLData();
    page->contentGraphic()->addSubgraphic(stroke(makeRect(0, 0, 10, 10)));
    EXPECT_EQ(exporter.XMLDocument(), first);
    EXPECT_EQ(exporter.XMLDocument()->XMLData(), bytes);
    exporter.encode(); // does nothing
    EXPECT_EQ(exporter.XMLDocument(), first);

    // A page without a root graphic has no picture at all; neither has no page.
    ZQSVGExporter rootless(std::make_shared<ZQCanvas>());
    EXPECT_EQ(rootless.XMLDocument(), nullptr);
    EXPECT_EQ(ZQSVGExporter().XMLDocument(), nullptr);
}

TEST(ZQSVGExporter, GraphicGroupsPlaceTheirContentThenEachChildBackToFront)
{
    auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(10, 20, 100, 50));
    auto back = stroke(makeRect(0, 0, 40, 40));
    back->setIdentifier(std::string("back"));
    auto front = ZQGraphic::create<ZQEllipseGraphic>(makeRect(50, 10, 40, 30));
    group->addSubgraphic(back);
    group->addSubgraphic(front);
    group->setAngle(90);
    group->setFlippedHorizontally(true);

    const auto g = exported(*group);
    ASSERT_EQ(childNames(*g), (std::vector<std::string>{"rect", "g", "g"}));
    // Mirrored within the frame, then turned a quarter about its centre (60, 45).
    EXPECT_EQ(attribute(*g, "transform"),
              "matrix(0.000000,-1.000000,-1.000000,0.000000,85.000000,95.000000)");
    EXPECT_EQ(attribute(*g->children()[0], "width"), "100.000000px");
    EXPECT_EQ(attribute(*g->children()[0], "stroke"), "red");
    EXPECT_EQ(childNames(*g->children()[1]), std::vector<std::string>{"path"});
    EXPECT_EQ(attribute(*g->children()[1], "transform"),
              "matrix(1.000000,0.000000,0.000000,1.000000,0.000000,0.000000)");
    EXPECT_EQ(childNames(*g->children()[2]), std::vector<std::string>{"path"});
    EXPECT_EQ(attribute(*g->children()[2], "transform"),
              "matrix(1.000000,0.000000,0.000000,1.000000,50.000000,10.000000)");
}

TEST(ZQSVGExporter, OpacityFadesTheOwnContentOnlyNotTheChildrenASecondTime)
{
    auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(0, 0, 100, 100));
    auto child = stroke(makeRect(0, 0, 50, 50));
    child->setOpacity(0.5f);
    group->addSubgraphic(child);
    ASSERT_EQ(group->opacity(), 0.5f); // a group answers its first child's

    const auto g = exported(*group);
    EXPECT_EQ(attribute(*g, "opacity"), "<none>");
    EXPECT_EQ(attribute(*g->children()[0], "opacity"), "0.500000"); // the placeholder
    const ZQXmlElement& childGroup = *g->children()[1];
    EXPECT_EQ(attribute(childGroup, "opacity"), "<none>");
    EXPECT_EQ(attribute(*childGroup.children()[0], "opacity"), "0.500000");
}

TEST(ZQSVGExporter, PathFillAndStrokeAttributes)
{
    struct Case {
        const char* name;
        bool fill;
        bool stroke;
        Attributes expected;
    };
    const std::string d = " M 0.000000 0.000000 L 20.000000 10.000000";
    const std::vector<Case> cases{
        {"neither", false, false, {{"d", d}, {"fill", "none"}, {"stroke", "none"}, {"opacity", "1.000000"}}},
        {"fill only", true, false,
         {{"d", d}, {"fill", "rgb(100.000000%,50.000000%,0.000000%)"}, {"fill-opacity", "0.250000"},
          {"stroke", "none"}, {"opacity", "1.000000"}}},
        {"stroke only", false, true,
         {{"d", d}, {"fill", "none"}, {"stroke-linecap", "round"}, {"stroke-width", "4.000000px"},
          {"stroke", "rgb(0.000000%,0.000000%,100.000000%)"}, {"stroke-opacity", "0.500000"},
          {"stroke-dasharray", ""}, {"opacity", "1.000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pen = stroke(makeRect(0, 0, 20, 10));
        pen->setFillColor(platform::Color{1, 0.5f, 0, 0.25f});
        pen->setDrawsFill(c.fill);
        pen->setDrawsStroke(c.stroke);
        const auto g = exported(*pen);
        ASSERT_EQ(childNames(*g), std::vector<std::string>{"path"});
        EXPECT_EQ(g->children()[0]->attributes(), c.expected);
    }

    // A graphic without an outline adds nothing to its group.
    auto empty = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 20, 10));
    EXPECT_TRUE(exported(*empty)->children().empty());
}

TEST(ZQSVGExporter, DashArrayKeepsEvenEntriesOfOneAndScalesTheRestByTheWidth)
{
    struct Case {
        std::vector<float> pattern;
        float width;
        const char* expected;
    };
    const std::vector<Case> cases{
        {{1, 3}, 4, "1.000000,12.000000"},
        {{2, 1}, 4, "8.000000,4.000000"},
        {{3, 1, 1, 1}, 2, "6.000000,2.000000,1.000000,2.000000"},
        {{1.5f}, 2, "3.000000"},
        {{}, 4, ""},
    };
    for (const Case& c : cases) {
        auto pen = stroke(makeRect(0, 0, 20, 10));
        pen->setStrokeWidth(c.width);
        pen->setDashLineStyle(c.pattern);
        EXPECT_EQ(attribute(*exported(*pen)->children()[0], "stroke-dasharray"), c.expected) << c.width;
    }
}

TEST(ZQSVGExporter, TransformsAndPlainPaths)
{
    platform::AffineTransform t(0.5, -1, 2, 1.25, -3.5, 1e-7);
    EXPECT_EQ(ZQSVGExporterSVGRepresentation(t)->attributes(),
              (Attributes{{"transform", "matrix(0.500000,-1.000000,2.000000,1.250000,-3.500000,0.000000)"}}));
    platform::BezierPath path;
    path.moveTo({1, 2});
    path.curveTo({7, 8}, {3, 4}, {5, 6});
    path.closePath();
    path.setLineWidth(2.5f);
    const auto element = ZQSVGExporterSVGRepresentation(path);
    EXPECT_EQ(element->name(), "path");
    EXPECT_EQ(element->attributes(),
              (Attributes{{"d", " M 1.000000 2.000000 C 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 Z"},
                          {"stroke-width", "2.500000px"}}));
}

TEST(ZQSVGExporter, PictureIsEmbeddedAsPngStretchedOverTheBounds)
{
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixel(3, 1, qRgba(255, 0, 0, 128));
    auto image = ZQGraphic::create<ZQImageGraphic>(makeRect(5, 5, 60, 40));
    image->setImage(picture);
    const auto g = exported(*image);
    ASSERT_EQ(childNames(*g), std::vector<std::string>{"image"});
    const ZQXmlElement& element = *g->children()[0];
    const std::string href = attribute(element, "xlink:href");
    ASSERT_EQ(href.rfind("data:;base64,", 0), 0u);
    const auto attributes = element.attributes();
    ASSERT_EQ(attributes.size(), 8u);
    EXPECT_EQ((Attributes{attributes[0], attributes[1], attributes[2], attributes[3], attributes[4]}),
              (Attributes{{"xmlns:xlink", "http://www.w3.org/1999/xlink"},
                          {"x", "0"},
                          {"y", "0"},
                          {"width", "60.000000px"},
                          {"height", "40.000000px"}}));
    EXPECT_EQ(attributes[5].first, "xlink:href");
    EXPECT_EQ(attributes[6], (ZQXmlElement::Attribute{"preserveAspectRatio", "none"}));
    EXPECT_EQ(attributes[7], (ZQXmlElement::Attribute{"opacity", "1.000000"}));

    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(href.substr(13)));
    const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(decoded, picture);

    // A graphic without a picture draws nothing, and exports nothing.
    EXPECT_TRUE(exported(*ZQGraphic::create<ZQImageGraphic>(makeRect(0, 0, 10, 10)))->children().empty());
}

QTextCharFormat runFormat(bool bold, bool italic, bool underline, QColor color = QColor())
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("DejaVu Sans")});
    format.setFontPointSize(18);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    if (color.isValid())
        format.setForeground(color);
    return format;
}

std::shared_ptr<ZQTextGraphic> textGraphic(const std::vector<std::pair<QString, QTextCharFormat>>& runs,
                                           float width = 400)
{
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    for (const auto& [piece, format] : runs)
        cursor.insertText(piece, format);
    auto graphic = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, width, 100));
    graphic->setTextStorage(text);
    return graphic;
}

TEST(ZQSVGExporter, TextRunsCarryTheirFontColourAndStyles)
{
    const auto graphic = textGraphic({{"plain ", runFormat(false, false, false)},
                                      {"styled", runFormat(true, true, true, QColor(255, 0, 0, 128))}});
    const auto g = exported(*graphic);
    ASSERT_EQ(childNames(*g), std::vector<std::string>{"g"});
    const ZQXmlElement& area = *g->children()[0];
    EXPECT_EQ(attribute(area, "transform"), "matrix(1.000000,0.000000,0.000000,1.000000,10.000000,10.000000)");
    EXPECT_EQ(attribute(area, "opacity"), "1.000000");
    ASSERT_EQ(childNames(area), std::vector<std::string>{"text"});
    const ZQXmlElement& line = *area.children()[0];
    EXPECT_EQ(attribute(line, "x"), "0.000000px");
    EXPECT_EQ(attribute(line, "xml:space"), "preserve");
    ASSERT_EQ(childNames(line), (std::vector<std::string>{"tspan", "tspan"}));
    // A run without a colour is drawn black.
    EXPECT_EQ(line.children()[0]->attributes(), (Attributes{{"font-family", "DejaVu Sans"},
                                                            {"font-size", "18.000000"},
                                                            {"fill", "rgb(0.000000%,0.000000%,0.000000%)"},
                                                            {"fill-opacity", "1.000000"}}));
    EXPECT_EQ(line.children()[0]->text(), "plain ");
    const ZQXmlElement& styled = *line.children()[1];
    EXPECT_EQ(attribute(styled, "fill"), "rgb(100.000000%,0.000000%,0.000000%)");
    EXPECT_EQ(attribute(styled, "fill-opacity"), platform::numbers::fixed6(128 / 255.0f));
    EXPECT_EQ(attribute(styled, "font-weight"), "bold");
    EXPECT_EQ(attribute(styled, "font-style"), "italic");
    EXPECT_EQ(attribute(styled, "text-decoration"), "underline");
    EXPECT_EQ(styled.text(), "styled");

    // The baseline: the line's top plus the font's ascent (18-point DejaVu Sans: about 16.7).
    const double y = std::stod(attribute(line, "y"));
    EXPECT_NEAR(y, 18 * 0.928, 0.5);
}

TEST(ZQSVGExporter, EachLaidOutLineIsOneTextWithTheRunsCutAtItsEnds)
{
    // "aaaa bbbb cccc" wraps in a narrow graphic; the second run starts inside the first line.
    const auto graphic = textGraphic({{"aaaa bb", runFormat(false, false, false)},
                                      {"bb cccc", runFormat(true, false, false)}},
                                     20 + 18 * 4.5f);
    const auto g = exported(*graphic);
    const ZQXmlElement& area = *g->children()[0];
    std::vector<std::string> lines;
    std::vector<double> baselines;
    for (const auto& line : area.children()) {
        std::string text;
        for (const auto& run : line->children())
            text += run->text() + "|";
        lines.push_back(text);
        baselines.push_back(std::stod(attribute(*line, "y")));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"aaaa |", "bb|bb |", "cccc|"}));
    ASSERT_EQ(baselines.size(), 3u);
    EXPECT_GT(baselines[1], baselines[0]);
    EXPECT_NEAR(baselines[2] - baselines[1], baselines[1] - baselines[0], 0.01);

    // A line of runs is written on one line of the file: a line break between two runs would
    // show as a blank.
    ZQXmlDocument document(graphic->ZQSVGExporterSVGRepresentation());
    const std::string written = document.XMLData().toStdString();
    EXPECT_NE(written.find(">bb</tspan><tspan "), std::string::npos) << written;
    EXPECT_NE(written.find("\n        <text "), std::string::npos) << written;
}

} // namespace
} // namespace quillray
