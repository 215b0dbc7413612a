// The editor's import of foreign content: file lists (pictures, sounds, movies, graphic
// files), pictures, PDF, links, rich and plain text, from the clipboard and from a drag.
#include "tests/annotation/editor/EditorTestSupport.h"
#include "tests/annotation/editor/ImportTestSupport.h"

#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQPasteboardImport.h"
#include "annotation/model/ZQAudioPlayer.h"
#include "annotation/model/ZQImageAddition.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "annotation/editor/ZQDraggingInfo.h"
#include "annotation/model/ZQDocUnarchiver.h"

#include "platform/desktop/PictureDecoder.h"
#include "platform/testing/FakeMediaPlayer.h"
#include "platform/testing/TestingBackends.h"
#include "platform/testing/FakePasteboard.h"

#include "tests/support/ResidentPeak.h"

#include <QFile>
#include <QImage>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace quillray;
using importtest::ImportFiles;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// The order of the members matters: each is built after the ones it refers to and destroyed before
// them. The clipboard exists before the override that registers it and outlives it, and the page
// outlives the editor made for it.
struct ImportFixture {
    platform::testing::FakePasteboard clipboard;
    platform::Services::Override<platform::Pasteboard> useClipboard{clipboard};
    // Not registered as the platform's pasteboard: the editor sees this board only when a test
    // hands it over, as an argument or in a ZQDraggingInfo.
    platform::testing::FakePasteboard dragBoard;
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    ImportFiles files;

    // A copy of the list, so it is a snapshot: call it again after each paste. Tests compare it by
    // index, which relies on graphics standing in the order they were placed.
    std::vector<std::shared_ptr<ZQGraphic>> top() const { return p.page->contentGraphic()->subgraphics(); }
};

// Reads the RTF through a board of its own with richTextOfPasteboard, so the fixture's clipboard
// is left alone. The caller dereferences the result without a check, so pass only RTF that reads.
std::shared_ptr<QTextDocument> rtfText(const char* rtf)
{
    platform::testing::FakePasteboard board;
    board.setContents({{"text/rtf", rtf}});
    return richTextOfPasteboard(board);
}

// Measures the text at run time, since its size depends on the fonts of the machine and a fixed
// number would hold on one setup only. The document goes through ZQTextLayoutManager::prepare
// before it gets its text and is measured.
Size plainTextSize(const QString& string)
{
    QTextDocument text;
    ZQTextLayoutManager::prepare(text);
    text.setPlainText(string);
    return laidOutTextSize(text);
}

} // namespace

