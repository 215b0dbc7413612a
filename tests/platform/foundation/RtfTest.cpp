// The RTF writer and reader: round trips of every attribute the writer carries, a word
// processor's clipboard text, and malformed input.
#include "platform/foundation/Rtf.h"

#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThreadCpuClock.h"

#include <QFile>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A piece of text with one character format, used to compare documents fragment by fragment.
struct TextRun {
    QString text;
    QTextCharFormat format;
};

// The runs of a document in order, the paragraph breaks as "\n" runs of their block's format.
std::vector<TextRun> runsOf(const QTextDocument& document)
{
    std::vector<TextRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The break is listed before each block except the first, so a document of three blocks
        // gives two breaks. It carries the format of the block that it opens.
        if (block != document.begin())
            runs.push_back({QStringLiteral("\n"), block.charFormat()});
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.push_back({it.fragment().text(), it.fragment().charFormat()});
    }
    return runs;
}

// Reports a failed read but cannot end the test, because the ASSERT macros need a function that
// returns nothing. The pointer therefore has to be checked before it is used.
std::unique_ptr<QTextDocument> readOk(std::string_view text)
{
    rtf::ReadResult result = rtf::read(text);
    EXPECT_TRUE(result.ok()) << result.error;
    return std::move(result.document);
}

// Gives a format that holds just the properties set by the callback. The comparisons look at whole
// property maps, so a default added here would show up as a difference.
QTextCharFormat formatWith(const std::function<void(QTextCharFormat&)>& set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

struct RoundTripCase {
    const char* name;
    std::function<void(QTextDocument&)> build;
};

// Accepts the codes 32 to 126 and the line feed. Anything else the writer has to express as an
// escape, so that the text survives any transport.
bool isAscii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 126 || (static_cast<unsigned char>(c) < 32 && c != '\n'))
            return false;
    return true;
}

} // namespace

