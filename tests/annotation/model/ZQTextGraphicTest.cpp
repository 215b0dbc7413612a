// The text graphic and the link text graphic: measuring, font scaling from the snapshot, the
// size rule, editing in place, colours, coding and copying, the archive, and the look.
// QUILLRAY_WRITE_REFERENCE=1 rewrites the reference picture instead of comparing.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQTextGraphic.h"
#include "annotation/model/ZQURLGraphic.h"

#include "tests/annotation/model/ZQPathGraphicTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace quillray;
using platform::makeRect;
using platform::Size;

namespace {

// Sets just the properties asked for: without a valid colour, bold or italic, the property stays
// unset and gets no default. Later checks compare whole formats, where an extra property would
// count as a difference. The family is named so that widths and the reference picture do not
// follow the system's default font.
QTextCharFormat textFormat(float pointSize, QColor color = QColor(), bool bold = false, bool italic = false)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(pointSize);
    if (color.isValid())
        f.setForeground(color);
    if (bold)
        f.setFontWeight(QFont::Bold);
    if (italic)
        f.setFontItalic(true);
    return f;
}

ZQTextStorage makeText(const QString& text, const QTextCharFormat& format = textFormat(10))
{
    auto storage = std::make_shared<QTextDocument>();
    QTextCursor(storage.get()).insertText(text, format);
    return storage;
}

// Every point size of the text, paragraph breaks included, in order.
std::vector<double> pointSizes(const QTextDocument& text)
{
    std::vector<double> sizes;
    // The first block follows no break, so its own format is left out. Each later block gives the
    // size of the break before it and then one size per run: "Hello", a break and "World" give
    // {10, 10, 14}.
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        if (block != text.begin())
            sizes.push_back(block.charFormat().fontPointSize());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            sizes.push_back(it.fragment().charFormat().fontPointSize());
    }
    return sizes;
}

// Puts a text graphic on the page as the starting state of a test. The size snapshot begins as the
// size of the given frame. Settling comes last, so that the setup is not among the undo steps a
// test counts.
std::shared_ptr<ZQTextGraphic> addText(modeltest::TestPage& t, const platform::Rect& frame, const ZQTextStorage& text)
{
    auto g = std::make_shared<ZQTextGraphic>();
    g->initWithFrameTextStorage(frame, text);
    t.page->contentGraphic()->addSubgraphic(g);
    t.settle();
    return g;
}

QImage render(ZQGraphic& g, QSize size, int dotsPerMeter = 3780)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    g.drawInViewClipRect(painter, nullptr, makeRect(0, 0, float(size.width()), float(size.height())));
    // Until the painter ends, the image is still its paint device, so this has to come before the
    // conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A single pixel off pure opaque white is enough to fail, so even a faint antialiased edge is
// noticed.
bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// The model only keeps the editor's address; it never calls it.
ZQCanvasEditor* someEditor()
{
    // Static, so that repeated calls give the same address, which a test compares with editor().
    static int editor;
    return reinterpret_cast<ZQCanvasEditor*>(&editor);
}

// convertFont hands back what it is given, so a new point size in the text can only come from
// selectedFont.
struct FixedFont final : ZQFontConverter {
    QFont font;
    QFont selectedFont() const override { return font; }
    QFont convertFont(const QFont& f) const override { return f; }
};

} // namespace

TEST(ZQTextGraphic, EmptyTextDrawsNothingAndMeasuresTwentyByTwenty)
{
    // The first graphic has no storage at all, the second an empty document, and both must behave
    // the same. 20 x 20 is the margin of 10 on each side with nothing in between.
    auto none = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 100, 50));
    auto empty = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 100, 50));
    empty->setTextStorage(std::make_shared<QTextDocument>());
    for (ZQTextGraphic* g : {none.get(), empty.get()}) {
        EXPECT_EQ(g->naturalSizeForWidth(100), (Size{20, 20}));
        EXPECT_EQ(g->naturalSize(), (Size{20, 20}));
        EXPECT_TRUE(allWhite(render(*g, QSize(120, 70))));
    }
}

