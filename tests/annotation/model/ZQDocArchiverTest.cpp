// The archive writer: element and attribute forms of each keyed value, the replacement rule
// and the document frame.
#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/ZQArchivable.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocArchiverExtension.h"
#include "platform/foundation/ProgrammingError.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillray {
namespace {

// An archivable whose keys the test chooses.
class ScriptedObject : public ZQArchivable {
public:
    // The script decides which values are written, and the node name can be changed to test how
    // array members are named. The script usually captures test locals by reference, so those must
    // outlive the encoding.
    explicit ScriptedObject(std::function<void(KeyedEncoder&)> script, std::string nodeName = "zqi_graphic")
        : script_(std::move(script))
        , nodeName_(std::move(nodeName))
    {
    }
    // Ends up as the class_id attribute, while the node name becomes the element's tag when the
    // object is the root or an array member.
    std::string xmlClassName() const override { return "scripted"; }
    std::string xmlNodeName() const override { return nodeName_; }
    // Runs the script anew on each encoding, so an object listed twice in an array writes its
    // values twice.
    void encodeWithCoder(KeyedEncoder& coder) const override { script_(coder); }
    // Does nothing, because these tests write objects and do not read them back.
    void initWithCoder(KeyedDecoder&) override {}

private:
    std::function<void(KeyedEncoder&)> script_;
    std::string nodeName_;
};

std::string archived(const ZQArchivable& object)
{
    return ZQDocArchiver::archivedDataWithRootObject(object).toStdString();
}

// Steps past the document element to the archived object. The result refers into the archiver's
// document, so it must not be used after the archiver is gone.
const ZQXmlElement& rootObject(const ZQDocArchiver& archiver)
{
    return *archiver.xmlDoc().rootElement()->children().at(0);
}

std::vector<std::string> childNames(const ZQXmlElement& element)
{
    std::vector<std::string> names;
    for (const auto& child : element.children())
        names.push_back(child->name());
    return names;
}

TEST(ZQDocArchiver, DocumentHasRootAttributesOneChildAndTheCommentAfterTheRoot)
{
    // A script that writes nothing leaves the object with its class_id alone, so its element
    // closes itself.
    const ScriptedObject object([](KeyedEncoder&) {});
    const std::string text = archived(object);
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<zqi_graphic_doc platform=\"Mac OS X\" archiver_version=\"1.0\">\n"
              "    <zqi_graphic class_id=\"scripted\"/>\n"
              "</zqi_graphic_doc>\n"
              "<!--Doc format-->\n");
}

// The class_id attribute comes first, ahead of the values the script writes. Booleans become YES
// or NO, and floating-point values get six decimals.
TEST(ZQDocArchiver, ScalarsAreAttributesInWriteOrder)
{
    const ScriptedObject object([](KeyedEncoder& coder) {
        coder.encodeBool(true, "b_yes");
        coder.encodeBool(false, "b_no");
        coder.encodeInt(7, "i");
        coder.encodeInt(-12, "neg");
        coder.encodeFloat(0.5f, "f");
        coder.encodeFloat(12.5f, "g");
        coder.encodeDouble(0.1, "d"); // narrowed to float first
        // The expected list shows "i" still between "b_no" and "neg", now holding 1. Attributes
        // keep their place when rewritten, whereas child elements move to the end.
        coder.encodeInt(1, "i");      // written again: the value changes in place
    });
    ZQDocArchiver archiver;
    archiver.encodeRootObject(object);
    const auto& attributes = rootObject(archiver).attributes();
    const std::vector<ZQXmlElement::Attribute> expected{
        {"class_id", "scripted"}, {"b_yes", "YES"}, {"b_no", "NO"}, {"i", "1"}, {"neg", "-12"},
        {"f", "0.500000"}, {"g", "12.500000"}, {"d", "0.100000"}};
    EXPECT_EQ(attributes, expected);
}