// One case of the import: what the pasteboard offers, where, and what lands on the page.
TEST(ZQCanvasEditorImport, EachTypeLandsWhereItShould)
{
    // The kind picks the branch of checks in the loop below. A kind other than "image", "text" or
    // "audio" ends in the last branch, which checks the size alone.
    struct Expected {
        const char* kind; // "image", "text", "audio", "graphic"
        std::function<Point(ImportFiles&)> origin;
    };
    // The drag flag only chooses the board. The call under test takes no such flag, so the same
    // TIFF at the same point lands at (50, 40) from the clipboard and at (50, 20) from the drag
    // board purely because of the board passed in.
    struct Case {
        const char* name;
        bool drag;
        Point p;
        std::function<std::vector<platform::Pasteboard::Item>(ImportFiles&)> contents;
        std::vector<Expected> expected;
    };
    // Makes an origin that is the same whatever files the case created.
    const auto at = [](float x, float y) { return [x, y](ImportFiles&) { return Point{x, y}; }; };
    const Size image = ImportFiles::imageSize; // 30 x 20
    const Size graphic = ImportFiles::graphicSize; // 40 x 20
    // Measured before the loop, outside any fixture, so no case can change what is expected of it.
    const Size hello = plainTextSize("Hello");
    const float rtfHeight = laidOutTextSize(*rtfText("{\\rtf1 Hello}")).height;
    // Picture i of a list goes to the point plus 20 * i both ways, and a file that is not placed
    // still uses up its step: with text second, the third file lands at (90, 80). An origin past
    // the page loses the page's size once: from (350, 250) the fourth would be (410, 310), and
    // less 400 and 300 that is (10, 10). A single picture at x 450 comes back to 50 the same way.
    // The graphic file is centred: 40 x 20 around (50, 40) starts at (30, 30).
    const std::vector<Case> cases = {
        {"four pictures step by 20",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.png("a"), f.png("b"), f.png("c"), f.png("d")}); },
         {{"image", at(50, 40)}, {"image", at(70, 60)}, {"image", at(90, 80)}, {"image", at(110, 100)}}},
        {"a text file second still counts",
         true,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.png("a"), f.text("b.txt"), f.png("c"), f.png("d")}); },
         {{"image", at(50, 40)}, {"image", at(90, 80)}, {"image", at(110, 100)}}},
        {"origins past the page come back once",
         false,
         {350, 250},
         [](ImportFiles& f) { return f.fileList({f.png("a"), f.png("b"), f.png("c"), f.png("d")}); },
         {{"image", at(350, 250)}, {"image", at(370, 270)}, {"image", at(390, 290)}, {"image", at(10, 10)}}},
        {"a movie adds nothing", false, {50, 40}, [](ImportFiles& f) { return f.fileList({f.movie()}); }, {}},
        {"a graphic file lands centred",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.graphicFile()}); },
         {{"graphic", at(50 - graphic.width / 2, 40 - graphic.height / 2)}}},
        {"a graphic file that cannot move lands centred too",
         true,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.graphicFile(false)}); },
         {{"graphic", at(50 - graphic.width / 2, 40 - graphic.height / 2)}}},
        {"a broken graphic file adds nothing",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.brokenGraphicFile(), f.unreadableGraphicFile()}); },
         {}},
        {"a pipe is not read (it would never end)",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.pipe("p.zqg"), f.pipe("p.png"), f.pipe("p.wav")}); },
         {}},
        {"a graphic file over the bound is not read",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.hugeGraphicFile()}); },
         {}},
        {"a sound inside the visible page stays at the point",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.wav("note.wav")}); },
         {{"audio", at(50, 40)}}},
        {"a sound that would reach the edge goes to (5, 5)",
         true,
         {395, 40},
         [](ImportFiles& f) { return f.fileList({f.wav("note.wav")}); },
         {{"audio", at(5, 5)}}},
        {"on the very edge is outside too",
         false,
         {0, 40},
         [](ImportFiles& f) { return f.fileList({f.wav("note.wav")}); },
         {{"audio", at(5, 5)}}},
        {"a wav holding text adds nothing",
         false,
         {50, 40},
         [](ImportFiles& f) { return f.fileList({f.text("fake.wav")}); },
         {}},
        {"a pasted TIFF has its top-left on the point",
         false,
         {50, 40},
         [](ImportFiles&) { return ImportFiles::tiff(); },
         {{"image", at(50, 40)}}},
        {"a dropped TIFF has its bottom edge on the point",
         true,
         {50, 40},
         [](ImportFiles&) { return ImportFiles::tiff(); },
         {{"image", at(50, 40 - image.height)}}},
        {"a pasted picture past the page comes back",
         false,
         {450, 40},
         [](ImportFiles&) { return ImportFiles::tiff(); },
         {{"image", at(50, 40)}}},
        {"text at the point", false, {50, 40}, [](ImportFiles&) { return ImportFiles::plain("Hello"); },
         {{"text", at(50, 40)}}},
        {"dropped text centred",
         true,
         {50, 40},
         [](ImportFiles&) { return ImportFiles::plain("Hello"); },
         {{"text", at(50 - hello.width * 0.5f, 40 + hello.height * 0.5f)}}},
        {"RTF below by its height", false, {50, 40}, [](ImportFiles&) { return ImportFiles::rtf("{\\rtf1 Hello}"); },
         {{"text", at(50, 40 + rtfHeight)}}},
        {"dropped RTF above by its height",
         true,
         {50, 40},
         [](ImportFiles&) { return ImportFiles::rtf("{\\rtf1 Hello}"); },
         {{"text", at(50, 40 - rtfHeight)}}},
        {"an empty text", false, {50, 40}, [](ImportFiles&) { return ImportFiles::plain(""); }, {}},
        {"an empty RTF", false, {50, 40}, [](ImportFiles&) { return ImportFiles::rtf("{\\rtf1 }"); }, {}},
        {"RTF that does not read", true, {50, 40}, [](ImportFiles&) { return ImportFiles::rtf("not rtf"); }, {}},
        {"a picture that does not decode",
         false,
         {50, 40},
         [](ImportFiles&) { return std::vector<platform::Pasteboard::Item>{{"image/png", "not a png"}}; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportFixture f;
        // From here on both boards are used through the platform interface.
        platform::Pasteboard& board = c.drag ? static_cast<platform::Pasteboard&>(f.dragBoard) : f.clipboard;
        board.setContents(c.contents(f.files));
        // The type is found from what the board offers, not named by the case. It must be found
        // even when the content is empty or broken, because an offer is judged by its format and
        // the content is read later.
        const std::string type = firstOfferedPboardType(board);
        ASSERT_FALSE(type.empty());
        // True means that the type is one the import handles, not that something was placed: the
        // cases that expect nothing, such as the pipe or the undecodable PNG, return true as well.
        EXPECT_TRUE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(board, type, c.p));
        const auto top = f.top();
        // Must stop the test when the counts differ, since the loop indexes the expected list by
        // the position on the page. A failed ASSERT returns from the whole test, so the cases
        // after it do not run.
        ASSERT_EQ(top.size(), c.expected.size());
        for (std::size_t i = 0; i < top.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.expected[i];
            const std::string kind = e.kind;
            // Texts and sounds are both ZQTextGraphic, so one cast serves both branches. It is
            // null for other graphics, and each branch that needs it asserts it first.
            const auto* text = dynamic_cast<const ZQTextGraphic*>(top[i].get());
            if (kind == "image") {
                const auto* picture = dynamic_cast<const ZQImageGraphic*>(top[i].get());
                ASSERT_TRUE(picture);
                // Frame and pixels are compared with the same 30 x 20: a picture this small is
                // shown at one unit per pixel, neither scaled nor cropped.
                EXPECT_EQ(top[i]->frame().size, image);
                EXPECT_EQ(pixelsSize(picture->image()), image);
                EXPECT_TRUE(top[i]->keepsAspectRatio());
            } else if (kind == "text") {
                ASSERT_TRUE(text);
                EXPECT_EQ(text->textStorage()->toPlainText(), "Hello");
                // The frame fits the text exactly, with nothing added; a sound or a link has its
                // icon's height on top of this.
                EXPECT_EQ(top[i]->frame().size, text->naturalSize());
                EXPECT_TRUE(top[i]->keepsAspectRatio());
            } else if (kind == "audio") {
                ASSERT_TRUE(text);
                // A sound appears as a text holding the bare file name, while the full path is
                // kept in audioFile as a file URL.
                EXPECT_EQ(text->textStorage()->toPlainText(), "note.wav");
                EXPECT_EQ(text->audioFile(), QUrl::fromLocalFile(f.files.path("note.wav")));
                const float icon = text->audioCornerIconRect().size.height;
                // Without this an icon of no height would let the next check pass on the text's
                // height alone.
                EXPECT_GT(icon, 0);
                EXPECT_FLOAT_EQ(top[i]->frame().size.height, text->naturalSize().height + icon);
            } else {
                EXPECT_EQ(top[i]->frame().size, graphic);
            }
            // Compared with a tolerance of a few rounding steps, because the centred and shifted
            // origins are computed from measured text sizes that are seldom whole numbers.
            const Point origin = e.origin(f.files);
            EXPECT_FLOAT_EQ(top[i]->frame().origin.x, origin.x);
            EXPECT_FLOAT_EQ(top[i]->frame().origin.y, origin.y);
        }
        // Each graphic was selected alone: the last one stays.
        if (!top.empty()) {
            // Compares pointers, so it must be the very graphic placed last and not an equal one.
            // The guard above is needed because back() on an empty list is undefined.
            EXPECT_EQ(f.editor->selectedGraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{top.back()}));
        }
    }
}