TEST(ZQTextGraphic, ResizingScalesTheFontsFromTheSnapshotAndBack)
{
    modeltest::TestPage t;
    auto storage = makeText(QStringLiteral("Hello"));
    QTextCursor(storage.get()).movePosition(QTextCursor::End);
    {
        QTextCursor c(storage.get());
        c.movePosition(QTextCursor::End);
        // The break gets a character format of its own, so scaling has to reach the formats of the
        // blocks as well as those of the runs.
        c.insertBlock(QTextBlockFormat(), textFormat(10));
        c.insertText(QStringLiteral("World"), textFormat(14, Qt::red));
    }
    auto g = addText(t, makeRect(0, 0, 120, 60), storage);
    const QTextCharFormat before = g->textStorage()->begin().begin().fragment().charFormat();
    EXPECT_EQ(g->snapshotSize(), (Size{120, 60}));

    // f = min((240 - 20) / (120 - 20), (120 - 20) / (60 - 20)) = 2.2
    g->setFrameSize(Size{240, 120});
    // The width gives 220 / 100 = 2.2 and the height 100 / 40 = 2.5; the smaller one is used. The
    // sizes become 10 x 2.2 = 22 and 14 x 2.2 = 30.8.
    const std::vector<double> scaled = pointSizes(*g->textStorage());
    ASSERT_EQ(scaled.size(), 3u);
    EXPECT_FLOAT_EQ(scaled[0], 22);
    EXPECT_FLOAT_EQ(scaled[1], 22); // the paragraph break scales too
    EXPECT_FLOAT_EQ(scaled[2], 30.8f);
    t.endEvent();
    // The fonts follow the frame and record no undo step of their own.
    EXPECT_EQ(t.undo->undoStepCount(), 1u);
    EXPECT_EQ(t.undo->undoActionName(), "Resize");

    // Back at the size of the snapshot f is 1, so the sizes are 10, 10 and 14 again, compared
    // exactly. Scaling the current fonts by 1 / 2.2 instead could leave rounding errors that add
    // up with each resize.
    g->setFrameSize(Size{120, 60});
    EXPECT_EQ(pointSizes(*g->textStorage()), (std::vector<double>{10, 10, 14}));
    EXPECT_EQ(g->textStorage()->begin().begin().fragment().charFormat().properties(), before.properties());

    // Undo puts the frame back and the fonts follow it.
    t.endEvent();
    // Takes back only the second resize, from 120 x 60 to 240 x 120, so the first run is at 22
    // again and not at 10.
    t.undo->undo();
    EXPECT_EQ(g->frame().size, (Size{240, 120}));
    EXPECT_FLOAT_EQ(pointSizes(*g->textStorage())[0], 22);
}

TEST(ZQTextGraphic, WithoutScalingOnlyTheFrameChanges)
{
    modeltest::TestPage t;
    // Scaling is off in two ways: by the switch on the graphic, or by an edit in progress.
    auto viaSwitch = addText(t, makeRect(0, 0, 120, 60), makeText("a"));
    viaSwitch->setScalesContentsWhenResize(false);
    auto viaEditing = addText(t, makeRect(0, 0, 120, 60), makeText("b"));
    viaEditing->beginEditing(someEditor());
    for (ZQTextGraphic* g : {viaSwitch.get(), viaEditing.get()}) {
        g->setFrameSize(Size{240, 120});
        EXPECT_EQ(g->frame().size, (Size{240, 120}));
        EXPECT_EQ(pointSizes(*g->textStorage()), (std::vector<double>{10}));
    }
}