TEST(ZQDocArchiver, ValueTextForms)
{
    platform::BezierPath closed;
    closed.moveTo({0, 0});
    closed.lineTo({10, 0});
    closed.closePath();
    platform::BezierPath curve;
    curve.moveTo({1, 2});
    curve.curveTo({7, 8}, {3, 4}, {5, 6});

    // Alpha is the last component in memory but the first in the text, so opaque-looking red at
    // half alpha starts with 0.5.
    EXPECT_EQ(archive::colorStringRepresentation(platform::Color{1, 0, 0, 0.5f}),
              "{0.500000, 1.000000, 0.000000, 0.000000}");
    // Every path command starts with a space, including the first, and a close is written as Z
    // without coordinates.
    EXPECT_EQ(archive::pathStringRepresentation(closed), " M 0.000000 0.000000 L 10.000000 0.000000 Z");
    // Control point 1, control point 2, end point.
    EXPECT_EQ(archive::pathStringRepresentation(curve),
              " M 1.000000 2.000000 C 3.000000 4.000000 5.000000 6.000000 7.000000 8.000000");
    EXPECT_EQ(archive::pathStringRepresentation(platform::BezierPath()), "");
    // Sixteen bytes make five groups of three and one byte left over, hence the two padding
    // characters.
    EXPECT_EQ(archive::dataStringRepresentation(QByteArray("any carnal pleas")), "YW55IGNhcm5hbCBwbGVhcw==");
    EXPECT_EQ(archive::numberStringRepresentation(3), "3");
    // Numbers in this form are not padded with zeros, unlike the six decimals of float attributes.
    EXPECT_EQ(archive::numberStringRepresentation(0.5), "0.5");

    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 128));
    // Encoded PNG bytes may differ between encoders, so the test decodes the text and compares
    // pixels instead of fixing the exact string.
    const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(archive::imageStringRepresentation(image)));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    // The decoder may choose another pixel format, and image equality also depends on the format,
    // so it is converted first.
    EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_ARGB32), image);
}

TEST(ZQDocArchiver, ValuesAreElementsAndAbsentValuesWriteNothing)
{
    platform::BezierPath path;
    path.moveTo({1, 1});
    const ScriptedObject object([&](KeyedEncoder& coder) {
        // Combines doubled blanks, markup characters and a carriage return to check that none of
        // them is lost or taken for markup.
        coder.encodeString(std::string(" two  blanks & <tags>\r\n"), "s");
        coder.encodeString(std::nullopt, "absent_string");
        coder.encodeColor(std::nullopt, "absent_color");
        coder.encodeImage(QImage(), "absent_image");
        coder.encodeData(QByteArray(), "absent_data");
        coder.encodeObject(nullptr, "absent_object");
        coder.encodeColor(platform::Color::red(), "c");
        // The explicit length is needed because the first byte is zero and would otherwise end the
        // string at once. The bytes 0 and 1 encode to "AAE=".
        coder.encodeData(QByteArray("\x00\x01", 2), "bytes");
        coder.encodePath(path, "p");
        // An empty path still counts as a value and leaves an empty element, while an absent
        // string or color, a null image, empty data or a null object leaves no trace.
        coder.encodePath(platform::BezierPath(), "empty_path");
    });
    ZQDocArchiver archiver;
    archiver.encodeRootObject(object);
    const ZQXmlElement& element = rootObject(archiver);
    EXPECT_EQ(childNames(element), (std::vector<std::string>{"s", "c", "bytes", "p", "empty_path"}));
    EXPECT_EQ(*element.firstChild("c")->attribute("class_id"), "color");
    EXPECT_EQ(element.firstChild("bytes")->text(), "AAE=");
    EXPECT_EQ(*element.firstChild("p")->attribute("class_id"), "path");

    // Text is escaped, and a carriage return survives the XML line-end rule.
    const std::string text = archiver.XMLData().toStdString();
    EXPECT_NE(text.find("<s class_id=\"string\"> two  blanks &amp; &lt;tags&gt;&#13;\n</s>"), std::string::npos) << text;
    EXPECT_NE(text.find("<empty_path class_id=\"path\"/>"), std::string::npos) << text;
}