TEST(ZQCanvasEditorImport, LinksAreCompletedAndCarried)
{
    // All four give the same address: a missing scheme is filled in as http, and in a uri-list a
    // line starting with # is skipped. The browser's format is UTF-16, where each of these letters
    // carries a zero byte, so the length must be given or the array would end at the first zero:
    // 15 units of link, 1 line break and 5 of title make 21 units of 2 bytes.
    const std::vector<std::pair<const char*, platform::Pasteboard::Item>> cases = {
        {"a host name", {"text/uri-list", "example.org/x\r\n"}},
        {"a network path", {"text/uri-list", "# a comment\r\n//example.org/x\r\n"}},
        {"a browser's UTF-16 link and title",
         {"text/x-moz-url", QByteArray(reinterpret_cast<const char*>(u"//example.org/x\nTitle"), 21 * 2)}},
        {"a full link", {"text/uri-list", "http://example.org/x"}},
    };
    for (const auto& [name, item] : cases) {
        SCOPED_TRACE(name);
        ImportFixture f;
        f.dragBoard.setContents({item});
        // Both the uri-list and the browser's own format must lead to the one link type.
        ASSERT_EQ(firstOfferedPboardType(f.dragBoard), "NSURLPboardType");
        EXPECT_TRUE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.dragBoard, "NSURLPboardType", {100, 200}));
        ASSERT_EQ(f.top().size(), 1u);
        const auto* link = dynamic_cast<const ZQTextGraphic*>(f.top()[0].get());
        ASSERT_TRUE(link);
        EXPECT_EQ(link->URL(), QUrl("http://example.org/x"));
        // The text shown is the completed address, even where the browser sent a title along.
        EXPECT_EQ(link->textStorage()->toPlainText(), "http://example.org/x");
        // The link icon's height on top of the text; the text's corner stays on the point.
        Size size = link->naturalSize();
        size.height += link->URLCornerIconRect().size.height;
        EXPECT_GT(link->URLCornerIconRect().size.height, 0);
        // The frame's left edge is 10 left of the point and its bottom edge 10 below it, so a
        // taller icon or font grows it upwards only. With a total height of 36 it would start at
        // (90, 174).
        EXPECT_EQ(link->frame(), (Rect{{100 - 10, 200 + 10 - size.height}, size}));
    }
    { // No link at all: YES and nothing; near the top the frame starts at 0.
        ImportFixture f;
        // The line break alone makes the format present but leaves no address in it.
        f.clipboard.setContents({{"text/uri-list", "\r\n"}});
        EXPECT_TRUE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "NSURLPboardType", {5, 5}));
        EXPECT_TRUE(f.top().empty());
        f.clipboard.setContents({{"text/uri-list", "example.org"}});
        // The bottom edge would be at 5 + 10 = 15, so a text and icon taller than 15 together
        // would start above the page; y is held at 0 instead.
        f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "NSURLPboardType", {5, 5});
        ASSERT_EQ(f.top().size(), 1u);
        EXPECT_EQ(f.top()[0]->frame().origin.y, 0);
    }
}