TEST(ZQTextGraphic, FontScalingGuards)
{
    // A snapshot taken at 10 x 10 (init's frame) leaves no text area to scale from.
    auto small = ZQGraphic::create<ZQTextGraphic>();
    small->setTextStorage(makeText("x"));
    EXPECT_EQ(small->snapshotSize(), (Size{10, 10}));
    // The text area of the snapshot is 10 - 20 = -10 on both sides. A ratio taken from it would be
    // (200 - 20) / -10 = -18, a negative font scale, so the fonts must stay as they are.
    small->setFrameSize(Size{200, 100});
    EXPECT_EQ(pointSizes(*small->textStorage()), (std::vector<double>{10}));

    // A frame 15 high keeping its aspect ratio: the text area has no height, so no ratio.
    auto flat = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 100, 15));
    // The text area is 80 x -5 here. With no usable ratio the three options agree: the width 130
    // stays, and the height 40 is raised to 48.
    flat->setKeepsAspectRatio(true);
    for (int option : {0, 1, 2}) {
        const Size s = flat->constrainSizeWithOption(Size{130, 40}, option);
        EXPECT_TRUE(std::isfinite(s.width) && std::isfinite(s.height)) << option;
        EXPECT_EQ(s, (Size{130, 48})) << option;
    }

    // changeFont on a text that draws no width (a lone line break) does not widen the frame.
    modeltest::TestPage t;
    // Two empty paragraphs: the document is not empty, but its text is 0 wide before and after the
    // font change. A growth factor taken from those widths would be 0 / 0.
    auto storage = std::make_shared<QTextDocument>();
    QTextCursor(storage.get()).insertBlock(QTextBlockFormat(), textFormat(10));
    auto lone = addText(t, makeRect(0, 0, 100, 50), storage);
    FixedFont panel;
    panel.font = QFont(QStringLiteral("DejaVu Sans"));
    panel.font.setPointSizeF(30);
    lone->changeFont(panel);
    EXPECT_EQ(lone->frame(), makeRect(0, 0, 100, 50));
}

TEST(ZQTextGraphic, ChangeFontGrowsTheFrameToTheWiderText)
{
    modeltest::TestPage t;
    auto g = addText(t, makeRect(0, 0, 100, 40), makeText("Wide text"));
    FixedFont panel;
    panel.font = QFont(QStringLiteral("DejaVu Sans"));
    panel.font.setPointSizeF(20);
    g->changeFont(panel);
    EXPECT_EQ(pointSizes(*g->textStorage()), (std::vector<double>{20}));
    EXPECT_GT(g->frame().size.width, 100);
    EXPECT_EQ(g->snapshotSize().width, 100); // taken before the frame grew
    t.endEvent();
    // The new font and the wider frame make one undo step, so a single undo has to restore both.
    EXPECT_EQ(t.undo->undoStepCount(), 1u);
    EXPECT_EQ(t.undo->undoActionName(), "Change Text");
    t.undo->undo();
    EXPECT_EQ(g->frame(), makeRect(0, 0, 100, 40));
    EXPECT_EQ(pointSizes(*g->textStorage()), (std::vector<double>{10}));
}