TEST(Rtf, RoundTripsTextAndAttributes)
{
    // Text and format are captured by value, as the returned function runs later, when the
    // arguments of this call are gone.
    const auto insert = [](QString text, QTextCharFormat format = {}) {
        return [text, format](QTextDocument& d) { QTextCursor(&d).insertText(text, format); };
    };
    // Each case builds one document. Together they cover the attributes the writer carries, along
    // with the characters that have a meaning in RTF itself.
    const RoundTripCase cases[] = {
        {"ascii", insert(QStringLiteral("Plain ASCII text."))},
        {"latin and euro", insert(QStringLiteral("Grüße, €"))},
        {"outside the BMP", insert(QString::fromUtf8("note \xF0\x9F\x8E\xB5 here"))},
        {"braces and backslashes", insert(QStringLiteral("{a\\b} \\par {"))},
        {"tabs and line breaks", insert(QStringLiteral("a\tb") + QChar(QChar::LineSeparator) + "c")},
        {"paragraphs",
         [](QTextDocument& d) {
             QTextCursor c(&d);
             c.insertText(QStringLiteral("one"));
             // Two breaks in a row leave an empty paragraph between the texts, which must not be
             // merged away.
             c.insertBlock();
             c.insertBlock();
             c.insertText(QStringLiteral("three"));
         }},
        {"families", insert(QStringLiteral("serif"),
                            formatWith([](QTextCharFormat& f) { f.setFontFamilies({"DejaVu Serif"}); }))},
        {"sizes", insert(QStringLiteral("big"), formatWith([](QTextCharFormat& f) { f.setFontPointSize(13.5); }))},
        {"bold and not bold",
         [](QTextDocument& d) {
             QTextCursor c(&d);
             c.insertText("b", formatWith([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
             // The normal weight is set explicitly, so the reader must restore it as a property of
             // this run and not merely leave the weight unset.
             c.insertText("n", formatWith([](QTextCharFormat& f) { f.setFontWeight(QFont::Normal); }));
         }},
        {"italic", insert("i", formatWith([](QTextCharFormat& f) { f.setFontItalic(true); }))},
        {"underline", insert("u", formatWith([](QTextCharFormat& f) { f.setFontUnderline(true); }))},
        {"strike-through", insert("s", formatWith([](QTextCharFormat& f) { f.setFontStrikeOut(true); }))},
        {"colours",
         [](QTextDocument& d) {
             QTextCursor c(&d);
             c.insertText("red", formatWith([](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); }));
             c.insertText("blue", formatWith([](QTextCharFormat& f) { f.setForeground(QColor(0, 0, 255)); }));
             // The third run goes back to the first colour, so the reference into the colour table
             // has to go back as well.
             c.insertText("red", formatWith([](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); }));
         }},
        {"backgrounds", insert("hi", formatWith([](QTextCharFormat& f) { f.setBackground(QColor(255, 255, 0)); }))},
        {"alignments",
         [](QTextDocument& d) {
             QTextCursor c(&d);
             const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                                 Qt::AlignJustify};
             for (const Qt::Alignment a : alignments) {
                 // A new document already has one block, which takes the first alignment; a break
                 // before it would leave an empty paragraph in front.
                 if (a != Qt::AlignLeft)
                     c.insertBlock();
                 QTextBlockFormat block;
                 block.setAlignment(a);
                 c.setBlockFormat(block);
                 c.insertText("line");
             }
         }},
        {"paragraph break with a format",
         [](QTextDocument& d) {
             QTextCursor c(&d);
             c.insertText("x");
             // No text follows the break, so the 30 points exist only in the format of the new
             // block.
             c.insertBlock(QTextBlockFormat(), formatWith([](QTextCharFormat& f) { f.setFontPointSize(30); }));
         }},
    };
    for (const RoundTripCase& test : cases) {
        SCOPED_TRACE(test.name);
        QTextDocument original;
        test.build(original);
        const std::string written = rtf::write(original);
        // RTF readers recognise the format by this opening, so it must stand at position 0.
        EXPECT_EQ(written.rfind("{\\rtf1", 0), 0u);
        EXPECT_TRUE(isAscii(written)) << written;
        const auto read = readOk(written);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->toPlainText(), original.toPlainText());
        const std::vector<TextRun> before = runsOf(original), after = runsOf(*read);
        // The loop indexes both lists by the same number, so unequal sizes have to end the test
        // here.
        ASSERT_EQ(after.size(), before.size()) << written;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].text, before[i].text);
            // Comparing whole property maps also finds attributes that the reader added, not just
            // those it lost.
            EXPECT_EQ(after[i].format.properties(), before[i].format.properties()) << "run " << i << "\n" << written;
        }
        // Adding AlignLeft to both sides makes an unset alignment equal to an explicit left one.
        // The other alignments still differ, as they keep their own bits.
        for (QTextBlock a = original.begin(), b = read->begin(); a.isValid() && b.isValid();
             a = a.next(), b = b.next())
            EXPECT_EQ(a.blockFormat().alignment() | Qt::AlignLeft, b.blockFormat().alignment() | Qt::AlignLeft);
        // A second writing gives the same bytes, so repeated copying and pasting does not let a
        // text drift.
        EXPECT_EQ(rtf::write(*read), written);
    }
}

// RTF counts font sizes in half points: 13.37 * 2 = 26.74 is rounded to 27, which reads as 13.5.
// Written again, 13.5 gives 27 exactly, so the loss happens once.
TEST(Rtf, SizesAreRoundedToHalfPointsAndThenStable)
{
    QTextDocument original;
    QTextCursor(&original).insertText("x", formatWith([](QTextCharFormat& f) { f.setFontPointSize(13.37); }));
    const std::string written = rtf::write(original);
    EXPECT_NE(written.find("\\fs27 "), std::string::npos) << written;
    const auto read = readOk(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->begin().begin().fragment().charFormat().fontPointSize(), 13.5);
    EXPECT_EQ(rtf::write(*read), written);
}

