// The SVG of a whole fixture page: byte for byte the committed file (written under a
// comma-decimal locale), readable by our own XML reader, and drawn by librsvg's rsvg-convert as
// the page draws itself. QUILLRAY_UPDATE_GOLDEN=1 rewrites the committed file;
// QUILLRAY_KEEP_RENDERINGS=<folder> keeps the page's and rsvg's pictures there.
//
// The page holds what the SVG format describes fully: a dotted pen stroke, a filled ellipse, a
// picture stretched out of its proportions, a turned and mirrored group of a half-transparent
// ellipse and a pen stroke, and a text of two runs. Nothing has corners or endings (the format
// writes no line join and no arrow heads).
#include "annotation/model/ZQSVGExporter.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQEllipseGraphic.h"
#include "annotation/model/ZQGroupGraphic.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifndef RSVG_CONVERT_PROGRAM
#error "the build names rsvg-convert (tests/annotation/model/tests.cmake)"
#endif

namespace quillray {
namespace {

using platform::makeRect;

constexpr int pageWidth = 320;
constexpr int pageHeight = 240;
const platform::Rect textFrame = makeRect(10, 180, 150, 45);

QTextCharFormat runFormat(bool bold, QColor color)
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("DejaVu Sans")});
    format.setFontPointSize(20);
    if (bold)
        format.setFontWeight(QFont::Bold);
    if (color.isValid())
        format.setForeground(color);
    return format;
}

std::shared_ptr<ZQPenGraphic> penStroke(const platform::BezierPath& canvasPath, float width,
                                        const platform::Color& color)
{
    auto pen = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    pen->setStrokeColor(color);
    pen->setStrokeWidth(width);
    pen->updateWithPath(canvasPath);
    return pen;
}

// A picture of smooth colour ramps, so that the two programs' filtering differs little.
QImage rampPicture()
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(60 + x * 4, 200 - y * 4, 120));
    return picture;
}

struct FixturePage {
    modeltest::TestPage resources; // the program's line styles
    std::shared_ptr<ZQCanvas> page = ZQCanvas::create(platform::Size{pageWidth, pageHeight});

    FixturePage()
    {
        ZQGraphic* root = page->contentGraphic();

        platform::BezierPath dotted;
        dotted.moveTo({20, 30});
        dotted.curveTo({140, 50}, {60, 0}, {100, 70});
        auto dots = penStroke(dotted, 4, platform::Color{0.1f, 0.5f, 0.2f, 1});
        dots->setLineStyleID(1); // (1, 3): dots one unit long, gaps of three widths
        root->addSubgraphic(dots);

        auto ellipse = ZQGraphic::create<ZQEllipseGraphic>(makeRect(170, 15, 120, 60));
        ellipse->setStrokeColor(platform::Color{0, 0, 0.8f, 1});
        ellipse->setStrokeWidth(3);
        ellipse->setFillColor(platform::Color{1, 0.8f, 0.2f, 1});
        ellipse->setDrawsFill(true);
        root->addSubgraphic(ellipse);

        auto picture = ZQGraphic::create<ZQImageGraphic>(makeRect(20, 90, 100, 60));
        picture->setImage(rampPicture());
        root->addSubgraphic(picture);

        auto group = ZQGraphic::create<ZQGroupGraphic>(makeRect(150, 110, 140, 80));
        auto ring = ZQGraphic::create<ZQEllipseGraphic>(makeRect(10, 10, 60, 40));
        ring->setStrokeColor(platform::Color{0.5f, 0, 0.6f, 1});
        ring->setStrokeWidth(3);
        ring->setOpacity(0.5f);
        platform::BezierPath wave;
        wave.moveTo({80, 20});
        wave.curveTo({130, 60}, {130, 10}, {80, 70});
        auto hook = penStroke(wave, 3, platform::Color::black());
        group->addSubgraphic(ring);
        group->addSubgraphic(hook);
        group->setAngle(20);
        group->setFlippedHorizontally(true);
        root->addSubgraphic(group);

        auto text = std::make_shared<QTextDocument>();
        QTextCursor cursor(text.get());
        cursor.insertText(QStringLiteral("Hello "), runFormat(false, QColor())); // drawn black
        cursor.insertText(QStringLiteral("World"), runFormat(true, QColor(0, 0, 255)));
        auto label = ZQGraphic::create<ZQTextGraphic>(textFrame);
        label->setTextStorage(text);
        root->addSubgraphic(label);
    }
};