TEST(ZQTextGraphic, SizeRule)
{
    // Option 1 derives the height from the width, option 2 the width from the height, and option 0
    // keeps the larger of the two results. A negative expected height stands for the natural
    // height of the text at the resulting width.
    struct Case {
        const char* name;
        bool keepsAspect, editing;
        int option;
        Size proposed, expected;
    };
    // Frame 120 x 60: the text area is 100 x 40 (a = 2.5).
    const Case cases[] = {
        {"aspect, option 1, width 30", true, false, 1, {30, 10}, {48, 31.2f}},
        {"aspect, option 2", true, false, 2, {10, 60}, {120, 60}},
        {"aspect, option 0, wider", true, false, 0, {220, 60}, {220, 100}},
        {"aspect, option 0, taller", true, false, 0, {120, 120}, {270, 120}},
        {"editing keeps the text", false, true, 0, {10, 1}, {48, -1}},
        {"otherwise unchanged", false, false, 0, {5, 3}, {5, 3}},
    };
    // The margins of 20 come off before the ratio is applied and go back on after it. Option 1
    // raises the width 30 to 48, then (48 - 20) / 2.5 + 20 = 31.2. Option 2 gives (60 - 20) x 2.5
    // + 20 = 120. For {220, 60}, option 0 has 220 x 100 from the width and 120 x 60 from the
    // height and keeps the first; for {120, 120} the height wins with 270 x 120. With neither the
    // ratio nor an edit, even {5, 3} passes without a minimum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 120, 60));
        g->setTextStorage(makeText("Some words"));
        g->setKeepsAspectRatio(c.keepsAspect);
        if (c.editing)
            g->beginEditing(someEditor());
        const Size s = g->constrainSizeWithOption(c.proposed, c.option);
        EXPECT_FLOAT_EQ(s.width, c.expected.width);
        if (c.expected.height >= 0)
            EXPECT_FLOAT_EQ(s.height, c.expected.height);
        else // at least as high as the text laid out at that width
            EXPECT_EQ(s.height, g->naturalSizeForWidth(s.width).height);
    }
}

TEST(ZQTextGraphic, EndingAnEditWithAnEmptyTextRemovesTheGraphicUnlessItHasAnAudioNote)
{
    modeltest::TestPage t;
    auto plain = addText(t, makeRect(0, 0, 120, 60), makeText("x"));
    auto noted = addText(t, makeRect(0, 0, 120, 60), makeText("y"));
    noted->setAudioFile(QUrl::fromLocalFile("/tmp/note.wav"));
    std::vector<std::string> announced;
    // Watches plain alone: two phases at each of two switches make 4, and the edit of noted adds
    // nothing.
    const auto token = plain->keyValueAnnouncer().addObserver(
        "canSetOpacity", [&](std::string_view key, KeyValueAnnouncer::Phase) { announced.emplace_back(key); });
    // The local pointers keep plain alive once the page has let go of it, so the calls after
    // endEditing still have an object. Starting an edit turns the aspect ratio off; ending it
    // turns both the ratio and the font scaling on.
    for (ZQTextGraphic* g : {plain.get(), noted.get()}) {
        g->beginEditing(someEditor());
        EXPECT_EQ(g->editor(), someEditor());
        EXPECT_FALSE(g->keepsAspectRatio());
        g->setTextStorage(std::make_shared<QTextDocument>());
        g->endEditing();
        EXPECT_TRUE(g->keepsAspectRatio());
        EXPECT_TRUE(g->scalesContentsWhenResize());
    }
    EXPECT_EQ(plain->supergraphic(), nullptr);
    EXPECT_EQ(noted->supergraphic(), t.page->contentGraphic());
    EXPECT_EQ(announced.size(), 4u); // will and did, at both switches
}