// Pins the exact text. The size is in half points, so 10 becomes fs20. The colour table starts
// with an empty entry for the automatic colour, so red has index 1.
TEST(Rtf, WritesTheDecidedForms)
{
    QTextDocument d;
    QTextCursor c(&d);
    c.insertText(QString::fromUtf8("\xE2\x82\xAC\xF0\x9F\x8E\xB5"),
                 formatWith([](QTextCharFormat& f) {
                     f.setFontFamilies({"DejaVu Sans"});
                     f.setFontPointSize(10);
                     f.setFontWeight(QFont::Bold);
                     f.setForeground(QColor(255, 0, 0));
                 }));
    const std::string written = rtf::write(d);
    EXPECT_EQ(written.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0", 0), 0u) << written;
    EXPECT_NE(written.find("{\\fonttbl{\\f0\\fnil DejaVu Sans;}}"), std::string::npos) << written;
    EXPECT_NE(written.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos) << written;
    // The euro sign, then the note as two signed surrogates.
    EXPECT_NE(written.find("{\\f0\\fs20\\b\\cf1 \\u8364?\\u-10180?\\u-8267?}"), std::string::npos) << written;
}

TEST(Rtf, ReadsAWordProcessorsClipboardText)
{
    QFile file(QString::fromStdString(testsupport::fixturePath("rtf/word-processor-clipboard.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The length is passed along, so the view does not depend on a terminating NUL and would not
    // stop at one inside the text.
    const auto read = readOk(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    ASSERT_TRUE(read);
    // The raw text keeps the no-break space (toPlainText turns it into a blank).
    EXPECT_EQ(read->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).toStdString(),
              std::string("Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 "
                                "bold red\nSee the site.\n\xE2\x80\xA2\tItem\xC2\xA0one \xE2\x82\xAC"));

    // One run of the fixture with its resolved attributes. An invalid foreground colour stands for
    // a run that must not set any colour.
    struct Expected {
        QString text;
        QString family;
        double size;
        bool bold, italic, underline;
        QColor foreground;
    };
    // Fragments merge when their formats are equal, so each expected run is one fragment.
    const Expected expected[] = {
        {QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 "), "Times New Roman", 12,
         false, false, false, QColor()},
        {"bold red", "Times New Roman", 12, true, false, false, QColor(192, 0, 0)},
        {"See the ", "Arial", 11, false, false, false, QColor()},
        {"site", "Arial", 11, false, false, true, QColor(5, 99, 193)},
        {".", "Arial", 11, false, false, false, QColor()},
        {QString::fromUtf8("\xE2\x80\xA2\tItem\xC2\xA0one \xE2\x82\xAC"), "Arial", 11, false, true, false,
         QColor()},
    };
    std::vector<TextRun> runs;
    // The breaks are left out, as the paragraph structure is already checked through the line
    // feeds in the raw text above.
    for (const TextRun& r : runsOf(*read))
        if (r.text != "\n")
            runs.push_back(r);
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        const QTextCharFormat& f = runs[i].format;
        EXPECT_EQ(runs[i].text, e.text);
        EXPECT_EQ(f.fontFamilies().toStringList().value(0), e.family);
        EXPECT_EQ(f.fontPointSize(), e.size);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, e.bold);
        EXPECT_EQ(f.fontItalic(), e.italic);
        EXPECT_EQ(f.fontUnderline(), e.underline);
        // Without a colour in the text the property must be absent, not black; the run then
        // follows the colour of the view that shows it.
        if (e.foreground.isValid())
            EXPECT_EQ(f.foreground().color(), e.foreground);
        else
            EXPECT_FALSE(f.hasProperty(QTextFormat::ForegroundBrush));
    }
    // Alignment belongs to the paragraph and not to the runs, so it is checked on its own for the
    // second paragraph.
    EXPECT_EQ(read->begin().next().blockFormat().alignment(), Qt::AlignHCenter);
}

// Bytes above 127 mean nothing without a code page. It comes from the document's own page or from
// the character set of the current font, and the font wins, also inside a group and back again
// after it.
TEST(Rtf, ReadsBytesInTheCodePageTheTextNames)
{
    // In the two-byte pages a lead byte waits for its trail, which may come as a hex escape or as
    // a raw byte. A group, a paragraph break or the end of the input in between turns the lead
    // into U+FFFD, and the text after it is kept. With uc2 the two bytes after a Unicode number
    // are its substitute and are skipped, so one pair goes and the next one is decoded: two
    // characters in all.
    const struct {
        const char* name;
        std::string rtf;
        std::string text; // UTF-8
    } cases[] = {
        {"1250", R"({\rtf1\ansi\ansicpg1250 \'8a\'e8\'ed\'f8})", "Ščíř"},
        {"1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", "При"},
        {"1252", R"({\rtf1\ansi\ansicpg1252 \'e9\'80\'93x\'94})", "é€“x”"},
        {"1252 without a page named", R"({\rtf1\ansi caf)" "\xe9" R"( \'81})", "café \xc2\x81"},
        {"1253", R"({\rtf1\ansi\ansicpg1253 \'c1\'e8\'de\'ed\'e1})", "Αθήνα"},
        {"874", R"({\rtf1\ansi\ansicpg874 \'a1})", "ก"},
        {"1258", R"({\rtf1\ansi\ansicpg1258 \'c3\'e3})", "Ăă"},
        {"932", R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b\'8c\'ea\'b1})", "日本語ｱ"},
        {"932, a trail byte written as it is", R"({\rtf1\ansi\ansicpg932 \'8c)" "\xea}", "語"},
        {"932, a group between lead and trail", R"({\rtf1\ansi\ansicpg932 a\'93{b}})", "a\uFFFDb"},
        {"936", R"({\rtf1\ansi\ansicpg936 \'d6\'d0\'ce\'c4})", "中文"},
        {"949", R"({\rtf1\ansi\ansicpg949 \'c7\'d1})", "한"},
        {"950", R"({\rtf1\ansi\ansicpg950 \'a4\'a4})", "中"},
        {"\\fcharset204 against the document's 1252",
         R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset204 Times New Roman Cyr;}})"
         R"(\f0 caf\'e9 {\f1\'cf\'f0\'e8} \'e9})",
         "café При é"},
        {"\\fcharset128 of the default font, its name in the page too",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}}\'82\'a0})", "あ"},
        {"\\mac", R"({\rtf1\mac \'8e\'d2x\'d3})", "é“x”"},
        {"a lead byte without its trail", R"({\rtf1\ansi\ansicpg936 a\'d6\par b})", "a\uFFFD\nb"},
        {"\\uN's fallback bytes are skipped", R"({\rtf1\ansi\ansicpg932\uc2 \u26085\'93\'fa\'93\'fa})", "日日"},
        {"an unknown page reads as 1252", R"({\rtf1\ansi\ansicpg9999 \'e9})", "é"},
        {"\\pc (DOS 437)", R"({\rtf1\pc \'82\'9d\'ce})", "é¥╬"},
        {"\\pca (DOS 850)", R"({\rtf1\pca \'82\'9d})", "éØ"},
        {"\\fcharset130 (Johab)", R"({\rtf1\ansi{\fonttbl{\f0\fnil\fcharset130 Gulim;}}\f0 \'d0\'65})", "한"},
        {"\\fcharset254 (PC 437)", R"({\rtf1\ansi{\fonttbl{\f0\fmodern\fcharset254 Terminal;}}\f0 \'82\'ce})", "é╬"},
        {"\\fcharset255 (OEM)", R"({\rtf1\ansi{\fonttbl{\f0\fmodern\fcharset255 Terminal;}}\f0 \'82\'9d})", "éØ"},
        {"a lead byte at the end of a cut input", R"({\rtf1\ansi\ansicpg936 a\'d6)", "a\uFFFD"},
        {"a lead byte written as it is at the end of a cut input", "{\\rtf1\\ansi\\ansicpg932 a\x93", "a\uFFFD"},
    };
    // The raw text is compared because the plain text would change special characters such as
    // no-break spaces. Its paragraph separators are turned into line feeds to match the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readOk(c.rtf);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')).toStdString(), c.text);
    }
    // The name in the font table is itself written in bytes of the font's character set. Read as
    // 1252 it would match no installed family.
    const auto named = readOk(R"({\rtf1\ansi\deff0{\fonttbl{\f0\fnil\fcharset128 \'82\'6c\'82\'72 \'96\'be\'92\'a9;}}\f0 x})");
    ASSERT_TRUE(named);
    EXPECT_EQ(runsOf(*named).at(0).format.fontFamilies().toStringList().value(0).toStdString(), "ＭＳ 明朝");
}

