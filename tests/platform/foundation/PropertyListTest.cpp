/*
 * Tests the property list tree together with its XML reader and writer, its file functions, and
 * the base64, date and data-table helpers. Most tests build a document text or a tree, pass it
 * through the parser or serializer, and compare values or the reported status. The round trips
 * rely on the two directions matching: what is written must read back equal, and text that could
 * not do so is refused before anything reaches the disk. Look-ups on absent or mismatched values
 * answer empty results, while changing a value of the wrong type throws.
 */
#include "platform/foundation/PropertyList.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <limits>

using platform::PropertyList;
using platform::PropertyListReadResult;
using Status = platform::PropertyListReadResult::Status;

namespace {

// The fixtures folder as this test binary was built with (testsupport::fixturePath falls back
// to a path relative to the working folder).
std::string fixture(const std::string& relative)
{
#ifdef PROJECT_FIXTURES
    return std::string(PROJECT_FIXTURES) + "/" + relative;
#else
    return testsupport::fixturePath(relative);
#endif
}

// Wraps a body in the declaration and the plist element. The declaration takes 38 characters, the
// line feed one and the start tag 21, so the body begins at offset 60, which is exactly where the
// "truncated" case below cuts its text.
std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// One tree with the edge values of each type: both ends of the 64-bit range, the smallest denormal
// double, blanks at both ends of a key and a value, characters that XML must escape, and empty
// text, data, array and dictionary, which must not come back as null or vanish.
PropertyList sampleTree()
{
    PropertyList root;
    root.set("int", 42);
    root.set("negative", std::numeric_limits<std::int64_t>::min());
    root.set("max", std::numeric_limits<std::int64_t>::max());
    root.set("tenth", 0.1);
    root.set("big", 1e300);
    root.set("tiny", 5e-324);
    root.set("float", 0.3f);
    root.set("yes", true);
    root.set("no", false);
    root.set("text", "Grüße & <tags> \"quoted\"\ttab\nline");
    root.set("empty text", "");
    root.set("  spaced key  ", "  spaced value  ");
    // Dates count seconds from the start of 2001. 1970 lies 11323 days earlier, and 11323 * 86400
    // = 978307200, hence the 1970 text expected in the round trip.
    root.set("date", PropertyList::Date{-978307200.0});
    root.set("data", PropertyList::Data{0, 1, 2, 0xFE, 0xFF});
    root.set("empty data", PropertyList::Data{});
    root.set("empty array", PropertyList::Array{});
    root.set("empty dict", PropertyList::Dictionary{});
    // Appending to a null value makes it an array, so no array has to be set first.
    PropertyList nested;
    nested.append(PropertyList::Array{1, 2.5, "three"});
    PropertyList inner;
    // Containers alternate here: a dictionary in an array in a dictionary in an array, so the
    // reader has to return to the right parent at each closing tag.
    inner.set("deep", PropertyList::Array{PropertyList::Dictionary{{"x", 1}}});
    nested.append(inner);
    root.set("nested", nested);
    return root;
}

} // namespace

TEST(PropertyList, RoundTripsEveryValueType)
{
    const PropertyList tree = sampleTree();
    const auto written = platform::serializePropertyList(tree);
    ASSERT_TRUE(written.ok) << written.error;
    const auto read = platform::parsePropertyList(written.text);
    ASSERT_TRUE(read.ok()) << read.error << "\n" << written.text;
    EXPECT_EQ(read.value, tree);
    // Reals in their shortest exact form, keys sorted byte-wise.
    EXPECT_NE(written.text.find("<real>0.1</real>"), std::string::npos);
    EXPECT_NE(written.text.find("<real>1e+300</real>"), std::string::npos);
    // A blank is 0x20 and sorts before the letters, so the spaced key comes before "big".
    EXPECT_LT(written.text.find("<key>  spaced key  </key>"), written.text.find("<key>big</key>"));
    EXPECT_LT(written.text.find("<key>big</key>"), written.text.find("<key>data</key>"));
    EXPECT_NE(written.text.find("<date>1970-01-01T00:00:00Z</date>"), std::string::npos);
    // Five bytes make one full group of three and a rest of two, hence eight characters with a
    // single padding sign.
    EXPECT_NE(written.text.find("<data>AAEC/v8=</data>"), std::string::npos);
    // Writing what was read gives the same text: output is stable.
    EXPECT_EQ(platform::serializePropertyList(read.value).text, written.text);
}