TEST(ZQTextGraphic, TextColour)
{
    modeltest::TestPage t;
    auto g = addText(t, makeRect(0, 0, 120, 60), makeText("coloured", textFormat(10, QColor(255, 0, 0))));
    // The stroke colour of a text is read from the foreground of its characters, and setting it
    // writes there. Setting the colour it already has records no undo step.
    EXPECT_EQ(g->strokeColor(), platform::Color::fromQColor(QColor(255, 0, 0)));
    g->setStrokeColor(g->strokeColor());
    t.endEvent();
    EXPECT_FALSE(t.undo->canUndo());

    g->setStrokeColor(platform::Color{0, 0, 1, 1});
    EXPECT_EQ(g->textStorage()->begin().begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    t.endEvent();
    EXPECT_EQ(t.undo->undoActionName(), "Set Stroke Color");
    t.undo->undo();
    EXPECT_EQ(g->strokeColor(), platform::Color::fromQColor(QColor(255, 0, 0)));
}

TEST(ZQTextGraphic, ChangingTheTextKeepsTheStorageAndIsUndoable)
{
    modeltest::TestPage t;
    auto g = addText(t, makeRect(0, 0, 120, 60), makeText("first"));
    EXPECT_FALSE(g->modified());
    // Kept to show that new text goes into the existing document and does not replace it, so a
    // pointer to the document stays good across the change.
    QTextDocument* storage = g->textStorage().get();
    // Another document with equal content: the characters and attributes decide whether the text
    // has changed, not the address.
    g->setTextStorage(makeText("first")); // the same: only a new snapshot
    t.endEvent();
    EXPECT_FALSE(t.undo->canUndo());
    EXPECT_FALSE(g->modified());

    g->setTextStorage(makeText("second", textFormat(12)));
    EXPECT_EQ(g->textStorage().get(), storage);
    EXPECT_EQ(storage->toPlainText(), "second");
    EXPECT_TRUE(g->modified());
    EXPECT_EQ(g->attributeRuns().size(), 1u);
    t.endEvent();
    EXPECT_EQ(t.undo->undoActionName(), "Change Text");
    t.undo->undo();
    EXPECT_TRUE(sameCharactersAndAttributes(g->textStorage().get(), makeText("first").get()));
}

TEST(ZQTextGraphic, CodingInsetsTheFrameAndReadingGrowsItBack)
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        auto g = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 200, 100));
        g->setTextStorage(makeText("coded", textFormat(10, QColor(0, 128, 0), true)));
        // Reading has to grow the frame back even for a graphic that may be neither moved nor
        // resized, and must still restore both flags.
        g->setMovable(!locked);
        g->setResizable(!locked);
        const modeltest::MemoryCoder::Object coded = modeltest::MemoryCoder::encode(*g);
        EXPECT_EQ(coded.classId, "text_graphic");
        // The archive holds the text area, not the frame: 10 comes off each side, so 200 x 100 is
        // written as 180 x 80 at (10, 10).
        EXPECT_EQ(*coded.coder->get<std::string>("zqi_frame"), platform::toString(makeRect(10, 10, 180, 80)));
        ASSERT_TRUE(coded.coder->richTexts.count("zqi_rich_text"));

        auto read = std::dynamic_pointer_cast<ZQTextGraphic>(modeltest::MemoryCoder::decode(coded));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->frame(), makeRect(0, 0, 200, 100));
        EXPECT_EQ(read->movable(), !locked);
        EXPECT_EQ(read->resizable(), !locked);
        // A graphic that was just read counts as modified, while a copy does not.
        EXPECT_TRUE(read->modified());
        EXPECT_TRUE(read->scalesContentsWhenResize());
        EXPECT_TRUE(sameCharactersAndAttributes(read->textStorage().get(), g->textStorage().get()));
    }
}

TEST(ZQTextGraphic, ATextAreaOfNegativeSizeReadsAndWritesBackUnchanged)
{
    auto g = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 200, 100));
    g->setTextStorage(makeText("coded", textFormat(10, QColor(0, 128, 0), true)));
    modeltest::MemoryCoder::Object coded = modeltest::MemoryCoder::encode(*g);
    // The first area grows to a frame at (10, 20) of -10 x 60, and the inset on writing gives back
    // -30 x 40 at (20, 30). If a step on the way turned the negative width into a positive one,
    // the frame would be (0, 20, 10, 60) and the area written would start at (10, 30). The second
    // area grows to 15 x 5, the third to 20 x 20.
    for (const char* area : {"{{20, 30}, {-30, 40}}", "{{20, 30}, {-5, -15}}", "{{20, 30}, {0, 0}}"}) {
        SCOPED_TRACE(area);
        coded.coder->values["zqi_frame"] = std::string(area);
        auto read = modeltest::MemoryCoder::decode(coded);
        ASSERT_TRUE(read);
        const modeltest::MemoryCoder::Object again = modeltest::MemoryCoder::encode(*read);
        EXPECT_EQ(*again.coder->get<std::string>("zqi_frame"), area);
    }
}

