// The archive's XML reader on its own: what XML refuses stays refused, whatever the parser
// underneath lets through, and what it accepts reads as an XML reader must read it.
#include "annotation/model/ZQXmlNode.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace quillray {
namespace {

// The explicit length lets a NUL through to the parser. The "nul byte" row is 3 + 1 + 4 = 8 bytes
// long, and a view made from a C string would end after "<a>".
ZQXmlDocument::ParseResult parse(const std::string& xml)
{
    return ZQXmlDocument::parse(QByteArrayView(xml.data(), static_cast<qsizetype>(xml.size())));
}

TEST(ZQXmlDocument, RefusesWhatIsNotWellFormedXml)
{
    struct Case {
        const char* name;
        std::string xml;
        const char* error;   // the start of the message
    };
    // Some rows sit right at an edge: &#x110000; is one past the last code point, C0 AF is a
    // two-byte spelling of "/", and nbsp is known to HTML but is not among XML's five predefined
    // entities. The last row has two faults, and the document type must be the one reported.
    const std::vector<Case> cases{
        {"second root", "<a/><b/>", "XML error"},
        {"text after the root", "<a/>\nx", "XML error"},
        {"text before the root", "x<a/>", "XML error at line 1, column 1: Start tag expected"},
        {"unclosed", "<a><b></b>", "XML error"},
        {"mismatched end", "<a><b></a></b>", "XML error"},
        {"duplicate attribute", "<a x=\"1\" x=\"2\"/>", "XML error"},
        {"less-than in attribute", "<a x=\"<\"/>", "XML error"},
        {"double hyphen in comment", "<a><!-- a -- b --></a>", "XML error"},
        {"end of CDATA in text", "<a>x]]>y</a>", "XML error"},
        {"undeclared entity", "<a>&nbsp;</a>", "XML error"},
        {"entity in attribute", "<a x=\"&x;\"/>", "XML error"},
        {"bare ampersand", "<a>fish & chips</a>", "XML error"},
        {"reference to nul", "<a>&#0;</a>", "XML error"},
        {"reference out of range", "<a>&#x110000;</a>", "XML error"},
        {"control character", std::string("<a>\x01</a>"), "XML error"},
        {"broken UTF-8", std::string("<a>\xC3</a>"), "XML error"},
        {"overlong UTF-8", std::string("<a>\xC0\xAF</a>"), "XML error"},
        {"nul byte", std::string("<a>\0</a>", 8), "XML error"},
        {"declaration not first", " <?xml version=\"1.0\"?><a/>", "XML error"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-nothing\"?><a/>", "XML error"},
        {"DOCTYPE inside", "<a/><!DOCTYPE a>", "A graphic archive may not carry a document type declaration"},
        {"DOCTYPE before a fault", "<!DOCTYPE a><a>", "A graphic archive may not carry a document type declaration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parse(c.xml);
        EXPECT_FALSE(result.ok());
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the message begins with the expected text. The rows can therefore leave out the
        // position and wording that follow.
        EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
    }
    // The table checks just the start of the message; this makes sure that it also names the
    // entity.
    EXPECT_NE(parse("<a>&nbsp;</a>").error.find("Entity 'nbsp' not declared."), std::string::npos);
}

// A document of more elements than the bound builds none of them; one at the bound reads whole,
// however its elements are nested.
TEST(ZQXmlDocument, RefusesADocumentOfMoreElementsThanTheBound)
{
    // Read from the class, so the test follows a change of the bound. The nested rows subtract
    // 199,601 from it in unsigned arithmetic, so it has to be at least that large.
    const std::size_t bound = ZQXmlDocument::maximumElements;
    // The root, then groups of `perGroup` leaves (each group an element too), then text.
    const auto document = [](std::size_t groups, std::size_t perGroup, std::size_t loose) {
        // The element count is 1 for the root, plus groups x (perGroup + 1), plus loose. For 499
        // groups of 399 leaves that is 1 + 199,600 + loose, so a loose count of bound - 1 -
        // 199,600 lands exactly on the bound.
        std::string xml = "<root>";
        for (std::size_t g = 0; g < groups; ++g) {
            xml += "<g>";
            for (std::size_t i = 0; i < perGroup; ++i)
                xml += "<e/>";
            xml += "</g>";
        }
        for (std::size_t i = 0; i < loose; ++i)
            xml += "<e>x</e>";
        return xml + "</root>";
    };
    struct Case {
        const char* name;
        std::string xml;
        bool reads;
    };
    // In the last row, 6 is the length of "<root>", so the insertion lands just inside the root.
    // The five tags in it are comment, CDATA and instruction content; counting raw tags would
    // wrongly refuse the document.
    const Case cases[] = {
        {"flat, at the bound", document(0, 0, bound - 1), true},
        {"flat, one past", document(0, 0, bound), false},
        {"nested, at the bound", document(499, 399, bound - 1 - 499 * 400), true},
        {"nested, one past", document(499, 399, bound - 499 * 400), false},
        {"at the bound, with tags in a comment, CDATA and an instruction",
         document(0, 0, bound - 1).insert(6, "<!-- <e/><e/> --><![CDATA[<e/><e/>]]><?pi <e/> ?>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parse(c.xml);
        EXPECT_EQ(result.ok(), c.reads) << result.error;
        if (!c.reads) {
            // The whole message is compared, so a document refused for some other reason does not
            // pass.
            EXPECT_EQ(result.error, "The document has more than " + std::to_string(bound) + " elements");
        }
    }
}

TEST(ZQXmlDocument, ReadsTextAttributesAndReferencesAsXmlDoes)
{
    const auto result = parse("<?xml version=\"1.0\"?>\r\n<!-- before -->"
                              "<r a=\"x&#10;y\tz&amp;&lt;&#x41;\" b='\"'>"
                              "<t>one\r\ntwo&#13;</t>"
                              "<c> <![CDATA[<raw>]]> </c>"
                              "<w> &#32; </w>"
                              "<s>a<!-- c -->b<?pi x?>c</s>"
                              "<u>&#x1F600;\xC3\xA9</u>"
                              "</r><!-- after -->\n");
    ASSERT_TRUE(result.ok()) << result.error;
    // r points into result.document, so result has to outlive it.
    const ZQXmlElement& r = *result.document->rootElement();
    EXPECT_EQ(r.name(), "r");
    ASSERT_EQ(r.attributes().size(), 2u);
    // Blanks in an attribute become spaces; a referenced line feed stays one.
    EXPECT_EQ(*r.attribute("a"), "x\ny z&<A");
    // The attribute is delimited by single quotes, so the double quote inside is plain content.
    EXPECT_EQ(*r.attribute("b"), "\"");
    ASSERT_EQ(r.children().size(), 5u);
    // Line ends are normalised before references are resolved: the raw CR LF becomes one line
    // feed, while a CR written as &#13; survives.
    EXPECT_EQ(r.firstChild("t")->text(), "one\ntwo\r");
    // Character data next to a CDATA section is one piece, and not blank.
    EXPECT_EQ(r.firstChild("c")->text(), " <raw> ");
    // Text of nothing but blanks reads as empty, even when one of them was written as a reference.
    EXPECT_EQ(r.firstChild("w")->text(), "");
    // A comment and an instruction do not split the text; the three pieces are joined.
    EXPECT_EQ(r.firstChild("s")->text(), "abc");
    // U+1F600 lies above FFFF and takes four bytes in UTF-8, while the two bytes that were already
    // UTF-8 pass through unchanged.
    EXPECT_EQ(r.firstChild("u")->text(), "\xF0\x9F\x98\x80\xC3\xA9");
    // Just the comment after the root is listed, with its inner spaces kept; the one before the
    // root is not.
    EXPECT_EQ(result.document->trailingComments(), (std::vector<std::string>{" after "}));
}

TEST(ZQXmlDocument, ReadsOtherEncodingsByTheirMarkOrDeclaration)
{
    const QString text = QStringLiteral("<r a=\"\u00e9\">\u00fc</r>");
    // FF FE marks little-endian UTF-16. The units are copied as they lie in memory, two bytes
    // each, which fits the mark on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // There is no mark here, so the declaration alone tells that E9 and FC are whole characters;
    // as UTF-8 they would be broken.
    QByteArray latin1("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">\xFC</r>");
    QByteArray utf8Bom("\xEF\xBB\xBF");
    utf8Bom.append(text.toUtf8());
    // Whatever the input encoding, names and text come out as UTF-8: é as C3 A9 and ü as C3 BC.
    for (const QByteArray& bytes : {utf16, latin1, utf8Bom}) {
        const auto result = ZQXmlDocument::parse(bytes);
        ASSERT_TRUE(result.ok()) << result.error;
        EXPECT_EQ(*result.document->rootElement()->attribute("a"), "\xC3\xA9");
        EXPECT_EQ(result.document->rootElement()->text(), "\xC3\xBC");
    }
}

TEST(ZQXmlDocument, InlineElementIsWrittenWithoutBreaksInsideAndTheRestStaysIndented)
{
    auto root = std::make_unique<ZQXmlElement>("r");
    // Two inline lines in a row show that indentation resumes after the first one.
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_unique<ZQXmlElement>("line");
        line->setWrittenInline(true);
        // The word is split over two runs because a break written between them would put blanks
        // into the middle of "Hello".
        for (const char* piece : {"Hel", "lo"}) {
            auto run = std::make_unique<ZQXmlElement>("run");
            run->setText(piece);
            line->appendChild(std::move(run));
        }
        root->appendChild(std::move(line));
    }
    root->appendChild(std::make_unique<ZQXmlElement>("after"));
    // The document takes over the tree, and root is null from here on.
    const ZQXmlDocument document(std::move(root));
    // The flag is set on the line elements alone, yet their runs are written without breaks too.
    // The lines themselves still get a row and four spaces each, like the unflagged last child.
    EXPECT_EQ(document.XMLData().toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<r>\n"
              "    <line><run>Hel</run><run>lo</run></line>\n"
              "    <line><run>Hel</run><run>lo</run></line>\n"
              "    <after/>\n"
              "</r>\n");
}

} // namespace
} // namespace quillray
