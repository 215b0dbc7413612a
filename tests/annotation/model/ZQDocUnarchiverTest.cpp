// The archive reader: scalar and value rules, the path and colour parsers, array members,
// the root object, and malformed input.
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQGraphic.h"
#include "platform/foundation/ProgrammingError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace quillray {
namespace {

using platform::BezierPath;
using platform::Color;

// A model object whose reading the test scripts; registered under "test_probe".
class Probe : public ZQArchivable {
public:
    // Static because the reader creates the probe itself and a test has no instance to configure
    // beforehand. All probes share the script, so probes nested in the input run it too.
    static inline std::function<void(KeyedDecoder&)> script;
    std::string xmlClassName() const override { return "test_probe"; }
    std::string xmlNodeName() const override { return "zqi_probe"; }
    void encodeWithCoder(KeyedEncoder&) const override {}
    // Called in the middle of a read, with the coder standing on this probe's element. The
    // expectations in a script therefore run against the live coder.
    void initWithCoder(KeyedDecoder& coder) override
    {
        if (script)
            script(coder);
    }
};

// A namespace-scope object, so the id is registered before the tests start. The "test_" prefix
// also exempts it from the check that each registered class has a round trip.
const ZQClassRegistration<Probe> probeRegistration("test_probe");

// The content goes in unescaped and uncounted, which lets tests pass nothing, or two elements, to
// break the rule of one root object.
std::string document(const std::string& rootContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zqi_graphic_doc platform=\"Mac OS X\" "
           "archiver_version=\"1.0\">\n"
        + rootContent + "\n</zqi_graphic_doc>\n<!--Doc format-->\n";
}

// Reads a probe element with the given attributes and children, running the script on it.
ZQDocUnarchiver::Result readProbe(const std::string& attributes, const std::string& children,
                                  std::function<void(KeyedDecoder&)> script)
{
    // Must be set before the read, since the script runs inside it.
    Probe::script = std::move(script);
    const std::string xml = document("<zqi_probe class_id=\"test_probe\" " + attributes + ">" + children + "</zqi_probe>");
    ZQDocUnarchiver::Result result = ZQDocUnarchiver::unarchiveObjectWithData(QByteArray::fromStdString(xml));
    // Cleared so that a later read of a probe does not call a lambda left over from this one.
    Probe::script = nullptr;
    return result;
}

// A failed read must give both a message and no object, so a half-read object is not handed out.
// The message is returned for the caller to compare.
std::string errorOf(const std::string& xml)
{
    const auto result = ZQDocUnarchiver::unarchiveObjectWithData(QByteArray::fromStdString(xml));
    // The input is cut to 300 characters because the deeply nested case would otherwise flood the
    // output.
    EXPECT_FALSE(result.ok()) << xml.substr(0, 300);
    EXPECT_EQ(result.object, nullptr);
    return result.error;
}

// The counterpart of errorOf, for input that has to be accepted. After a failure the casts in the
// callers are expected to yield null, which they assert on.
std::shared_ptr<ZQArchivable> read(const std::string& xml)
{
    auto result = ZQDocUnarchiver::unarchiveObjectWithData(QByteArray::fromStdString(xml));
    EXPECT_TRUE(result.ok()) << result.error;
    return result.object;
}

TEST(ZQDocUnarchiver, ScalarRules)
{
    // Each line of attributes ends in a blank, because the pieces are joined into one string and
    // attributes need a space between them.
    const auto result = readProbe(
        R"(b_yes="yes" b_mixed="YeS" b_one="1" b_blank=" YES" i="12abc" i_neg=" -7" i_float="12.9" )"
        R"(i_huge="99999999999999" i_words="seven" f="0.500000" f_lead=" 1.5e1x" f_dot=".25" )"
        R"(f_nan="nan" f_inf="1e999" f_comma="0,5")",
        R"(<angle class_id="string">45</angle><vol class_id="number">3</vol><flag class_id="string">yes</flag>)",
        [](KeyedDecoder& coder) {
            // Of the spellings tried, just "yes" in upper, lower or mixed case is true; "1" is
            // false.
            EXPECT_TRUE(coder.decodeBool("b_yes"));
            EXPECT_TRUE(coder.decodeBool("b_mixed"));
            EXPECT_FALSE(coder.decodeBool("b_one"));
            // A leading blank makes a bool false, although the integer and float readers skip it,
            // as " -7" shows.
            EXPECT_FALSE(coder.decodeBool("b_blank"));
            EXPECT_FALSE(coder.decodeBool("absent"));
            // Reading stops at the first character that does not fit, so "12abc" gives 12, and
            // "12.9" gives 12 with the fraction dropped and not rounded.
            EXPECT_EQ(coder.decodeInt("i"), 12);
            EXPECT_EQ(coder.decodeInt("i_neg"), -7);
            EXPECT_EQ(coder.decodeInt("i_float"), 12);
            // A number too large for an int is held at the limit and does not wrap round.
            EXPECT_EQ(coder.decodeInt("i_huge"), INT_MAX);
            // Text without digits gives the same 0 as a missing key. Where the difference matters,
            // containsValueForKey tells whether the key is there.
            EXPECT_EQ(coder.decodeInt("i_words"), 0);
            EXPECT_EQ(coder.decodeInt("absent"), 0);
            EXPECT_EQ(coder.decodeFloat("f"), 0.5f);
            // The blank is skipped, "1.5e1" is read as 15 and the x ends the number.
            EXPECT_EQ(coder.decodeFloat("f_lead"), 15.0f);
            EXPECT_EQ(coder.decodeFloat("f_dot"), 0.25f);
            EXPECT_EQ(coder.decodeFloat("f_nan"), 0.0f);
            EXPECT_EQ(coder.decodeFloat("f_inf"), 0.0f); // never a non-finite number
            // The comma ends the number after the 0, so the result is 0 and not 0.5. The decimal
            // mark is the point.
            EXPECT_EQ(coder.decodeFloat("f_comma"), 0.0f);
            EXPECT_EQ(coder.decodeDouble("f"), 0.5);
            // No attribute: the first child of that name, read as a value.
            EXPECT_EQ(coder.decodeInt("angle"), 45);
            EXPECT_EQ(coder.decodeFloat("vol"), 3.0f); // a number written from int 3
            // Child elements follow the same rules as attributes: a string element holding "yes"
            // is a true bool.
            EXPECT_TRUE(coder.decodeBool("flag"));
            EXPECT_TRUE(coder.containsValueForKey("angle"));
            EXPECT_TRUE(coder.containsValueForKey("i"));
            EXPECT_FALSE(coder.containsValueForKey("absent"));
        });
    // Says only that the read itself ended without an error. Failed expectations inside the script
    // are recorded by gtest on their own.
    EXPECT_TRUE(result.ok()) << result.error;
}

TEST(ZQDocUnarchiver, ValuesAreTypedAndAbsentKeysAreEmpty)
{
    const auto result = readProbe(
        R"(attr="text")",
        "<s class_id=\"string\"> leading blank kept &amp; escaped</s>"
        "<blank class_id=\"string\">   </blank>"
        "<c class_id=\"color\">{1, 1, 0, 0}</c>"
        "<c2 class_id=\"color\">{0.500000,0.25,1,0}</c2>"
        "<d class_id=\"data\">AAE=</d>"
        "<d1 class_id=\"data\">A</d1>"
        "<img class_id=\"image\">A</img>"
        "<n class_id=\"number\">2.5</n>"
        "<p class_id=\"path\"> M 1 2 L 3 4 Z</p>"
        "<rtf class_id=\"rich_text\">{\\rtf1 x}</rtf>",
        [](KeyedDecoder& coder) {
            // The blank at the start survives and &amp; comes back as a plain &.
            EXPECT_EQ(coder.decodeString("s"), " leading blank kept & escaped");
            EXPECT_EQ(coder.decodeString("blank"), ""); // whitespace-only text is not content
            // With no child element of that name, the string comes from the attribute.
            EXPECT_EQ(coder.decodeString("attr"), "text");
            EXPECT_EQ(coder.decodeColor("c"), (Color{1, 0, 0, 1}));
            // The archive puts alpha first and Color puts it last: {0.5, 0.25, 1, 0} becomes red
            // 0.25, green 1, blue 0, alpha 0.5.
            EXPECT_EQ(coder.decodeColor("c2"), (Color{0.25f, 1, 0, 0.5f}));
            // AAE= is base64 for the bytes 0 and 1. The length is given because the constructor
            // would otherwise stop at the leading zero byte.
            EXPECT_EQ(coder.decodeData("d"), QByteArray("\x00\x01", 2));
            EXPECT_EQ(coder.decodeData("d1"), std::nullopt); // one character decodes to nothing
            // Image data that cannot be decoded yields a null image and does not end the read.
            EXPECT_TRUE(coder.decodeImage("img").isNull());
            EXPECT_EQ(coder.decodeFloat("n"), 2.5f);
            // Inside the lambda, ASSERT leaves just the script. It guards the dereference on the
            // next line.
            ASSERT_TRUE(coder.decodePath("p"));
            // The move, the line and the close count as one element each.
            EXPECT_EQ(coder.decodePath("p")->elementCount(), 3u);

            // A value of another kind answers none.
            EXPECT_EQ(coder.decodeString("c"), std::nullopt);
            // Rich text is a kind of its own and is not passed off as a plain string.
            EXPECT_EQ(coder.decodeString("rtf"), std::nullopt);
            EXPECT_EQ(coder.decodeColor("s"), std::nullopt);
            // An attribute can answer for a string but not for a path, which needs an element of
            // its own kind.
            EXPECT_EQ(coder.decodePath("attr"), std::nullopt);
            EXPECT_EQ(coder.decodeObject("c"), nullptr);
            EXPECT_TRUE(coder.decodeObjectArray("s").empty());

            // A missing key is no error for any of these calls: each gives its empty form, and the
            // read still ends as ok.
            EXPECT_EQ(coder.decodeString("absent"), std::nullopt);
            EXPECT_EQ(coder.decodeObject("absent"), nullptr);
            EXPECT_TRUE(coder.decodeObjectArray("absent-list").empty());
            EXPECT_EQ(coder.decodeColor("absent"), std::nullopt);
            EXPECT_TRUE(coder.decodeImage("absent").isNull());
            EXPECT_EQ(coder.decodeData("absent"), std::nullopt);
        });
    EXPECT_TRUE(result.ok()) << result.error;
}

TEST(ZQDocUnarchiver, PathParser)
{
    // Calls the parser directly, with no XML around it, so a syntax error arrives as an exception
    // and not as a result's error text.
    const auto path = [](std::string_view text) { return archive::pathFromStringRepresentation(text); };
    BezierPath expected;
    expected.moveTo({1, 2});
    expected.lineTo({3, 4});
    expected.closePath();
    EXPECT_EQ(path("M 1 2 L 3 4 Z"), expected);
    EXPECT_EQ(path("m 1 2 l 3 4 z"), expected); // lower case is the same, absolute
    // After the closing Z, neither the Q nor the words behind it raise an error or add an element.
    EXPECT_EQ(path(" M 1.000000 2.000000 L 3 4 Z Q trailing ignored"), expected);
    // A digit ends the command, so no blank is needed after the letter. A run of letters is one
    // command, which is why MZ and LL below are unknown.
    EXPECT_EQ(path("M1 2 L3 4 Z"), expected);
    // Empty text is a valid empty path, not a syntax error.
    EXPECT_EQ(path(""), BezierPath());
    EXPECT_EQ(path("\tM 1 2"), BezierPath()); // only blanks are skipped

    BezierPath curve;
    curve.moveTo({0, 0});
    // The text lists the two control points and then the end point, while curveTo takes the end
    // point first. So 5 6 at the end of the text is the first argument here.
    curve.curveTo({5, 6}, {1, 2}, {3, 4});
    EXPECT_EQ(path("M 0 0 C 1 2 3 4 5 6"), curve);

    struct Bad {
        const char* text;
        const char* message;
    };
    // The cases cover too few numbers, letters run together, a non-number, a line with no starting
    // point and an overflowing number. Here 1e999 is an error, whereas a float attribute with that
    // text reads as 0.
    for (const Bad& bad : {Bad{"M 1", "syntax error while parsing M 1"},
                           Bad{"MZ", "Unknown Command MZ"},
                           Bad{"M 1 2 LL 3 4", "Unknown Command LL"},
                           Bad{"M 1 x", "syntax error while parsing M 1 x"},
                           Bad{"M 0 0 C 1 2 3 4 5", "syntax error while parsing"},
                           Bad{"L 1 2", "syntax error while parsing L 1 2"},
                           Bad{"M 1e999 0", "syntax error while parsing"}}) {
        try {
            path(bad.text);
            ADD_FAILURE() << bad.text << ": no error";
        } catch (const platform::ProgrammingError& error) {
            // Only the start of the message is compared, so the table can leave out the tail for
            // the longer inputs.
            EXPECT_EQ(error.message().rfind(bad.message, 0), 0u) << bad.text << ": " << error.message();
            EXPECT_EQ(error.sourceFile(), "ZQDocUnarchiver.cpp");
        }
    }
}

TEST(ZQDocUnarchiver, ColorParserNeedsFourNumbers)
{
    EXPECT_EQ(archive::colorFromStringRepresentation("{1, 1, 0, 0}"), (Color{1, 0, 0, 1}));
    // Braces and commas are optional and text after the fourth number is ignored. The leading 1 is
    // the alpha.
    EXPECT_EQ(archive::colorFromStringRepresentation("1 0.5 0.25 0.125 extra"), (Color{0.5f, 0.25f, 0.125f, 1}));
    // Three numbers, no text, a letter, semicolons as separators and nan are all refused. There is
    // no fallback colour.
    for (const char* bad : {"{1, 0, 0}", "", "{1, a, 0, 0}", "{1;1;0;0}", "{nan, 0, 0, 0}"}) {
        try {
            archive::colorFromStringRepresentation(bad);
            ADD_FAILURE() << bad << ": no error";
        } catch (const platform::ProgrammingError& error) {
            // The whole input is quoted in the message, so for empty text the message ends in a
            // blank.
            EXPECT_EQ(error.message(), std::string("syntax error while parsing ") + bad);
        }
    }
}

TEST(ZQDocUnarchiver, ArrayMembers)
{
    // Members named by the key without "-list"; when there are none so named, all children.
    // Plain values in a graphic list are not model objects (nullptr members).
    const auto result = readProbe(
        "",
        "<a-list class_id=\"array\"><zqi_probe class_id=\"test_probe\"/><other class_id=\"test_probe\"/>"
        "<zqi_probe class_id=\"test_probe\"/></a-list>"
        "<b-list class_id=\"array\"><x class_id=\"test_probe\"/><y class_id=\"string\">s</y></b-list>"
        "<zqi_probe-list class_id=\"array\"/>"
        "<plain class_id=\"array\"><x class_id=\"test_probe\"/><y class_id=\"data\">A</y></plain>",
        [](KeyedDecoder& coder) {
            // The members are probes too and run this same script while an array is being read.
            // The counter lets only the outer probe make the checks; a nested one finds it above 0
            // and returns at once.
            static int depth = 0;
            if (depth > 0)
                return;
            ++depth;
            // An empty list is not an error.
            EXPECT_EQ(coder.decodeObjectArray("zqi_probe-list").size(), 0u);
            // a-list has children named "a"? No: "zqi_probe" members are not "a", so all three.
            EXPECT_EQ(coder.decodeObjectArray("a-list").size(), 3u);
            // No child is named "b", so both are taken. The probe becomes an object and the string
            // keeps its place as nullptr, which makes two members.
            const auto b = coder.decodeObjectArray("b-list");
            ASSERT_EQ(b.size(), 2u);
            EXPECT_NE(b[0], nullptr);
            EXPECT_EQ(b[1], nullptr);
            // An empty result (data that decodes to nothing) is left out.
            EXPECT_EQ(coder.decodeObjectArray("plain").size(), 1u);
            // The current element is back on the probe after each array read.
            EXPECT_TRUE(coder.containsValueForKey("b-list"));
            // Back to 0 on the way out, since the static counter outlives this call and would
            // silence the checks the next time.
            --depth;
        });
    EXPECT_TRUE(result.ok()) << result.error;

    // The second child's class id is unknown and would end the read if it were looked at. One
    // child bears the list's name, so the rest are passed over.
    const auto named = readProbe("", "<zqi_probe-list class_id=\"array\"><zqi_probe class_id=\"test_probe\"/>"
                                     "<other class_id=\"no_such_class\"/></zqi_probe-list>",
                                 [](KeyedDecoder& coder) {
                                     static int depth = 0;
                                     // The outer probe raises the counter from 0 to 1 and makes
                                     // the check. The member probe then takes it from 1 to 2 and
                                     // back without one, and the outer probe ends at 0 again.
                                     if (depth++ == 0) {
                                         EXPECT_EQ(coder.decodeObjectArray("zqi_probe-list").size(), 1u);
                                     }
                                     --depth;
                                 });
    EXPECT_TRUE(named.ok()) << named.error; // the unknown member is not among the named ones
}

TEST(ZQDocUnarchiver, GraphicWithoutListHasNoChildren)
{
    // A missing list and an empty one must read alike, as no children.
    for (const char* list : {"", "<zqi_graphic-list class_id=\"array\"/>"}) {
        const auto object = read(document(std::string("<zqi_graphic class_id=\"graphic\" opacity=\"0.5\">") + list
                                          + "<zqi_frame class_id=\"string\">{{1, 2}, {3, 4}}</zqi_frame></zqi_graphic>"));
        const auto graphic = std::dynamic_pointer_cast<ZQGraphic>(object);
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(graphic->subgraphicCount(), 0u);
        // The frame text holds the origin first and then the size.
        EXPECT_EQ(graphic->frame(), platform::makeRect(1, 2, 3, 4));
        EXPECT_EQ(graphic->opacity(), 0.5f);
    }
}

TEST(ZQDocUnarchiver, RootElementMustHoldExactlyOneObject)
{
    // Built by hand because the constructor takes a parsed document. That reaches the check
    // without going through the XML reader.
    auto twoRoots = std::make_shared<ZQXmlDocument>(std::make_unique<ZQXmlElement>("zqi_graphic_doc"));
    twoRoots->rootElement()->appendChild(std::make_unique<ZQXmlElement>("a"));
    twoRoots->rootElement()->appendChild(std::make_unique<ZQXmlElement>("b"));
    try {
        // The check sits in the constructor and throws. Through unarchiveObjectWithData, the same
        // message arrives in the result's error, as the "two roots" case shows.
        ZQDocUnarchiver reader(twoRoots);
        ADD_FAILURE() << "no error";
    } catch (const platform::ProgrammingError& error) {
        EXPECT_EQ(error.message(), "Document should contain exactly one root object");
        EXPECT_EQ(error.sourceFile(), "ZQDocUnarchiver.cpp");
    }
}

// Each step adds two levels, a graphic and its list. A depth of 5000 therefore nests 10,000
// elements, and 250 gives 500 plus the document element, which stays under the limit of 512.
std::string nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<zqi_graphic class_id=\"graphic\"><zqi_graphic-list class_id=\"array\">";
    for (int i = 0; i < depth; ++i)
        xml += "</zqi_graphic-list></zqi_graphic>";
    return document(xml);
}