TEST(ZQTextGraphic, CopyHasItsOwnStorage)
{
    auto g = ZQGraphic::create<ZQTextGraphic>(makeRect(5, 5, 120, 60));
    g->setTextStorage(makeText("copied"));
    EXPECT_TRUE(g->modified());
    auto copy = std::dynamic_pointer_cast<ZQTextGraphic>(g->copyWithZone());
    ASSERT_TRUE(copy);
    // Equal content in a separate document, so that editing the copy does not change the original.
    // The modified flag is not carried over.
    EXPECT_NE(copy->textStorage().get(), g->textStorage().get());
    EXPECT_TRUE(sameCharactersAndAttributes(copy->textStorage().get(), g->textStorage().get()));
    EXPECT_FALSE(copy->modified());
    EXPECT_EQ(copy->frame(), g->frame());
}

TEST(ZQTextGraphic, LinkTextIsNotEditable)
{
    auto text = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 100, 40));
    auto link = ZQGraphic::create<ZQURLGraphic>(makeRect(0, 0, 100, 40));
    EXPECT_TRUE(text->isEditable());
    EXPECT_FALSE(link->isEditable());
    EXPECT_EQ(modeltest::MemoryCoder::encode(*link).classId, "url_graphic");
    // The cast gives null if the copy comes back as a plain text graphic.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZQURLGraphic>(link->copyWithZone()));
}

TEST(ZQTextGraphicArchive, PageWithTextAndLinkWritesReadsAndWritesTheSameBytes)
{
    auto page = ZQCanvas::create(Size{320, 200});
    // Lets the empty thumbnail survive the additions below, which would otherwise invalidate it.
    page->setPurgeThumbnailOnInvalidate(false);
    page->thumbnail(); // taken while empty, so the archive does not hang on painting
    auto text = ZQGraphic::create<ZQTextGraphic>(makeRect(10, 20, 150, 60));
    // The literal is split because a hex escape takes in each hex digit that follows, and the "e"
    // would become part of \x9F. Braces and the backslash are control characters in RTF, so they
    // return intact only if the writer escapes them; the two letters before the split are outside
    // ASCII.
    auto rich = makeText(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e {\\} "), textFormat(13, QColor(200, 0, 0), true));
    QTextCursor c(rich.get());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\tnext"), textFormat(9, QColor(), false, true));
    text->setTextStorage(rich);
    auto link = ZQGraphic::create<ZQURLGraphic>(makeRect(40, 100, 200, 30));
    link->setTextStorage(ZQGraphic::attributeStringForURL(QUrl("https://example.com/a?b=c")));
    link->setURL(QUrl("https://example.com/a?b=c"));
    page->contentGraphic()->addSubgraphic(text);
    page->contentGraphic()->addSubgraphic(link);

    const QByteArray written = ZQDocArchiver::archivedDataWithRootObject(*page);
    EXPECT_TRUE(written.contains("class_id=\"rich_text\">{\\rtf1"));
    EXPECT_TRUE(written.contains("class_id=\"url_graphic\""));
    const ZQDocUnarchiver::Result read = ZQDocUnarchiver::unarchiveObjectWithData(written);
    ASSERT_TRUE(read.ok()) << read.error;
    auto readPage = std::dynamic_pointer_cast<ZQCanvas>(read.object);
    ASSERT_TRUE(readPage);
    const auto children = readPage->contentGraphic()->subgraphics();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(sameCharactersAndAttributes(children[0]->textStorage().get(), rich.get()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZQURLGraphic>(children[1]));
    // Comparing the bytes also catches what the checks above do not look at, such as a changed
    // frame or a lost URL.
    EXPECT_EQ(ZQDocArchiver::archivedDataWithRootObject(*readPage), written);
}

TEST(ZQTextGraphicArchive, RichTextThatDoesNotReadGivesNoTextAndTheReadGoesOn)
{
    auto g = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 100, 40));
    g->setTextStorage(makeText("lost"));
    QByteArray written = ZQDocArchiver::archivedDataWithRootObject(*g);
    const qsizetype at = written.indexOf("{\\rtf1");
    ASSERT_GE(at, 0);
    // Only the RTF header is spoiled, and the archive around it stays as it was. The loss is
    // limited to the text: the read succeeds and the graphic keeps its frame.
    written.replace(at, 6, "garbage");
    const ZQDocUnarchiver::Result read = ZQDocUnarchiver::unarchiveObjectWithData(written);
    ASSERT_TRUE(read.ok()) << read.error;
    auto readText = std::dynamic_pointer_cast<ZQTextGraphic>(read.object);
    ASSERT_TRUE(readText);
    EXPECT_EQ(readText->textStorage(), nullptr);
    EXPECT_EQ(readText->frame(), makeRect(0, 0, 100, 40));
}