std::string fixturePath() { return testsupport::fixturePath("annotation/svg/fixture-page.svg"); }

std::string exportedSvg(const std::shared_ptr<ZQCanvas>& page)
{
    ZQSVGExporter exporter(page);
    const ZQXmlDocument* document = exporter.XMLDocument();
    return document ? document->XMLData().toStdString() : std::string();
}

TEST(ZQSVGExporterPage, GoldenFileUnderCommaLocaleAndItReadsBack)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no comma-decimal locale: install the locales package with de_DE.UTF-8";
    FixturePage fixture;
    const std::string written = exportedSvg(fixture.page);
    if (std::getenv("QUILLRAY_UPDATE_GOLDEN")) {
        testsupport::writeFile(fixturePath(), written);
        GTEST_SKIP() << "fixture rewritten";
    }
    EXPECT_EQ(written, testsupport::readFile(fixturePath()));

    const auto parsed = ZQXmlDocument::parse(QByteArrayView(written.data(), qsizetype(written.size())));
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const ZQXmlElement& svg = *parsed.document->rootElement();
    EXPECT_EQ(svg.name(), "svg");
    ASSERT_EQ(svg.children().size(), 1u);
    // The root's placeholder, then one group per graphic of the page.
    EXPECT_EQ(svg.children()[0]->children().size(), 6u);
}

// ---- Drawing the SVG ---------------------------------------------------------------------

QImage onWhite(const QImage& image)
{
    QImage result(image.size(), QImage::Format_ARGB32);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
    painter.end();
    return result;
}

// The SVG drawn by rsvg-convert at the page's size, laid on white; a null image (with the
// reason in error) when it fails.
QImage renderWithRsvg(const std::string& svg, const testsupport::TempDir& dir, const std::string& name,
                      std::string& error)
{
    const std::string input = dir.file(name + ".svg");
    const std::string output = dir.file(name + ".png");
    testsupport::writeFile(input, svg);
    QProcess process;
    process.start(QStringLiteral(RSVG_CONVERT_PROGRAM),
                  {"--width", QString::number(pageWidth), "--height", QString::number(pageHeight), "--format",
                   "png", "--output", QString::fromStdString(output), QString::fromStdString(input)});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = "rsvg-convert failed: " + process.errorString().toStdString() + " "
            + process.readAllStandardError().toStdString();
        return QImage();
    }
    const QImage image(QString::fromStdString(output));
    if (image.isNull())
        error = "rsvg-convert wrote no picture";
    return image.isNull() ? image : onWhite(image);
}

// The same SVG with every placeholder frame taken out.
std::string withoutPlaceholders(const std::string& svg)
{
    auto parsed = ZQXmlDocument::parse(QByteArrayView(svg.data(), qsizetype(svg.size())));
    if (!parsed.ok())
        return {};
    const std::function<void(ZQXmlElement&)> strip = [&](ZQXmlElement& element) {
        if (element.name() == "rect")
            element.setAttribute("stroke", "none");
        for (const auto& child : element.children())
            strip(*child);
    };
    strip(*parsed.document->rootElement());
    // Written without indentation: no blanks between the text runs either.
    return parsed.document->XMLData(false).toStdString();
}

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool isInk(QRgb c) { return std::min({qRed(c), qGreen(c), qBlue(c)}) < 160; }
bool isBlueInk(QRgb c) { return qBlue(c) - qRed(c) > 80 && isInk(c); }
bool isBlackInk(QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) < 120; }

// The box of the pixels that pass within an area, as (left, top, right, bottom); all -1 when
// none does.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
};

Box inkBox(const QImage& image, const QRect& area, bool (*test)(QRgb))
{
    Box box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y))) {
                if (box.left < 0 || x < box.left)
                    box.left = x;
                if (box.top < 0)
                    box.top = y;
                box.right = std::max(box.right, x);
                box.bottom = y;
            }
    return box;
}