TEST(PropertyList, ReadsAnEditionListWithTheStandardDoctype)
{
    const auto read = platform::readPropertyList(fixture("plist/edition.plist"));
    ASSERT_TRUE(read.ok()) << read.error;
    const PropertyList& v = read.value;
    EXPECT_EQ(v.integer("ControlNumberType"), 3);
    EXPECT_EQ(v["pidTypesum"].at(1).integer(), 1281);
    EXPECT_EQ(v.real("Gain"), 1.5);
    EXPECT_TRUE(v["ThisIsLcdProjector?"].at(0).boolean());
    EXPECT_FALSE(v["ThisIsLcdProjector?"].at(1).boolean());
    EXPECT_EQ(v["AppNameType"].at(0).string(), "Board & Pen <2>");
    EXPECT_TRUE(v["AppNameType"].at(1).isString());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(v["Smooth"].at(0).data(), (PropertyList::Data{1, 2, 3, 4, 5, 6}));
    // The date accessor answers an optional, so it is asserted before the next line dereferences
    // it.
    ASSERT_TRUE(v["Built"].date());
    EXPECT_EQ(platform::formatPropertyListDate(*v["Built"].date()), "2020-02-29T12:30:05Z");
    EXPECT_EQ(v["ImageSize"]["IMAGE_WIDTH"].at(0).integer(), 640);
}

TEST(PropertyList, RefusesBadInputWithAnError)
{
    // Puts the given number of arrays inside each other. The plist element itself does not count
    // as a level: 256 arrays are accepted and 257 refused.
    auto nestedArrays = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += "<array>";
        for (int i = 0; i < levels; ++i)
            s += "</array>";
        return document(s);
    };
    // Each text must fail as a whole. The overflowing integer is 2^63, one above the largest
    // value; 2023 is not a leap year, so its 29 February does not exist; and the DTD subset
    // declares an entity that would otherwise expand inside the string. The nesting of 100000
    // levels has to end in an error too, not in an exhausted stack.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty input", ""},
        {"not XML", "\x01\x02garbage"},
        {"truncated", document("<dict><key>a</key><integer>1</integer>").substr(0, 60)},
        {"unclosed value", document("<dict><key>a</key><string>x</dict>")},
        {"garbage after an integer", document("<integer>12abc</integer>")},
        {"empty integer", document("<integer/>")},
        {"integer overflow", document("<integer>9223372036854775808</integer>")},
        {"hex integer", document("<integer>0x10</integer>")},
        {"comma decimal", document("<real>1,5</real>")},
        {"garbage real", document("<real>1.5.6</real>")},
        {"empty real", document("<real></real>")},
        {"unknown element", document("<number>1</number>")},
        {"key without value", document("<dict><key>a</key></dict>")},
        {"value without key", document("<dict><integer>1</integer></dict>")},
        {"text inside a dict", document("<dict>stray<key>a</key><true/></dict>")},
        {"text inside an array", document("<array>stray</array>")},
        {"element inside a string", document("<string>a<b/>c</string>")},
        {"text inside a boolean", document("<true>no</true>")},
        {"bad base64", document("<data>AB*D</data>")},
        {"misplaced padding", document("<data>A=BC</data>")},
        {"bad date", document("<date>2023-02-29T00:00:00Z</date>")},
        {"date without zone", document("<date>2023-02-01T00:00:00</date>")},
        {"no root value", document("")},
        {"two root values", document("<true/><false/>")},
        {"root other than plist", "<dict><key>a</key><true/></dict>"},
        {"two roots", document("<true/>") + "<plist><true/></plist>"},
        {"other doctype", "<!DOCTYPE html><plist version=\"1.0\"><true/></plist>"},
        {"internal DTD subset",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\">]>"
         "<plist version=\"1.0\"><string>&a;&a;</string></plist>"},
        {"undeclared entity", "<!DOCTYPE plist SYSTEM \"plist.dtd\"><plist><string>&nope;</string></plist>"},
        {"nesting beyond 256 levels", nestedArrays(257)},
        {"very deep nesting", nestedArrays(100000)},
    };
    // A refusal has one shape whatever the fault: the Malformed status, a message, and a null
    // value, so a caller never gets half a tree.
    for (const auto& c : cases) {
        const auto read = platform::parsePropertyList(c.text);
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.status, Status::Malformed) << c.what;
        EXPECT_FALSE(read.error.empty()) << c.what;
        EXPECT_TRUE(read.value.isNull()) << c.what;
    }
    // The limits themselves are allowed.
    EXPECT_TRUE(platform::parsePropertyList(nestedArrays(256)).ok());
}