TEST(ZQCanvasEditorImport, PdfGivesItsFirstPageAndOtherTypesAreNotTheImports)
{
    ImportFixture f;
    f.clipboard.setContents({{"application/pdf", ImportFiles::twoPagePdf()}});
    ASSERT_EQ(firstOfferedPboardType(f.clipboard), "NSPDFPboardType");
    EXPECT_TRUE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "NSPDFPboardType", {10, 10}));
    ASSERT_EQ(f.top().size(), 1u);
    const auto* picture = dynamic_cast<const ZQImageGraphic*>(f.top()[0].get());
    ASSERT_TRUE(picture);
    const QImage page = picture->image();
    // Stops here when no page was drawn, since reading a pixel of a null image gives no valid
    // colour.
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(f.top()[0]->frame().origin, (Point{10, 10}));
    // The first page is red, the second blue.
    const QColor centre = page.pixelColor(page.width() / 2, page.height() / 2);
    // The centre lies away from the page's edges, and the wide thresholds leave room for small
    // colour differences in the drawing.
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.blue(), 60);

    // The graphics type is the callers' own; a type the editor does not read is none.
    EXPECT_FALSE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "ZQGraphicPboardType", {10, 10}));
    // False tells the caller that the import does not handle this type. The calls below return
    // true for types it knows but finds no content for.
    EXPECT_FALSE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "NSColorPboardType", {10, 10}));
    // Types with no counterpart on this desktop are never offered; asked for, they read nothing.
    EXPECT_TRUE(f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "NSPICTPboardType", {10, 10}));
    EXPECT_TRUE(
        f.editor->readDataFromPasteboardWithPboardTypeToPoint(f.clipboard, "NSFileContentsPboardType", {10, 10}));
    // Still the one PDF picture: none of the four calls above placed anything.
    EXPECT_EQ(f.top().size(), 1u);
}