// Rewriting zqi_frame removes the first element and appends a new one at the point of writing, so
// it lands between the two "obj" elements instead of at the front. This is how a graphic can write
// its frame twice and end up with one.
TEST(ZQDocArchiver, ValueWrittenAgainReplacesTheEarlierChildAndStandsLast)
{
    const ScriptedObject member([](KeyedEncoder& coder) { coder.encodeInt(1, "n"); });
    const ScriptedObject object([&](KeyedEncoder& coder) {
        coder.encodeString(std::string("first"), "zqi_frame");
        coder.encodeObjectArray({&member}, "zqi_graphic-list");
        coder.encodeColor(platform::Color::black(), "zqi_stroke_color");
        coder.encodeObject(&member, "obj");
        coder.encodeString(std::string("second"), "zqi_frame");
        // Objects and arrays are never replaced.
        coder.encodeObject(&member, "obj");
        coder.encodeObjectArray({}, "zqi_graphic-list");
    });
    ZQDocArchiver archiver;
    archiver.encodeRootObject(object);
    const ZQXmlElement& element = rootObject(archiver);
    // The repeated "obj" and list keys each stand twice, which shows that replacement does not
    // reach objects and arrays, not even when the second list is empty.
    EXPECT_EQ(childNames(element), (std::vector<std::string>{"zqi_graphic-list", "zqi_stroke_color", "obj",
                                                             "zqi_frame", "obj", "zqi_graphic-list"}));
    EXPECT_EQ(element.firstChild("zqi_frame")->text(), "second");
}

// Members take their tag from their own node name and not from the array's key. Listing the same
// object twice gives two full elements, since repeats are neither merged nor replaced.
TEST(ZQDocArchiver, ArrayMembersAreNamedByTheirNodeNameAndNeverReplaced)
{
    const ScriptedObject a([](KeyedEncoder& coder) { coder.encodeInt(1, "n"); });
    const ScriptedObject b([](KeyedEncoder& coder) { coder.encodeInt(2, "n"); }, "zqi_canvas");
    const ScriptedObject object([&](KeyedEncoder& coder) {
        coder.encodeObjectArray({&a, &a, &b}, "zqi_graphic-list");
        coder.encodeObjectArray({}, "empty-list");
    });
    const std::string text = archived(object);
    EXPECT_NE(text.find("    <zqi_graphic class_id=\"scripted\">\n"
                        "        <zqi_graphic-list class_id=\"array\">\n"
                        "            <zqi_graphic class_id=\"scripted\" n=\"1\"/>\n"
                        "            <zqi_graphic class_id=\"scripted\" n=\"1\"/>\n"
                        "            <zqi_canvas class_id=\"scripted\" n=\"2\"/>\n"
                        "        </zqi_graphic-list>\n"
                        "        <empty-list class_id=\"array\"/>\n"
                        "    </zqi_graphic>\n"),
              std::string::npos)
        << text;
}

TEST(ZQDocArchiver, ArrayMemberWithoutNodeNameIsAProgrammingError)
{
    const ScriptedObject nameless([](KeyedEncoder&) {}, "");
    // A member with an empty name and a null member must fail in the same way. The casts give both
    // entries one type, without which the loop's list could not be deduced.
    for (const ZQArchivable* member : {static_cast<const ZQArchivable*>(&nameless),
                                       static_cast<const ZQArchivable*>(nullptr)}) {
        const ScriptedObject object([&](KeyedEncoder& coder) { coder.encodeObjectArray({member}, "x-list"); });
        // A new archiver for each case keeps the document left by the first failure out of the
        // second.
        ZQDocArchiver archiver;
        try {
            archiver.encodeRootObject(object);
            // Reached only when encoding does not throw. The catch is written out because the
            // error's message and source file have to be inspected, which a plain throw check does
            // not allow.
            ADD_FAILURE() << "no error";
        } catch (const platform::ProgrammingError& error) {
            EXPECT_NE(error.message().find("should handle selector 'xmlNodeName'"), std::string::npos);
            EXPECT_EQ(error.sourceFile(), "ZQDocArchiver.cpp");
        }
    }
}

} // namespace
} // namespace quillray