TEST(PropertyList, ErrorsSayWhereTheFaultIs)
{
    // The faulty integer stands on the fourth line of this text, and the message must give that
    // line and quote the content.
    const auto read = platform::parsePropertyList("<plist>\n<dict>\n<key>a</key>\n<integer>x1</integer>\n</dict></plist>");
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error.find("line 4"), std::string::npos) << read.error;
    EXPECT_NE(read.error.find("x1"), std::string::npos) << read.error;
}

TEST(PropertyList, AcceptsSpecialRealsAndBlanksAroundNumbers)
{
    const auto read = platform::parsePropertyList(document(
        "<array><real>nan</real><real>+infinity</real><real>-infinity</real>"
        "<real> 2.5 </real><real>-1e-3</real><integer>-7</integer><integer>+7</integer></array>"));
    ASSERT_TRUE(read.ok()) << read.error;
    // NaN is unequal to itself, so it needs isnan; comparing whole trees with == would not do
    // here.
    EXPECT_TRUE(std::isnan(read.value.at(0).real()));
    EXPECT_EQ(read.value.at(1).real(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read.value.at(2).real(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(read.value.at(3).real(), 2.5);
    EXPECT_EQ(read.value.at(4).real(), -0.001);
    EXPECT_EQ(read.value.at(5).integer(), -7);
    EXPECT_EQ(read.value.at(6).integer(), 7);
    // They are written so that they read back.
    const auto again = platform::parsePropertyList(platform::serializePropertyList(read.value).text);
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.value.at(1).real(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(again.value.at(0).real()));
}

TEST(PropertyList, NumbersIgnoreACommaDecimalLocale)
{
    // The locale is switched for as long as this object lives, so it has to stay in scope for all
    // the parsing and writing below.
    testsupport::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a comma decimal separator on this machine";
    // One bad element fails the whole document, although the 1.5 before it is valid.
    const auto read = platform::parsePropertyList(document("<array><real>1.5</real><real>1,5</real></array>"));
    EXPECT_FALSE(read.ok()); // "1,5" is garbage whatever the locale
    const auto good = platform::parsePropertyList(document("<real>1.5</real>"));
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.value.real(), 1.5);
    // Under this locale printf would give "0,25", which the reader refuses.
    const auto written = platform::serializePropertyList(PropertyList(0.25));
    EXPECT_NE(written.text.find("<real>0.25</real>"), std::string::npos) << written.text;
}

TEST(PropertyList, LookUpsAnswerEmptyValuesForMissingKeysAndOtherTypes)
{
    PropertyList v;
    v.set("n", 7);
    v.set("r", 2.75);
    v.set("neg", -2.75);
    v.set("b", true);
    v.set("s", "abc");
    v.set("numeric text", " 12 ");
    v.set("real text", "1.5");
    v.set("yes text", "YES");
    v.set("array", PropertyList::Array{1});

    EXPECT_EQ(v.integer("missing"), 0);
    EXPECT_EQ(v.real("missing"), 0.0);
    EXPECT_FALSE(v.boolean("missing"));
    EXPECT_EQ(v.string("missing"), "");
    EXPECT_TRUE(v.array("missing").empty());
    EXPECT_TRUE(v.dictionary("missing").empty());
    EXPECT_TRUE(v.data("missing").empty());
    // A missing key answers a null value that can itself be looked into, so a path of keys needs
    // no check at each step.
    EXPECT_TRUE(v["missing"]["deeper"].isNull());
    EXPECT_TRUE(v["array"].at(5).isNull());

    // Numbers convert between kinds; texts only when wholly a number.
    EXPECT_EQ(v.integer("r"), 2);
    EXPECT_EQ(v.integer("neg"), -2);
    EXPECT_EQ(v.integer("b"), 1);
    EXPECT_EQ(v.real("n"), 7.0);
    EXPECT_TRUE(v.boolean("n"));
    EXPECT_EQ(v.integer("numeric text"), 12);
    // A text that is wholly a real number counts as well, and is then cut like a real: "1.5" gives
    // 1.
    EXPECT_EQ(v.integer("real text"), 1);
    EXPECT_EQ(v.integer("s"), 0);
    EXPECT_TRUE(v.boolean("yes text"));
    EXPECT_FALSE(v.boolean("s"));
    // A real beyond the 64-bit range stops at its end. A plain cast of 1e30 would be undefined
    // behaviour.
    EXPECT_EQ(PropertyList(1e30).integer(), std::numeric_limits<std::int64_t>::max());

    // Other types answer empty.
    EXPECT_EQ(v.string("n"), "");
    EXPECT_TRUE(v.array("s").empty());
    EXPECT_TRUE(v.dictionary("array").empty());
    EXPECT_EQ(v.integer("array"), 0);
    EXPECT_EQ(PropertyList(5).integer("key"), 0);
    EXPECT_EQ(PropertyList().size(), 0u);
}

TEST(PropertyList, ChangesInPlace)
{
    PropertyList v;
    v.set("a", 1);
    // The index creates a null entry under "b", and the first append turns it into an array; the
    // second append finds that array and extends it.
    v.mutableDictionary()["b"].append("x");
    v.mutableDictionary()["b"].append("y");
    EXPECT_EQ(v["b"].size(), 2u);
    v.set("a", PropertyList()); // the null value removes the key
    EXPECT_FALSE(v.contains("a"));
    v.remove("b");
    EXPECT_EQ(v.size(), 0u);
    // A number has no children. Setting or appending throws instead of silently replacing the
    // value with a container.
    PropertyList number(3);
    EXPECT_THROW(number.set("k", 1), std::logic_error);
    EXPECT_THROW(number.append(1), std::logic_error);
}

TEST(PropertyList, NullValuesAreLeftOutWhenWriting)
{
    PropertyList::Dictionary dict{{"kept", 1}, {"gone", PropertyList()}};
    // The array holds null, a dictionary and null. Leaving out the nulls shifts the dictionary to
    // index 0, so positions are not kept when an array with nulls is written.
    PropertyList root{PropertyList::Array{PropertyList(), PropertyList(dict), PropertyList()}};
    const auto read = platform::parsePropertyList(platform::serializePropertyList(root).text);
    ASSERT_TRUE(read.ok()) << read.error;
    ASSERT_EQ(read.value.size(), 1u);
    EXPECT_EQ(read.value.at(0).dictionary().size(), 1u);
    // A plist without a root value is refused by the reader, so a null root is written as a
    // dictionary to keep the text readable.
    const auto emptyRoot = platform::parsePropertyList(platform::serializePropertyList(PropertyList()).text);
    ASSERT_TRUE(emptyRoot.ok());
    EXPECT_TRUE(emptyRoot.value.isDictionary());
}

TEST(PropertyList, RefusesToWriteTextThatWouldNotReadBack)
{
    // The literal "a\x01" "b" is split because \x01b would be read as one hex number. The text
    // with NUL gives its length, as the constructor would otherwise stop at the NUL. The byte
    // cases are a lead byte with a wrong second byte, two of the euro sign's three bytes, the
    // encoding of U+D800, and a valid encoding of U+FFFE, which XML does not allow as a character.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"control character", std::string("a\x01" "b")},
        {"NUL", std::string("a\0b", 3)},
        {"invalid UTF-8", "\xC3\x28"},
        {"truncated UTF-8", "abc\xE2\x82"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"U+FFFE", "\xEF\xBF\xBE"},
    };
    // Keys go into the same XML as values, so each text is tried in both places.
    for (const auto& c : cases) {
        PropertyList value;
        value.set("k", c.text);
        EXPECT_FALSE(platform::serializePropertyList(value).ok) << c.what;
        PropertyList asKey;
        asKey.set(c.text, 1);
        EXPECT_FALSE(platform::serializePropertyList(asKey).ok) << c.what << " in a key";
    }
    // A carriage return is kept, not turned into a line feed.
    PropertyList cr;
    // An XML reader turns a raw CR LF pair or a lone CR into one line feed, so the writer has to
    // escape the carriage return for this comparison to hold.
    cr.set("k", "a\r\nb\rc");
    const auto written = platform::serializePropertyList(cr);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(platform::parsePropertyList(written.text).value.string("k"), "a\r\nb\rc");
}

TEST(PropertyList, FilesAreReadAndWrittenSafely)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("list.plist");

    // Nothing has been written to this path yet; the folder exists but the file does not.
    const auto missing = platform::readPropertyList(path);
    EXPECT_EQ(missing.status, Status::NotFound);
    EXPECT_TRUE(missing.value.dictionary().empty()); // a missing file gives an empty dictionary

    // A folder exists, so it is reported as unreadable and not as missing. Callers can thus treat
    // NotFound as a first start without hiding a real fault.
    EXPECT_EQ(platform::readPropertyList(dir.path()).status, Status::Unreadable);

    PropertyList first;
    first.set("version", 1);
    ASSERT_TRUE(platform::writePropertyList(first, path).ok);
    EXPECT_EQ(platform::readPropertyList(path).value, first);

    // A refused write leaves the old file as it was.
    PropertyList bad;
    bad.set("k", std::string("\x02"));
    const auto refused = platform::writePropertyList(bad, path);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(platform::readPropertyList(path).value, first);

    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);

    // The writer does not create a missing parent folder; it fails with a message.
    const auto noFolder = platform::writePropertyList(first, dir.file("none/list.plist"));
    EXPECT_FALSE(noFolder.ok);
    EXPECT_FALSE(noFolder.error.empty());

    // The dictionary is never closed, as after an interrupted write. When reading from a file, the
    // message also names the path.
    testsupport::writeFile(path, document("<dict><key>a</key>"));
    const auto truncated = platform::readPropertyList(path);
    EXPECT_EQ(truncated.status, Status::Malformed);
    EXPECT_NE(truncated.error.find(path), std::string::npos);
}