namespace {

// A PDF of a few hundred bytes that declares a page of 14400 x 14400 points.
QByteArray hugePagePdf()
{
    // The page has no content stream, so whatever it costs comes from its declared size alone. At
    // one pixel per point and 4 bytes per pixel that would be 14400 * 14400 * 4 = 829,440,000
    // bytes, about 791 MiB.
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 14400 14400]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
}

} // namespace

// However it comes in, such a PDF is drawn at the size it is shown at (its page fitted into the
// screen), never at its declared size.
TEST(ZQCanvasEditorImport, AHugePagePdfIsDrawnAtTheScreensSizeWhereverItComesFrom)
{
    // Computed from the screen bounds in use at run time, so the test holds for other bounds too.
    const QSize shown = platform::fittedPictureSize(QSize(14400, 14400), platform::pictureScreenBounds());
    // If fitting left the page at its declared size, the comparisons below would prove nothing.
    ASSERT_LT(std::int64_t(shown.width()) * shown.height(), 14400LL * 14400);
    struct Case {
        const char* name;
        std::function<QImage(ImportFixture&)> bringIn;
    };
    // Gives a null image unless the page holds exactly one graphic and that is a picture. A null
    // image has the size 0 x 0, so a failed import shows up as a wrong size below and not as a
    // crash.
    const auto onlyPicture = [](ImportFixture& f) {
        const auto* picture = f.top().size() == 1 ? dynamic_cast<const ZQImageGraphic*>(f.top()[0].get()) : nullptr;
        return picture ? picture->image() : QImage();
    };
    const std::vector<Case> cases{
        {"pasted",
         [&](ImportFixture& f) {
             f.clipboard.setContents({{"application/pdf", hugePagePdf()}});
             f.editor->paste();
             return onlyPicture(f);
         }},
        {"a file dragged over and dropped",
         [&](ImportFixture& f) {
             const QString file = f.files.path("page.pdf");
             testsupport::writeFile(file.toStdString(), hugePagePdf().toStdString());
             f.dragBoard.setContents(ImportFiles::fileList({file}));
             ZQDraggingInfo drag;
             // Only a pointer is handed over, so the board must outlive the drag; it belongs to
             // the fixture, which does.
             drag.pasteboard = &f.dragBoard;
             drag.sourceOperationMask = ZQDragOperationCopy;
             drag.draggingLocation = {50, 50};
             drag.draggedImageLocation = {50, 50};
             // The drag is entered before it is dropped, as on a desktop, so the file is looked at
             // twice and the memory bound below covers both steps.
             EXPECT_EQ(f.editor->draggingEntered(drag), unsigned(ZQDragOperationCopy));
             EXPECT_TRUE(f.editor->performDragOperation(drag));
             return onlyPicture(f);
         }},
        {"in an archive",
         [](ImportFixture&) {
             // Goes straight to the archive's reader, which takes the picture as base64 text;
             // neither the editor nor a pasteboard is involved.
             return archive::imageFromStringRepresentation(hugePagePdf().toBase64().toStdString());
         }},
    };
    for (const Case& c : cases) {
        ImportFixture f;
        // A peak never falls by itself, so without a reset in each round one case would be charged
        // with the peak of an earlier one. It comes after the fixture is built, to leave out the
        // passing cost of building it.
        ASSERT_TRUE(testsupport::resetResidentPeak());
        const QImage picture = c.bringIn(f);
        // This bounds the whole resident size of the process, not its growth, so what the test
        // program already holds counts too. A page drawn at its declared size would go past it.
        EXPECT_LT(testsupport::residentPeakBytes(), testsupport::residentBound(300LL * 1024 * 1024)) << c.name;
        EXPECT_EQ(picture.size(), shown) << c.name;
    }
}