TEST(Rtf, AnUnknownCodePageIsNotedInTheLog)
{
    // Declared before the override that refers to it, so it is destroyed after it.
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    // Three bytes need the unknown page, one of them inside a group with a font change, yet the
    // log may get a single note. The text itself does not matter here.
    readOk(R"({\rtf1\ansi\ansicpg9999 \'e9\'e9{\f0 \'e9}})");
    std::size_t notes = 0;
    for (const auto& line : log.lines())
        notes += line.text.find("code page 9999 is not known") != std::string::npos;
    EXPECT_EQ(notes, 1u);
}

TEST(Rtf, AnUnknownCharacterSetIsNotedInTheLogOnce)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    // Two fonts share the unknown set 99 and each is used for one byte. Both bytes are read as
    // 1252, and the note is written per set, not per font. Set 0 is known and must not be
    // mentioned.
    const auto read = readOk(R"({\rtf1\ansi{\fonttbl{\f0\fcharset99 A;}{\f1\fcharset99 B;}{\f2\fcharset0 C;}}\f0 \'e9\f1 \'e9})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toPlainText().toStdString(), "éé");
    std::size_t notes = 0, others = 0;
    for (const auto& line : log.lines()) {
        notes += line.text.find("character set 99 is not known") != std::string::npos;
        others += line.text.find("character set 0 ") != std::string::npos;
    }
    EXPECT_EQ(notes, 1u);
    EXPECT_EQ(others, 0u);
}