TEST(PropertyList, RefusesInputBeyondTheSizeLimit)
{
    // The text is filled up to one byte over the limit. It is broken XML as well, since the string
    // is never closed, yet the answer is TooLarge: the size is judged before the content.
    std::string huge = document("<string>");
    huge.resize(platform::kPropertyListMaxBytes + 1, 'a');
    const auto read = platform::parsePropertyList(huge);
    EXPECT_EQ(read.status, Status::TooLarge);

    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("huge.plist"), huge);
    EXPECT_EQ(platform::readPropertyList(dir.file("huge.plist")).status, Status::TooLarge);
}

TEST(PropertyList, Base64)
{
    using platform::decodeBase64;
    using platform::encodeBase64;
    // Lengths 0 to 6 cover each remainder of a division by three: a rest of one byte gives two
    // padding signs, a rest of two gives one, and no rest gives none.
    const struct {
        std::string plain;
        std::string coded;
    } vectors[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        const PropertyList::Data bytes(v.plain.begin(), v.plain.end());
        EXPECT_EQ(encodeBase64(bytes), v.coded);
        EXPECT_EQ(decodeBase64(v.coded), bytes) << v.coded;
    }
    // Blanks and line breaks between groups are skipped, as data in a plist is commonly wrapped
    // and indented.
    EXPECT_EQ(decodeBase64("Zm9v\n\tYmFy\r\n"), (PropertyList::Data{'f', 'o', 'o', 'b', 'a', 'r'}));
    EXPECT_EQ(decodeBase64("Zm8"), (PropertyList::Data{'f', 'o'})); // unpadded tail
    // A lone character carries only 6 bits, too few for a byte. The others have too little or too
    // much padding, padding in front, data after the padding, or a character outside the standard
    // alphabet. The decoder answers an optional, so this tells a refusal from a result of no
    // bytes.
    for (const char* bad : {"Z", "Zm9vY", "Zg=", "Zg===", "=Zg=", "Zg==Zg==", "Zm-v", "Zm9v\x80"})
        EXPECT_FALSE(decodeBase64(bad)) << bad;
}