// A few megabytes of text cannot take gigabytes: a paste lays out at most
// maximumPastedTextLength characters, and a longer text is left out with a log line.
TEST(ZQCanvasEditorImport, APasteLaysOutATextOfBoundedLength)
{
    const std::size_t bound = maximumPastedTextLength;
    // Each \par is one paragraph break and counts as one character of the text, so the number of
    // breaks is the length that is compared with the bound. The space after it only ends the
    // control word and adds no character.
    const auto rtfOfBreaks = [](std::size_t breaks) {
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (std::size_t i = 0; i < breaks; ++i)
            rtf += "\\par ";
        return rtf + "}";
    };
    struct Case {
        const char* name;
        platform::Pasteboard::Item item;
        bool placed;
    };
    // The bound itself is still allowed and one more is refused. The plain cases use one-byte
    // characters, so their byte count is their length in characters. The million RTF paragraphs
    // take about 5 MB on the clipboard, 5 bytes each.
    const Case cases[] = {
        {"a million paragraphs of RTF", {"text/rtf", rtfOfBreaks(1000000)}, false},
        {"RTF one paragraph past the bound", {"text/rtf", rtfOfBreaks(bound + 1)}, false},
        {"RTF at the bound", {"text/rtf", rtfOfBreaks(bound)}, true},
        {"a million plain lines", {"text/plain", QByteArray(1000000, '\n')}, false},
        {"plain text at the bound", {"text/plain", QByteArray(qsizetype(bound), 'x')}, true},
    };
    for (const Case& c : cases) {
        platform::testing::CapturingLogSink log;
        // Set before the fixture is built, so the log also catches what the editor reports while
        // it is made, and it outlives the editor.
        platform::Services::Override<platform::LogSink> useLog{log};
        ImportFixture f;
        f.clipboard.setContents({c.item});
        ASSERT_TRUE(testsupport::resetResidentPeak());
        f.editor->paste();
        EXPECT_LT(testsupport::residentPeakBytes(), testsupport::residentBound(300LL * 1024 * 1024)) << c.name;
        EXPECT_EQ(f.top().size(), c.placed ? 1u : 0u) << c.name;
        // Checked both ways: a refused text must be reported, and one at the bound must not be.
        EXPECT_EQ(log.contains("is not placed"), !c.placed) << c.name;
        if (!c.placed) {
            // The log line has to name the limit, so that the user can tell why the text is
            // missing.
            EXPECT_TRUE(log.contains(std::to_string(bound) + " characters")) << c.name;
        }
    }
}