TEST(ZQSVGExporterPage, RsvgDrawsTheSvgAsThePageDrawsItself)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(RSVG_CONVERT_PROGRAM)).isExecutable())
        << RSVG_CONVERT_PROGRAM << " is missing: install librsvg2-bin";
    FixturePage fixture;
    const std::string svg = exportedSvg(fixture.page);
    ASSERT_FALSE(svg.empty());
    const QImage page = fixture.page->imageRepresentation().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(page.size(), QSize(pageWidth, pageHeight));

    testsupport::TempDir dir;
    std::string error;
    const QImage drawn = renderWithRsvg(svg, dir, "page", error);
    ASSERT_FALSE(drawn.isNull()) << error;
    const QImage bare = renderWithRsvg(withoutPlaceholders(svg), dir, "bare", error);
    ASSERT_FALSE(bare.isNull()) << error;
    ASSERT_EQ(drawn.size(), page.size());
    if (const char* keep = std::getenv("QUILLRAY_KEEP_RENDERINGS")) {
        page.save(QString::fromUtf8(keep) + "/page.png");
        drawn.save(QString::fromUtf8(keep) + "/svg.png");
    }

    // The placeholder frames (which the page does not draw) are where the two drawings of the
    // SVG differ, grown by a pixel for their anti-aliasing: they are left out.
    std::vector<char> mask(std::size_t(pageWidth) * pageHeight, 0);
    const auto maskAt = [&](int x, int y) -> char& { return mask[std::size_t(y) * pageWidth + std::size_t(x)]; };
    int masked = 0;
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x)
            if (channelDifference(drawn.pixel(x, y), bare.pixel(x, y)) > 0)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (QRect(QPoint(0, 0), page.size()).contains(x + dx, y + dy)) {
                            masked += maskAt(x + dx, y + dy) == 0;
                            maskAt(x + dx, y + dy) = 1;
                        }
    EXPECT_TRUE(isInk(drawn.pixel(0, pageHeight / 2)) && qRed(drawn.pixel(0, pageHeight / 2)) > 200)
        << "the root's red placeholder frame lines the page";
    EXPECT_LT(masked, pageWidth * pageHeight / 8);

    // Everything but the text, pixel by pixel.
    const QRect textArea = QRect(int(textFrame.origin.x), int(textFrame.origin.y), int(textFrame.size.width),
                                 int(textFrame.size.height));
    int compared = 0, off = 0, worst = 0;
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x) {
            if (maskAt(x, y) || textArea.adjusted(-2, -2, 2, 2).contains(x, y))
                continue;
            ++compared;
            const int d = channelDifference(drawn.pixel(x, y), page.pixel(x, y));
            worst = std::max(worst, d);
            if (d > 32)
                ++off;
        }
    // Anti-aliased edges differ between the two rasterisers; a shape out of place, a picture
    // fitted instead of stretched or a child faded twice changes far more pixels than this.
    EXPECT_LE(off, compared / 400) << "pixels off the page's own drawing (worst " << worst << ")";

    // The text by its ink: the same box within 2 pixels, and the second run where the page has
    // it (blanks kept, no gap between runs).
    const Box pageInk = inkBox(page, textArea, isInk), svgInk = inkBox(drawn, textArea, isInk);
    ASSERT_GE(pageInk.left, 0) << "the page draws no text";
    ASSERT_GE(svgInk.left, 0) << "rsvg draws no text";
    EXPECT_NEAR(svgInk.left, pageInk.left, 2);
    EXPECT_NEAR(svgInk.top, pageInk.top, 2);
    EXPECT_NEAR(svgInk.right, pageInk.right, 2);
    EXPECT_NEAR(svgInk.bottom, pageInk.bottom, 2);
    const Box pageBlack = inkBox(page, textArea, isBlackInk), svgBlack = inkBox(drawn, textArea, isBlackInk);
    const Box pageBlue = inkBox(page, textArea, isBlueInk), svgBlue = inkBox(drawn, textArea, isBlueInk);
    ASSERT_GE(pageBlue.left, 0);
    ASSERT_GE(svgBlue.left, 0);
    EXPECT_NEAR(svgBlue.left - svgBlack.right, pageBlue.left - pageBlack.right, 2) << "the gap between the runs";
    EXPECT_NEAR(svgBlue.right, pageBlue.right, 2);
}

} // namespace
} // namespace quillray