TEST(ZQDocUnarchiver, MalformedInputsEndTheReadWithAnError)
{
    // A real page, cut at half its length and again after 120 characters, serves as the truncated
    // input.
    const std::string golden = testsupport::readFile(testsupport::fixturePath("archive/golden-page.zqg"));
    const std::string graphic = "<zqi_graphic class_id=\"graphic\">";
    struct Case {
        const char* name;
        std::string xml;
        const char* error; // the start of the message
    };
    // Text that is not well-formed fails with "XML error"; the other messages name the rule that
    // was broken. The DOCTYPE case declares an entity that the body does not use, so the
    // declaration alone is enough to be refused. The last case puts the bad class id several
    // levels down and still expects the entire read to fail.
    const std::vector<Case> cases{
        {"empty", "", "XML error"},
        {"not XML", "hello", "XML error"},
        {"truncated", golden.substr(0, golden.size() / 2), "XML error"},
        {"truncated tag", golden.substr(0, 120), "XML error"},
        {"DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaa\">]>" + document(graphic + "</zqi_graphic>"),
         "A graphic archive may not carry a document type declaration"},
        {"external entity", "<!DOCTYPE d SYSTEM \"file:///etc/passwd\"><d>&x;</d>", "A graphic archive may not"},
        {"undeclared entity", document(graphic + "<zqi_frame class_id=\"string\">&x;</zqi_frame></zqi_graphic>"), "XML error"},
        {"depth 10,000", nested(5000), "Elements are nested deeper than 512 levels"},
        {"two roots", document(graphic + "</zqi_graphic>" + graphic + "</zqi_graphic>"),
         "Document should contain exactly one root object"},
        {"no root object", document(""), "Document should contain exactly one root object"},
        {"no class id", document("<zqi_graphic/>"), "has no class info for node:<zqi_graphic>"},
        {"unknown class", document("<zqi_graphic class_id=\"sprocket\"/>"), "has no class info for:sprocket"},
        {"member without class id", document(graphic + "<zqi_graphic-list class_id=\"array\"><zqi_graphic/>"
                                                       "</zqi_graphic-list></zqi_graphic>"),
         "has no class info for node:"},
        {"root is a plain value", document("<zqi_graphic class_id=\"string\">x</zqi_graphic>"), "The archive's root is a plain value"},
        {"three-number colour", document(graphic + "<zqi_stroke_color class_id=\"color\">{1, 0, 0}</zqi_stroke_color></zqi_graphic>"),
         "syntax error while parsing {1, 0, 0}"},
        {"bad number in colour", document(graphic + "<zqi_fill_color class_id=\"color\">{1, 0, x, 0}</zqi_fill_color></zqi_graphic>"),
         "syntax error while parsing"},
        {"bad number in path", document("<zqi_graphic class_id=\"pen_graphic\"><zqi_path class_id=\"path\">M 1 ,</zqi_path></zqi_graphic>"),
         "syntax error while parsing M 1 ,"},
        {"run-together commands", document("<zqi_graphic class_id=\"pen_graphic\"><zqi_path class_id=\"path\">MZ</zqi_path></zqi_graphic>"),
         "Unknown Command MZ"},
        {"bad member deep down", document("<zqi_canvas class_id=\"canvas\"><zqi_root_graphic class_id=\"graphic\">"
                                          "<zqi_graphic-list class_id=\"array\"><zqi_graphic class_id=\"x\"/></zqi_graphic-list>"
                                          "</zqi_root_graphic></zqi_canvas>"),
         "has no class info for:x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = errorOf(c.xml);
        // A match at position 0 means the message begins with the expected text. What follows it
        // is not compared.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    // Depth just inside the limit still reads.
    const auto deep = std::dynamic_pointer_cast<ZQGraphic>(read(nested(250)));
    ASSERT_NE(deep, nullptr);
    // Counts direct children only: the outermost graphic holds one, and the others sit inside
    // that.
    EXPECT_EQ(deep->subgraphicCount(), 1u);
}

// A delegate that names a class for unknown class ids when it answers.
class ClassDelegate : public ZQDocUnarchiverDelegate {
public:
    bool answering = true;
    // May be left empty, which stands for a delegate that answers but has no class to offer.
    ZQClassRegistry::Factory factory;
    // Counts the calls, so a test can tell a delegate that was not asked from one that was asked
    // and gave nothing.
    int asked = 0;
    // Says yes to this one operation only, and the switch lets a case turn even that off.
    bool answers(Operation op) const override { return answering && op == Operation::ClassForUnsupportObject; }
    ZQClassRegistry::Factory classForUnsupportObject() override
    {
        ++asked;
        return factory;
    }
};

TEST(ZQDocUnarchiver, AnUnknownClassIdReadsAsTheDelegatesClassOrEndsTheRead)
{
    auto outer = ZQGraphic::create<ZQGraphic>(platform::makeRect(10, 20, 30, 40));
    // The child gives the archive a second element of the same class, so the test sees whether the
    // delegate is asked again further down.
    outer->addSubgraphic(ZQGraphic::create<ZQGraphic>(platform::makeRect(1, 2, 3, 4)));
    const QByteArray known = ZQDocArchiver::archivedDataWithRootObject(*outer);
    QByteArray unknown = known;
    // Replaces each occurrence, so both the outer graphic and its child get the unknown id. The
    // change is made on a copy and leaves the known archive as it was.
    unknown.replace("class_id=\"graphic\"", "class_id=\"sprocket\"");
    // Should the archiver ever spell the attribute differently, the replacement would match
    // nothing and the cases would run on known ids. This check stops that.
    ASSERT_NE(unknown, known);
    const ZQClassRegistry::Factory graphicClass = [] { return std::make_shared<ZQGraphic>(); };

    struct Case {
        const char* name;
        bool delegate;
        bool answering;
        ZQClassRegistry::Factory factory;
        int asked;
        bool reads;
    };
    // A failing read asks at most once, as the outer element already ends it. The last case asks
    // twice, once for the outer graphic and once for its child.
    const Case cases[] = {
        {"no delegate", false, false, nullptr, 0, false},
        {"a delegate that does not answer", true, false, graphicClass, 0, false},
        {"a delegate without a class", true, true, nullptr, 1, false},
        {"a class that makes nothing", true, true, [] { return std::shared_ptr<ZQArchivable>(); }, 1, false},
        {"a class for the unknown id", true, true, graphicClass, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassDelegate delegate;
        delegate.answering = c.answering;
        delegate.factory = c.factory;
        const auto result = ZQDocUnarchiver::unarchiveObjectWithData(unknown, c.delegate ? &delegate : nullptr);
        EXPECT_EQ(delegate.asked, c.asked);
        if (!c.reads) {
            EXPECT_FALSE(result.ok());
            // All the failing cases give the same message, so a delegate that cannot help looks to
            // the caller like no delegate at all.
            EXPECT_EQ(result.error, "has no class info for:sprocket");
            continue;
        }
        const auto g = std::dynamic_pointer_cast<ZQGraphic>(result.object);
        ASSERT_NE(g, nullptr) << result.error;
        // The delegate supplies only an empty object; its frame comes from the element that
        // carries the unknown id.
        EXPECT_EQ(g->frame(), platform::makeRect(10, 20, 30, 40)) << "it read itself from the element";
        ASSERT_EQ(g->subgraphicCount(), 1u) << "the unknown child is read the same way";
        EXPECT_EQ(g->subgraphics().front()->frame(), platform::makeRect(1, 2, 3, 4));
    }

    // Known class ids never ask.
    ClassDelegate delegate;
    // The delegate has a usable class ready, so a count of 0 means it was not needed, not that it
    // had nothing to give.
    delegate.factory = graphicClass;
    EXPECT_TRUE(ZQDocUnarchiver::unarchiveObjectWithData(known, &delegate).ok());
    EXPECT_EQ(delegate.asked, 0);
}

TEST(ZQDocUnarchiver, OddButHarmlessInputReadsWithDefaults)
{
    // Values of the wrong kind or that decode to nothing are skipped, not trusted.
    const std::string xml = document(
        "<zqi_canvas class_id=\"canvas\" zqi_background_mode=\"4\">"
        "<zqi_root_graphic class_id=\"color\">{1, 1, 1, 1}</zqi_root_graphic>"
        "<zqi_size class_id=\"color\">{1, 1, 1, 1}</zqi_size>"
        "<zqi_background_image class_id=\"image\">A</zqi_background_image>"
        "<zqi_title class_id=\"string\">t</zqi_title></zqi_canvas>");
    const auto page = std::dynamic_pointer_cast<ZQCanvas>(read(xml));
    ASSERT_NE(page, nullptr);
    // The title stands last in the element, after the values of the wrong kind, and still arrives.
    EXPECT_EQ(page->title(), "t");
    // The size was written as a colour, so no size is taken from it and the page is 0 by 0.
    EXPECT_EQ(page->size(), (platform::Size{0, 0}));
    EXPECT_TRUE(page->backgroundImage().isNull());
    // The attribute says 4 and the page ends up with 0. A mode of 2, by contrast, comes through
    // the document round trip.
    EXPECT_EQ(page->backgroundMode(), 0);

    const auto graphic = std::dynamic_pointer_cast<ZQGraphic>(read(document(
        "<zqi_graphic class_id=\"graphic\" opacity=\"abc\" angle=\"1e9\">"
        "<zqi_frame class_id=\"color\">{1, 1, 1, 1}</zqi_frame>"
        "<zqi_graphic-list class_id=\"array\"><zqi_graphic class_id=\"string\">x</zqi_graphic>"
        "<zqi_graphic class_id=\"canvas\"/><zqi_graphic class_id=\"graphic\"/></zqi_graphic-list></zqi_graphic>")));
    ASSERT_NE(graphic, nullptr);
    // "abc" holds no number, so the opacity becomes 0 by the scalar rule and the graphic is still
    // read.
    EXPECT_EQ(graphic->opacity(), 0.0f);
    EXPECT_EQ(graphic->frame(), platform::Rect{});
    EXPECT_EQ(graphic->subgraphicCount(), 1u); // the string and the page are not graphics
}

} // namespace
} // namespace quillray