// Damage such as missing braces, cut escapes or numbers out of range still gives the text that can
// be read. Input without the RTF opening, nesting that is too deep and too large an input are
// refused.
TEST(Rtf, MalformedInputGivesTheDecidedResult)
{
    // These groups are never closed. A reader that calls itself for each group would exhaust the
    // stack here, so this has to come back as an error; the 200 levels below are within the limit.
    const std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x";
    const std::string manyGroups = "{\\rtf1 " + std::string(200, '{') + "deep" + std::string(200, '}') + "}";
    struct Case {
        const char* name;
        std::string input;
        bool ok;
        QString text; // when ok
    };
    // Numbers that do not fit a UTF-16 unit, and a surrogate without its partner, give U+FFFD.
    // Text after the brace that closes the document is ignored. The stray bytes need an explicit
    // length of 14 because a NUL is among them; that NUL and the 0x01 are dropped, while 0x80 and
    // 0xFF are read as 1252.
    const Case cases[] = {
        {"not RTF", "Hello {\\b world}", false, {}},
        {"empty", "", false, {}},
        {"prefix only", "{\\rtf", true, ""},
        {"unbalanced, unclosed", "{\\rtf1 one {\\b two", true, "one two"},
        {"unbalanced, extra closing", "{\\rtf1 one}} two", true, "one"},
        {"closing inside", "{\\rtf1 a}b}c", true, "a"},
        {"nested 100,000 deep", deep, false, {}},
        {"nested 200 deep", manyGroups, true, "deep"},
        {"huge font size", "{\\rtf1\\fs99999999999999999999 x}", true, "x"},
        {"negative font size", "{\\rtf1\\fs-40 x}", true, "x"},
        {"huge unicode", "{\\rtf1 a\\u99999999999?b\\u-99999?c}", true, QString::fromUtf8("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c")},
        {"lone surrogate", "{\\rtf1 a\\u-10180?b}", true, QString::fromUtf8("a\xEF\xBF\xBD" "b")},
        {"cut hex escape", "{\\rtf1 a\\'", true, "a"},
        {"half hex escape", "{\\rtf1 a\\'e}", true, "a"},
        {"cut control word", "{\\rtf1 a\\", true, "a"},
        {"stray bytes", std::string("{\\rtf1 a\x01\x80\xff\0b}", 14), true, QString::fromUtf8("a\xE2\x82\xAC\xC3\xBF" "b")},
        {"huge binary", "{\\rtf1 a{\\*\\pict\\bin999999999 xyz", true, "a"},
        {"unknown colour and font", "{\\rtf1{\\colortbl;\\red300\\green-5\\blue0;}\\cf7\\f9 x\\cf1 y}", true, "xy"},
        {"overlong word", "{\\rtf1\\" + std::string(5000, 'a') + " x}", true, "x"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const rtf::ReadResult result = rtf::read(test.input);
        EXPECT_EQ(result.ok(), test.ok) << result.error;
        // An error text is present exactly when the read failed.
        EXPECT_EQ(result.error.empty(), result.ok());
        // Both are checked because a failed expectation above does not end the loop, and there may
        // be no document to look at.
        if (result.ok() && test.ok) {
            EXPECT_EQ(result.document->toPlainText(), test.text);
            for (const TextRun& r : runsOf(*result.document)) {
                // A size out of range may be dropped or limited; if the property is present, it
                // must lie between the bounds.
                if (r.format.hasProperty(QTextFormat::FontPointSize)) {
                    EXPECT_GE(r.format.fontPointSize(), rtf::minimumPointSize);
                    EXPECT_LE(r.format.fontPointSize(), rtf::maximumPointSize);
                }
            }
        }
    }
    // The colour table clamps its components.
    const auto clamped = readOk("{\\rtf1{\\colortbl;\\red300\\green-5\\blue0;}\\cf1 y}");
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->begin().begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    // The replacement swaps six blanks for six characters, so the input stays one byte over the
    // limit. With a valid opening, and since unclosed groups are accepted, the size alone is the
    // reason for the refusal.
    EXPECT_FALSE(rtf::read(std::string(rtf::maximumInputSize + 1, ' ').replace(0, 6, "{\\rtf1")).ok());
}

namespace {

// The family a run shows, resolved over a default font without a style hint.
QString shownFamily(const QTextCharFormat& format)
{
    QFont font = format.font();
    // Fills in what the run leaves open from a fixed default, so the answer does not depend on the
    // application font of the test run.
    font = font.resolve(QFont(QStringLiteral("Sans Serif")));
    return QFontInfo(font).family();
}

// Asks the font system of this machine for the expected family, so the tests hold whichever fonts
// are installed.
QString shownFamilyWithHint(const QString& family, QFont::StyleHint hint)
{
    QFont font;
    font.setFamilies(QStringList{family});
    font.setStyleHint(hint);
    return QFontInfo(font).family();
}

} // namespace

TEST(Rtf, AFontThatIsNotInstalledShowsTheSystemsSubstituteElseItsFamilyKind)
{
    // The invented names cannot be found on any usual system. They differ in the family kind
    // alone: roman, modern, and nil, which names no kind.
    const auto read = readOk(R"({\rtf1\ansi{\fonttbl{\f0\froman Times New Roman;}{\f1\froman Zzqx Unknown Serif;})"
                             R"({\f2\fmodern Zzqx Unknown Mono;}{\f3\fnil Zzqx Unknown;}}\f0 a\f1 b\f2 c\f3 d})");
    ASSERT_TRUE(read);
    const std::vector<TextRun> runs = runsOf(*read);
    ASSERT_EQ(runs.size(), 4u);
    // Whatever the system substitutes for the name (a metric-compatible serif where one is
    // installed), not what the family kind alone would pick.
    EXPECT_FALSE(runs[0].format.hasProperty(QTextFormat::FontStyleHint));
    EXPECT_EQ(shownFamily(runs[0].format), shownFamilyWithHint("Times New Roman", QFont::AnyStyle));
    // Nothing found for the name: the family kind decides.
    EXPECT_EQ(runs[1].format.fontStyleHint(), QFont::Serif);
    EXPECT_EQ(shownFamily(runs[1].format), shownFamilyWithHint("Zzqx Unknown Serif", QFont::Serif));
    EXPECT_EQ(runs[2].format.fontStyleHint(), QFont::TypeWriter);
    EXPECT_EQ(shownFamily(runs[2].format), shownFamilyWithHint("Zzqx Unknown Mono", QFont::TypeWriter));
    // The nil kind says nothing about the shape of the font, so no hint may be made up from it.
    EXPECT_FALSE(runs[3].format.hasProperty(QTextFormat::FontStyleHint));
    // Where the system has a serif and a monospace, they differ from its default.
    const QString fallback = shownFamilyWithHint("Zzqx Unknown", QFont::AnyStyle);
    // A machine with few fonts may show the same family for a serif as for anything else; the
    // comparison would mean nothing there.
    if (shownFamilyWithHint("Zzqx", QFont::Serif) != fallback) {
        EXPECT_NE(shownFamily(runs[1].format), fallback);
    }

    // The writer keeps the family kind of a hinted run, so it reads back the same.
    const std::string written = rtf::write(*read);
    EXPECT_NE(written.find("\\froman Zzqx Unknown Serif;"), std::string::npos) << written;
    EXPECT_NE(written.find("\\fmodern Zzqx Unknown Mono;"), std::string::npos) << written;
    // Once the hints have been written as family kinds, reading and writing again must change
    // nothing.
    EXPECT_EQ(rtf::write(*readOk(written)), written);
}

// A pasted text can name any number of fonts, and each unknown family costs a search by the font
// system. Beyond the limit, text keeps its characters but gets no family.
TEST(Rtf, OneTextShowsABoundedNumberOfFontFamilies)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    const int fonts = 2500;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < fonts; ++i)
        rtf += "{\\f" + std::to_string(i) + "\\froman Zzqx Family " + std::to_string(i) + ";}";
    rtf += "}";
    // Gives each font exactly one character. The blank ends the control word and is not part of
    // the text.
    for (int i = 0; i < fonts; ++i)
        rtf += "\\f" + std::to_string(i) + " x";
    rtf += "}";
    const auto read = readOk(rtf);
    ASSERT_TRUE(read);
    // The count includes the end of the last paragraph, hence the subtraction of one.
    EXPECT_EQ(read->characterCount() - 1, fonts);
    std::set<QString> families;
    std::size_t withoutFamily = 0;
    for (const TextRun& run : runsOf(*read)) {
        const QString family = run.format.fontFamilies().toStringList().value(0);
        // Neighbouring runs without a family have equal formats and merge into one, so their
        // characters are counted and not the runs.
        if (family.isEmpty())
            withoutFamily += std::size_t(run.text.size());
        else
            families.insert(family);
    }
    EXPECT_EQ(families.size(), rtf::maximumFontFamilies);
    EXPECT_EQ(withoutFamily, std::size_t(fonts) - rtf::maximumFontFamilies);
    std::size_t notes = 0;
    for (const auto& line : log.lines())
        notes += line.text.find("more than " + std::to_string(rtf::maximumFontFamilies) + " font families")
            != std::string::npos;
    // The limit is passed by many fonts, but the log gets one note for the whole text.
    EXPECT_EQ(notes, 1u);
}