TEST(ZQTextGraphicArchive, AnArchivedTextPastTheBoundIsNotPlacedAndTheLogSaysWhy)
{
    platform::testing::CapturingLogSink log;
    // Log lines go to the capturing sink for as long as this object lives.
    platform::Services::Override<platform::LogSink> useLog(log);
    // A page of two texts: the first of that many short paragraphs (the costliest text to lay
    // out for its size), the second a short one.
    const auto pageWithParagraphs = [](std::size_t paragraphs) {
        std::string rtf = "{\\rtf1\\ansi ";
        for (std::size_t i = 0; i < paragraphs; ++i)
            rtf += "a\\par ";
        rtf += "}";
        auto page = ZQCanvas::create(Size{320, 200});
        page->setPurgeThumbnailOnInvalidate(false);
        page->thumbnail();
        auto big = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 100, 40));
        big->setTextStorage(makeText("placeholder"));
        auto small = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 50, 100, 40));
        small->setTextStorage(makeText("kept"));
        page->contentGraphic()->addSubgraphic(big);
        page->contentGraphic()->addSubgraphic(small);
        QByteArray written = ZQDocArchiver::archivedDataWithRootObject(*page);
        // The first match belongs to big, which was added to the page first. Its RTF is replaced
        // in the written bytes up to the closing tag, and the text of small is left alone.
        const qsizetype from = written.indexOf("{\\rtf1");
        const qsizetype to = written.indexOf("</zqi_rich_text>", from);
        written.replace(from, to - from, QByteArray::fromStdString(rtf));
        return written;
    };
    const auto textsOf = [](const ZQDocUnarchiver::Result& read) {
        std::vector<QString> texts;
        auto page = std::dynamic_pointer_cast<ZQCanvas>(read.object);
        if (page)
            for (const auto& g : page->contentGraphic()->subgraphics())
                texts.push_back(g->textStorage() ? g->textStorage()->toPlainText() : QStringLiteral("<none>"));
        return texts;
    };
    // With the bound of 100000 named in the log line, this is 50000 paragraphs of a letter and a
    // break, exactly at the bound and still read. The other archive has 2000000 characters.
    const std::size_t within = archive::maximumRichTextLength / 2; // two characters each
    const QByteArray fitsArchive = pageWithParagraphs(within), pastArchive = pageWithParagraphs(1000000);
    log.clear(); // what making the pages logged
    const ZQDocUnarchiver::Result fits = ZQDocUnarchiver::unarchiveObjectWithData(fitsArchive);
    ASSERT_TRUE(fits.ok()) << fits.error;
    const std::vector<QString> fitting = textsOf(fits);
    ASSERT_EQ(fitting.size(), 2u);
    // toPlainText gives each paragraph break as a newline, so the count shows that nothing was cut
    // off.
    EXPECT_EQ(fitting[0].count(QLatin1Char('\n')), qsizetype(within));
    EXPECT_EQ(fitting[1], QStringLiteral("kept"));
    EXPECT_TRUE(log.lines().empty());

    // Past the bound the text graphic is left out, not placed as an empty box of its frame;
    // the rest of the page still reads.
    const ZQDocUnarchiver::Result past = ZQDocUnarchiver::unarchiveObjectWithData(pastArchive);
    ASSERT_TRUE(past.ok()) << past.error;
    // Unlike RTF that cannot be parsed, which leaves a graphic without text, a text that is too
    // long takes its graphic with it. The read as a whole still succeeds.
    EXPECT_EQ(textsOf(past), std::vector<QString>{QStringLiteral("kept")});
    // One count is for the reason and one for the consequence. Each has to come out as exactly 1,
    // so a repeated note fails as well as a missing one.
    std::size_t notes = 0, notPlaced = 0;
    for (const auto& line : log.lines()) {
        notes += line.text.find("archived text is not read: The text is longer than 100000 characters") != std::string::npos;
        notPlaced += line.text.find("\"text_graphic\" is not placed") != std::string::npos;
    }
    EXPECT_EQ(notes, 1u);
    EXPECT_EQ(notPlaced, 1u);
}