TEST(PropertyList, Dates)
{
    // The third date is one second before 1 March 2024, which is 8460 days after the start of
    // 2001: 8460 * 86400 - 1 = 730943999. The last one lies 730485 days back, which is 2000 years
    // of the Gregorian calendar extended to year 1.
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"2001-01-01T00:00:00Z", 0.0},
        {"1970-01-01T00:00:00Z", -978307200.0},
        {"2024-02-29T23:59:59Z", 730943999.0},
        {"0001-01-01T00:00:00Z", -63113904000.0},
    };
    for (const auto& c : cases) {
        const auto date = platform::parsePropertyListDate(c.text);
        ASSERT_TRUE(date) << c.text;
        EXPECT_EQ(date->secondsSince2001, c.seconds) << c.text;
        EXPECT_EQ(platform::formatPropertyListDate(*date), c.text);
    }
    // Fractions of a second are dropped (toward the past), as the text form has none.
    EXPECT_EQ(platform::formatPropertyListDate({-0.5}), "2000-12-31T23:59:59Z");
    // Each text breaks one rule: month 13, a 31st of April, hour 24, a blank in place of the T, a
    // year of two digits, and year 0.
    for (const char* bad : {"2023-13-01T00:00:00Z", "2023-04-31T00:00:00Z", "2023-01-01T24:00:00Z",
                            "2023-01-01 00:00:00Z", "23-01-01T00:00:00Z", "0000-01-01T00:00:00Z"})
        EXPECT_FALSE(platform::parsePropertyListDate(bad)) << bad;
}