// Every run of a paragraph costs the same, however long the paragraph already is: texts of
// many short runs up to the length a paste lays out read in well under the interface
// thread's budget, and so does one past it, which is refused.
TEST(Rtf, ATextOfManyRunsReadsInTimeThatGrowsWithItsLength)
{
    // Repeats a unit inside one RTF group. The final length is reserved up front, as some of these
    // inputs run to many megabytes.
    const auto repeated = [](const std::string& unit, std::size_t times) {
        std::string text = "{\\rtf1\\ansi ";
        text.reserve(text.size() + unit.size() * times + 1);
        for (std::size_t i = 0; i < times; ++i)
            text += unit;
        return text + "}";
    };
    const std::string sizes = [] {
        std::string text = "{\\rtf1\\ansi ";
        // The size runs from 2 to 201 half points and then starts again, so neighbouring
        // characters always differ and none of the 100000 runs can merge.
        for (int i = 0; i < 100000; ++i)
            text += "\\fs" + std::to_string(2 + i % 200) + " a";
        return text + "}";
    }();
    struct Case {
        const char* name;
        std::string input;
        bool ok;
        std::size_t characters;
    };
    // The limit passed below is 100000 characters. Two per unit times 50000 just meets it. The
    // last two cases hold 130000 and 200000 and must be refused, also within the time allowed.
    const Case cases[] = {
        {"font sizes changing every character", sizes, true, 100000},
        {"bold on and off every character", repeated("\\b0 a\\b1 a", 50000), true, 100000},
        {"a group around every character", repeated("{a}", 99990), true, 99990},
        {"groups nested 200 deep around every character",
         repeated(std::string(200, '{') + "a" + std::string(200, '}'), 130000), false, 0},
        {"groups of runs past the length", repeated("{\\b a}{\\i b}", 100000), false, 0},
    };
#if defined(__SANITIZE_THREAD__)
    const qint64 timeBound = 30000; // every access of the reader's is checked
#elif defined(TESTSUPPORT_SANITIZED_BUILD)
    const qint64 timeBound = 6000;
#else
    // A cost that grows with the square of the number of runs would go far beyond this bound, so
    // it has room for slower machines and still finds such growth.
    const qint64 timeBound = 1500;
#endif
    for (const Case& c : cases) {
        // The reader's own cost: what other processes take of the machine does not count.
        const testsupport::ThreadCpuClock clock;
        const rtf::ReadResult read = rtf::read(c.input, 100000);
        // The time is checked before the result, so a slow case is reported even if the next line
        // ends the test.
        EXPECT_LT(clock.elapsed(), timeBound) << c.name;
        ASSERT_EQ(read.ok(), c.ok) << c.name << ": " << read.error;
        if (c.ok) {
            EXPECT_EQ(std::size_t(read.document->characterCount() - 1), c.characters) << c.name;
        } else {
            // This flag tells a text that is merely too long from one that is malformed.
            EXPECT_TRUE(read.pastBound) << c.name;
        }
    }
}