TEST(ZQTextGraphicRender, TwoRunsMatchTheReferenceUnderTwoLogicalDpis)
{
    auto g = ZQGraphic::create<ZQTextGraphic>(makeRect(0, 0, 160, 50));
    auto storage = makeText(QStringLiteral("Bold "), textFormat(14, QColor(220, 0, 0), true));
    QTextCursor c(storage.get());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("italic"), textFormat(14, QColor(0, 0, 220), false, true));
    g->setTextStorage(storage);

    // Both images have the same pixels and differ only in dpi: 3780 x 0.0254 = 96 and 7559 x
    // 0.0254 = 192. Qt scales point sizes by the dpi of the paint device, so a graphic that did
    // not allow for it would draw the second text twice as large and miss the shared reference.
    const QImage at96 = render(*g, QSize(160, 50), 3780);   // 96 dpi
    const QImage at192 = render(*g, QSize(160, 50), 7559);  // 192 dpi
    const QString reference = QString::fromStdString(testsupport::fixturePath("annotation/text_two_runs.png"));
    // Being set is enough, whatever the value. The picture is written from the 96 dpi image, and
    // the test then skips, as a comparison with its own output would prove nothing.
    if (std::getenv("QUILLRAY_WRITE_REFERENCE")) {
        ASSERT_TRUE(at96.save(reference));
        GTEST_SKIP() << "reference written";
    }
    // A missing file gives a null image, which stays null through the conversion and is caught by
    // the next check.
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    for (const QImage* image : {&at96, &at192}) {
        ASSERT_EQ(image->size(), expected.size());
        int offPixels = 0, red = 0, blue = 0;
        for (int y = 0; y < image->height(); ++y) {
            for (int x = 0; x < image->width(); ++x) {
                const QRgb a = image->pixel(x, y), b = expected.pixel(x, y);
                // The largest difference among the three channels counts. Up to 24 is let through,
                // which leaves room for small changes in antialiasing, and at most 12 of the 160 x
                // 50 = 8000 pixels may exceed it.
                const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                           std::abs(qBlue(a) - qBlue(b))});
                if (diff > 24)
                    ++offPixels;
                // Counts clearly red and clearly blue pixels without regard to the reference. A
                // blank reference would match a blank rendering, but these counts would then be 0
                // and fail.
                red += qRed(a) > 150 && qGreen(a) < 80 && qBlue(a) < 80;
                blue += qBlue(a) > 150 && qGreen(a) < 80 && qRed(a) < 80;
            }
        }
        EXPECT_LE(offPixels, 12);
        EXPECT_GT(red, 30);
        EXPECT_GT(blue, 30);
    }
    // While the editor shows the text, the graphic draws nothing.
    g->beginEditing(someEditor());
    EXPECT_TRUE(allWhite(render(*g, QSize(160, 50))));
}