TEST(ZQCanvasEditorImport, PasteHandsForeignContentToTheImportAtThePastePoint)
{
    ImportFixture f;
    // The paste point belongs to the editor and is set by the caller; paste() takes no position
    // itself.
    f.editor->setCurrentPointForPaste({120, 80});
    f.clipboard.setContents({{"text/plain", "Hello"}});
    f.editor->paste();
    ASSERT_EQ(f.top().size(), 1u);
    EXPECT_EQ(f.top()[0]->frame().origin, (Point{120, 80}));
    // The paste moves the point on by 20 both ways, so a second paste would not cover the first.
    EXPECT_EQ(f.editor->currentPointForPaste(), (Point{140, 100}));
    // The test registers an empty action before it reads the name, so this checks the name the
    // paste set and not what the paste can undo.
    f.p.undo->registerUndo(&f, [] {});
    EXPECT_EQ(f.p.undo->undoActionName(), "Paste");
}

TEST(ZQCanvasEditorImport, OnlyAFileThatIsASoundMakesAPlayer)
{
    ImportFiles files;
    // The scripted media player would play either file: only the sound check tells them apart.
    platform::testing::FakeMediaPlayerFactory media;
    // Media are known by their bare file name, although the players below are asked for by full
    // path.
    media.addMedia("a.wav", {});
    media.addMedia("b.wav", {});
    platform::Services::Override<platform::MediaPlayerFactory> useMedia(media);
    const auto factory = ZQAudioPlayerFactory::makeDefault();
    EXPECT_TRUE(factory->playerWithContentsOfFile(files.wav("a.wav").toStdString()));
    EXPECT_FALSE(factory->playerWithContentsOfFile(files.text("b.wav").toStdString()));
    EXPECT_FALSE(factory->playerWithContentsOfFile(files.path("missing.wav").toStdString()));
    // Shows where the refusal happens: the text file and the missing file never reached the media
    // player, though it was ready to play b.wav.
    EXPECT_EQ(media.opens(), std::vector<std::string>{"a.wav"});
    struct Case {
        const char* name;
        QByteArray header;
        bool sound;
    };
    // Headers with zero bytes that matter are given a length. ID3, Ogg and FLAC have none, so they
    // end at their first zero byte and show that the leading marker alone is enough. "\x10" and
    // "\x20" are split from the letters after them because A and f are hex digits and would be
    // read as part of the escape.
    const Case cases[] = {
        {"WAVE", QByteArray("RIFF\x24\0\0\0WAVE", 12), true},
        {"RIFF of another kind", QByteArray("RIFF\x24\0\0\0AVI ", 12), false},
        {"AIFF", QByteArray("FORM\0\0\0\x10" "AIFF", 12), true},
        {"AIFC", QByteArray("FORM\0\0\0\x10" "AIFC", 12), true},
        {"ID3", "ID3\x04\0\0\0\0\0\0", true},
        {"MP3 frame", QByteArray("\xFF\xFB\x90\x64", 4), true},
        {"ADTS AAC", QByteArray("\xFF\xF1\x50\x80", 4), true},
        {"a sync with the reserved version", QByteArray("\xFF\xEB\x90\x64", 4), false},
        {"a sync with a bad bit rate", QByteArray("\xFF\xFB\xF0\x64", 4), false},
        {"Ogg", "OggS\0\x02", true},
        {"FLAC", "fLaC\0\0\0\x22", true},
        {"MP4", QByteArray("\0\0\0\x20" "ftypM4A ", 12), true},
        {"text", "Hello world!", false},
        {"nothing", "", false},
    };
    // The near misses differ from an accepted header in one place: "AVI " for "WAVE" in the last
    // four bytes of RIFF, or a single byte of the MP3 frame. A check of the first bytes alone
    // would let them through.
    for (const Case& c : cases)
        EXPECT_EQ(ZQLooksLikeSound(c.header), c.sound) << c.name;
}