TEST(PropertyList, DataTextTableGivesUtf16CodeUnits)
{
    // Builds a data entry from the raw bytes of the text, including any NUL that the view covers.
    auto data = [](std::string_view s) { return PropertyList(PropertyList::Data(s.begin(), s.end())); };
    EXPECT_EQ(platform::dataTextTable(data("AB09")), (std::vector<int>{65, 66, 48, 57}));
    // Two code units per sensitivity level, as a threshold table holds them.
    EXPECT_EQ(platform::dataTextTable(data("\xC3\xA9\xE2\x82\xAC")), (std::vector<int>{0xE9, 0x20AC}));
    // A character above U+FFFF gives two entries. For U+1F600 the offset is 0xF600; its upper ten
    // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    EXPECT_EQ(platform::dataTextTable(data("\xF0\x9F\x98\x80")), (std::vector<int>{0xD83D, 0xDE00}));
    EXPECT_EQ(platform::dataTextTable(data("")), std::vector<int>{});
    EXPECT_EQ(platform::dataTextTable(data(std::string_view("a\0b", 3))), (std::vector<int>{97, 0, 98}));
    // Text that cannot be decoded gives no table.
    for (std::string_view bad : {"\xFF", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"})
        EXPECT_FALSE(platform::dataTextTable(data(bad))) << "case of " << bad.size() << " bytes";
    EXPECT_FALSE(platform::dataTextTable(PropertyList("AB"))); // a string is not a data entry
    EXPECT_FALSE(platform::dataTextTable(PropertyList()));
}

TEST(PropertyList, LeadingIntegerValue)
{
    // Reading skips leading blanks, takes a sign and digits, and stops at the first other
    // character, so "10.13.6" gives 10. No digits give 0, and a number too large for an int stops
    // at the end of the range on its side.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"10.13.6", 10}, {"13.6", 13}, {"  -42abc", -42}, {"+7", 7}, {"", 0}, {"abc", 0},
                 {"-", 0}, {"99999999999", std::numeric_limits<int>::max()},
                 {"-99999999999", std::numeric_limits<int>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::leadingIntegerValue(c.text), c.value) << c.text;
}
