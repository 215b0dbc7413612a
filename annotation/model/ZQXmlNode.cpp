/*
 * Keeps a tree of named elements with attributes and text, writes it as XML bytes and reads it
 * back. Writing walks the tree recursively through a stream writer into one growing byte array.
 * Reading runs in a fixed order: the input becomes UTF-8 in one buffer, its start tags are
 * counted, its characters are checked, pugixml parses the buffer in place, and the result is
 * checked again while it is copied into elements. The pugixml nodes point into that buffer, so it
 * must stay unmoved until the copy is finished. A refusal at any stage is thrown inside the reader
 * and reaches the caller as a null document with an error text.
 */
#include "annotation/model/ZQXmlNode.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QXmlStreamWriter>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <optional>

namespace quillray {

ZQXmlElement::ZQXmlElement(std::string name)
    : name_(std::move(name))
{
}

ZQXmlElement::~ZQXmlElement()
{
    // Frees the subtree without recursing, so a deep tree cannot exhaust the stack.
    std::vector<std::unique_ptr<ZQXmlElement>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<ZQXmlElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->children_)
            pending.push_back(std::move(child));
        // The moved-from entries are null pointers. Left in place, they would be queued by this
        // element's own destructor at the end of the loop body and dereferenced there.
        element->children_.clear();
    }
}

// Null means the attribute is absent; a present but empty value gives a pointer to an empty
// string. The pointer leads into the element's own list, so do not keep it across a setAttribute
// call.
const std::string* ZQXmlElement::attribute(std::string_view name) const
{
    for (const auto& [key, value] : attributes_)
        if (key == name)
            return &value;
    return nullptr;
}

// Replacing in place keeps an attribute's position in the written output and keeps names unique
// within the element. A new name goes to the end.
void ZQXmlElement::setAttribute(std::string_view name, std::string value)
{
    for (auto& [key, old] : attributes_) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    attributes_.emplace_back(std::string(name), std::move(value));
}

// The child must not be null, because the result dereferences it. The reference stays good as more
// children are added: the element lives on the heap and only its owning pointer moves.
// Reader::build relies on this.
ZQXmlElement& ZQXmlElement::appendChild(std::unique_ptr<ZQXmlElement> child)
{
    children_.push_back(std::move(child));
    return *children_.back();
}

// Looks at direct children, not deeper descendants, and returns the earliest match. The element
// keeps ownership of what is returned.
ZQXmlElement* ZQXmlElement::firstChild(std::string_view name) const
{
    for (const auto& child : children_)
        if (child->name() == name)
            return child.get();
    return nullptr;
}

// Erasing destroys the child with its whole subtree, so a pointer to it from firstChild dangles
// afterwards. Later children of the same name stay.
bool ZQXmlElement::removeFirstChild(std::string_view name)
{
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& child) { return child->name() == name; });
    if (it == children_.end())
        return false;
    children_.erase(it);
    return true;
}

// A null root is accepted; XMLData then writes no element.
ZQXmlDocument::ZQXmlDocument(std::unique_ptr<ZQXmlElement> root)
    : root_(std::move(root))
{
}

namespace {

// The explicit length carries embedded null characters through, which a conversion from a C string
// would cut at.
QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A carriage return written as itself would come back as a line feed (XML normalises line
// ends), so it goes out as a character reference.
void writeText(QXmlStreamWriter& writer, const std::string& text)
{
    std::size_t start = 0;
    // The bound includes the size itself because text may end in a carriage return. For "a\r" the
    // first pass writes "a" and the reference and sets start to 2; the second finds nothing,
    // writes nothing and leaves.
    while (start <= text.size()) {
        const std::size_t cr = text.find('\r', start);
        const std::size_t end = cr == std::string::npos ? text.size() : cr;
        if (end > start)
            writer.writeCharacters(qs(text.substr(start, end - start)));
        if (cr == std::string::npos)
            break;
        // The writer adds the ampersand and semicolon itself, so this comes out as "&#13;". Passed
        // through writeCharacters, the ampersand would be escaped instead.
        writer.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
}

// Recurses once per level, so stack use grows with the depth of the tree. A tree that came from
// parse is bounded by maximumDepth; one built by hand has no such bound here.
void writeElement(QXmlStreamWriter& writer, const ZQXmlElement& element)
{
    // An element with neither text nor children becomes a single self-closing tag. Its attributes
    // must follow at once, while the writer still holds the tag open, and it needs no end tag.
    if (element.children().empty() && element.text().empty()) {
        writer.writeEmptyElement(qs(element.name()));
        for (const auto& [key, value] : element.attributes())
            writer.writeAttribute(qs(key), qs(value));
        return;
    }
    writer.writeStartElement(qs(element.name()));
    for (const auto& [key, value] : element.attributes())
        writer.writeAttribute(qs(key), qs(value));
    // Indentation is switched off inside an inline element and back on after its end tag,
    // so the element itself and what follows it are laid out as usual.
    const bool formatting = writer.autoFormatting();
    if (element.writtenInline())
        writer.setAutoFormatting(false);
    // The text goes out as one piece ahead of the children, so text that stood between or after
    // child elements in the source is written before them.
    if (!element.text().empty())
        writeText(writer, element.text());
    for (const auto& child : element.children())
        writeElement(writer, *child);
    writer.writeEndElement();
    // Puts back the earlier setting instead of plain true, so an element inside an inline one does
    // not turn indentation on for the rest of its parent, and compact output stays compact.
    writer.setAutoFormatting(formatting);
}

// A sink that appends to a byte array, which then grows geometrically; a writer on a byte
// array (through QBuffer) reallocates it for nearly every piece written.
class AppendingDevice : public QIODevice {
public:
    // Keeps a reference, so the byte array must outlive the device.
    explicit AppendingDevice(QByteArray& bytes)
        : bytes_(bytes)
    {
        // QIODevice refuses writes until it is open.
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        bytes_.append(data, static_cast<qsizetype>(length));
        // Reporting the full length tells the writer that nothing was cut short; a smaller number
        // would count as an output error.
        return length;
    }

private:
    QByteArray& bytes_;
};

} // namespace

// The array is declared before the device and the writer, so it outlives both. Trailing comments
// follow the root, which is where build collects them, so they survive a round trip.
QByteArray ZQXmlDocument::XMLData(bool prettyPrinted) const
{
    QByteArray bytes;
    AppendingDevice device(bytes);
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(prettyPrinted);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument(QStringLiteral("1.0"));
    if (root_)
        writeElement(writer, *root_);
    for (const auto& comment : trailingComments_)
        writer.writeComment(qs(comment));
    writer.writeEndDocument();
    return bytes;
}

namespace {

// The reader: pugixml builds a tree of the bytes in place, with character and entity
// references left as they stand; the tree is then checked for what XML refuses and pugixml
// lets through (a second root, stray text at top level, a misplaced declaration, duplicate
// attributes, "--" in a comment, "]]>" in text), its references are resolved here (the
// predefined five and character references only) and it is copied into our elements.

class Reader {
public:
    // Keeps a view and copies nothing yet, so the caller's bytes must stay alive until read
    // returns.
    explicit Reader(QByteArrayView bytes) : input_(bytes) {}

    std::unique_ptr<ZQXmlDocument> read(std::string& error);

private:
    // Empty because the message travels in error_: fail stores it and throws, and read catches it.
    struct Failure {};

    [[noreturn]] void fail(std::string message)
    {
        error_ = std::move(message);
        throw Failure{};
    }
    [[noreturn]] void failAt(std::ptrdiff_t offset, const std::string& message);
    [[noreturn]] void failAt(const pugi::xml_node& node, const std::string& message)
    {
        failAt(node.offset_debug(), message);
    }

    void takeUtf8();
    void checkElementCount();
    void checkCharacters();
    // Meaningful only for pointers into buffer_. The names and values pugixml hands back qualify
    // because it parses in place.
    std::ptrdiff_t offsetOf(const char* text) const { return text - buffer_.data(); }
    void resolve(const char* text, std::string& out);
    std::unique_ptr<ZQXmlElement> element(const pugi::xml_node& node);
    std::unique_ptr<ZQXmlDocument> build(const pugi::xml_document& tree);

    QByteArrayView input_;
    std::string buffer_;   // UTF-8, parsed in place
    std::string error_;
};

// These four characters are all that XML counts as white space; the C library's isspace would
// accept more.
bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool allBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), isXmlBlank); }

// Leaves out most control characters, the surrogates D800 to DFFF, and FFFE and FFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// U+20AC needs three bytes: the top four bits give E2, the next six give 82 and the last six give
// AC. The caller has already passed the code through isXmlChar, so no surrogate or code above
// 10FFFF arrives.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length test comes first so that memcmp does not read past short input. The prefix has its
// own length and may hold null bytes, as the UTF-32 marks do.
bool startsWith(QByteArrayView bytes, std::string_view prefix)
{
    return bytes.size() >= static_cast<qsizetype>(prefix.size())
        && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// Folds ASCII letters only, so the answer does not depend on the locale.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

// The encoding the XML declaration names, or an empty text.
std::string declaredEncoding(QByteArrayView bytes)
{
    if (!startsWith(bytes, "<?xml"))
        return {};
    // Searches at most the first 200 bytes. If the closing "?>" is not among them, the whole
    // stretch is searched.
    const std::string_view head(bytes.data(), static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), 200)));
    const std::size_t end = head.find("?>");
    const std::size_t key = head.substr(0, end).find("encoding");
    if (key == std::string_view::npos)
        return {};
    std::size_t i = head.find_first_of("\"'", key);
    if (i == std::string_view::npos || i >= end)
        return {};
    // The closing quote must be the same character as the opening one, since XML allows either
    // kind. In encoding='latin1' the search starts at the apostrophe and returns latin1.
    const std::size_t close = head.find(head[i], i + 1);
    if (close == std::string_view::npos || close >= end)
        return {};
    return std::string(head.substr(i + 1, close - i - 1));
}

void Reader::failAt(std::ptrdiff_t offset, const std::string& message)
{
    // A negative offset, which pugixml gives when it knows no position, or one past the end is
    // reported as the end of the text.
    if (offset < 0 || offset > static_cast<std::ptrdiff_t>(buffer_.size()))
        offset = static_cast<std::ptrdiff_t>(buffer_.size());
    const auto begin = buffer_.begin();
    const auto at = begin + offset;
    const long line = 1 + std::count(begin, at, '\n');
    const auto lineStart = std::find(std::make_reverse_iterator(at), buffer_.rend(), '\n').base();
    const long column = 1 + static_cast<long>(at - lineStart);
    fail("XML error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message);
}

// The bytes as UTF-8: a UTF-8 byte order mark is dropped; UTF-16 and UTF-32 (by their byte
// order marks) and an encoding the declaration names are decoded.
void Reader::takeUtf8()
{
    QByteArrayView bytes = input_;
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    std::optional<QStringConverter::Encoding> encoding;
    std::string named;
    // UTF-32 must be tried before UTF-16: the little-endian UTF-32 mark begins with FF FE, which
    // is the whole UTF-16 mark. The explicit length of 4 keeps the null bytes in the comparison.
    if (startsWith(bytes, std::string_view("\x00\x00\xFE\xFF", 4)))
        encoding = QStringConverter::Utf32BE;
    else if (startsWith(bytes, std::string_view("\xFF\xFE\x00\x00", 4)))
        encoding = QStringConverter::Utf32LE;
    else if (startsWith(bytes, "\xFE\xFF"))
        encoding = QStringConverter::Utf16BE;
    else if (startsWith(bytes, "\xFF\xFE"))
        encoding = QStringConverter::Utf16LE;
    else {
        // The declaration is consulted only when none of the four marks matched, so a mark
        // outranks a contradicting name.
        named = declaredEncoding(bytes);
        if (!named.empty() && !equalsIgnoringCase(named, "UTF-8") && !equalsIgnoringCase(named, "UTF8")) {
            encoding = QStringConverter::encodingForName(named.c_str());
            if (!encoding) {
                buffer_.assign(bytes.data(), static_cast<std::size_t>(bytes.size()));
                failAt(0, "Encoding " + named + " is unsupported");
            }
        }
    }
    // The bytes are taken as UTF-8 without proof at this point; checkCharacters verifies them
    // later.
    if (!encoding) {
        buffer_.assign(bytes.data(), static_cast<std::size_t>(bytes.size()));
        return;
    }
    QStringDecoder decoder(*encoding, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(bytes);
    buffer_ = text.toStdString();
    // Malformed input is refused here, since otherwise it would live on as replacement characters
    // that checkCharacters accepts.
    if (decoder.hasError())
        failAt(0, "Encountered incorrectly encoded content.");
}

// Counts the start tags before anything else looks at the text, so that a document of more
// elements than the bound costs no more than this scan: outside comments, CDATA sections and
// processing instructions, every '<' followed by a name starts an element ('<' may stand nowhere
// else in well-formed XML, and a document that is not is refused later all the same).
void Reader::checkElementCount()
{
    const std::string_view text(buffer_);
    std::size_t elements = 0;
    const auto skipPast = [&](std::size_t from, std::string_view end) {
        const std::size_t at = text.find(end, from);
        // A missing terminator ends the scan at the end of the text; the unterminated construct is
        // left for the parser to refuse.
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const void* found = std::memchr(text.data() + at, '<', text.size() - at);
        if (!found)
            break;
        // Steps past the '<' so that each pass makes progress. In "<a/></b><!--<c>-->" only the
        // first '<' counts: the second starts an end tag and the third skips to the end of the
        // comment.
        at = std::size_t(static_cast<const char*>(found) - text.data()) + 1;
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("!--"))
            at = skipPast(at + 3, "-->");
        else if (rest.starts_with("![CDATA["))
            at = skipPast(at + 8, "]]>");
        else if (rest.starts_with("?"))
            at = skipPast(at + 1, "?>");
        else if (!rest.empty() && rest[0] != '/' && rest[0] != '!' && ++elements > ZQXmlDocument::maximumElements)
            fail("The document has more than " + std::to_string(ZQXmlDocument::maximumElements) + " elements");
    }
}

// Every character is well-formed UTF-8 and one XML allows.
void Reader::checkCharacters()
{
    // Read as unsigned, since bytes from 0x80 up could be negative as plain char and fail the
    // range tests below.
    const auto* const begin = reinterpret_cast<const unsigned char*>(buffer_.data());
    const auto* const end = begin + buffer_.size();
    const auto* p = begin;
    // The position stays on the first byte of a sequence until it has passed every test, so an
    // error points at its start.
    const auto failHere = [&](const char* message) {
        failAt(p - begin, message);
    };
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80) {
            ++p;
            continue;
        }
        if (c < 0x80) {
            if (c != '\t' && c != '\n' && c != '\r')
                failHere("Invalid XML character.");
            ++p;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // The lead byte gives the length and the first bits of the code; each following byte adds
        // six more. C3 A9 starts as 3 and becomes 3 x 64 + 0x29 = 0xE9.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            failHere("Encountered incorrectly encoded content.");
        }
        // Must precede the loop, which would otherwise read beyond a sequence cut off at the end
        // of the buffer.
        if (end - p < length)
            failHere("Encountered incorrectly encoded content.");
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                failHere("Encountered incorrectly encoded content.");
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Refuses codes spelled with more bytes than they need: C0 AF would decode to 0x2F, which
        // belongs in one byte.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest)
            failHere("Encountered incorrectly encoded content.");
        if (!isXmlChar(code))
            failHere("Invalid XML character.");
        p += length;
    }
}

// Appends text with its references resolved.
void Reader::resolve(const char* text, std::string& out)
{
    // Makes a single pass and does not look at its own output again, so "&amp;lt;" yields the text
    // "&lt;" and not '<'.
    const char* amp = std::strchr(text, '&');
    if (!amp) {
        out.append(text);
        return;
    }
    while (amp) {
        out.append(text, static_cast<std::size_t>(amp - text));
        // Finds the next semicolon however far away it is. A bare ampersand, as in "a & b; c",
        // therefore gives the name " b", which is refused below because it contains a space.
        const char* semicolon = std::strchr(amp, ';');
        if (!semicolon)
            failAt(offsetOf(amp), "Expected ';', but got end of text.");
        const std::string_view name(amp + 1, static_cast<std::size_t>(semicolon - amp - 1));
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "apos")
            out += '\'';
        else if (name == "quot")
            out += '"';
        else if (name.size() > 1 && name[0] == '#') {
            // Only a lower-case x marks hexadecimal. With "X" the letter is taken as a decimal
            // digit and the reference is refused.
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            char32_t code = 0;
            // Eight digits fit in 32 bits in either base, so the sum below cannot overflow.
            // Leading zeros count towards the eight. "&#x41;" gives 4 x 16 + 1 = 65, the letter A.
            bool good = !digits.empty() && digits.size() <= 8;
            for (char d : digits) {
                int value = -1;
                if (d >= '0' && d <= '9')
                    value = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    value = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    value = d - 'A' + 10;
                if (value < 0) {
                    good = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
            }
            if (!good || !isXmlChar(code))
                failAt(offsetOf(amp), "Invalid character reference.");
            appendUtf8(out, code);
        } else if (name.empty() || name.find_first_of(" \t\n\r&<>\"'") != std::string_view::npos) {
            failAt(offsetOf(amp), "Invalid entity reference.");
        } else {
            // Document type declarations are refused, so no entity beyond the predefined five can
            // have been declared.
            failAt(offsetOf(amp), "Entity '" + std::string(name) + "' not declared.");
        }
        text = semicolon + 1;
        amp = std::strchr(text, '&');
    }
    out.append(text);
}

// Makes the element with its name and attributes; build adds text and children.
std::unique_ptr<ZQXmlElement> Reader::element(const pugi::xml_node& node)
{
    auto element = std::make_unique<ZQXmlElement>(node.name());
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char* value = attribute.value();
        // Tested on the raw value, where "&lt;" is still unresolved and so remains allowed.
        if (std::strchr(value, '<'))
            failAt(offsetOf(value), "Invalid attribute value.");
        // Duplicates must be found here, because setAttribute would quietly replace the earlier
        // value.
        for (pugi::xml_attribute before = node.first_attribute(); before != attribute; before = before.next_attribute())
            if (std::strcmp(before.name(), attribute.name()) == 0)
                failAt(offsetOf(attribute.name()), std::string("Attribute '") + attribute.name() + "' redefined.");
        std::string resolved;
        resolve(value, resolved);
        element->setAttribute(attribute.name(), std::move(resolved));
    }
    return element;
}

// Works in two stages: the top level is checked first and the root picked out, then the root's
// subtree is copied. The document that results shares no memory with the pugixml tree.
std::unique_ptr<ZQXmlDocument> Reader::build(const pugi::xml_document& tree)
{
    auto document = std::make_unique<ZQXmlDocument>();
    pugi::xml_node root;
    bool first = true;
    for (pugi::xml_node node = tree.first_child(); node; node = node.next_sibling(), first = false) {
        switch (node.type()) {
        case pugi::node_doctype:
            fail("A graphic archive may not carry a document type declaration");
        case pugi::node_declaration:
            // The offset is that of the name, so 2 means the "<?" opens the buffer.
            if (!first || node.offset_debug() != 2)
                failAt(node, "XML declaration not at start of document.");
            break;
        case pugi::node_pi:
            if (equalsIgnoringCase(node.name(), "xml"))
                failAt(node, "XML declaration not at start of document.");
            break;
        case pugi::node_element:
            if (root)
                failAt(node, "Extra content at end of document.");
            root = node;
            break;
        case pugi::node_pcdata:
            if (!allBlank(node.value()))
                failAt(node, root ? "Extra content at end of document." : "Start tag expected.");
            break;
        case pugi::node_comment:
            if (std::strstr(node.value(), "--"))
                failAt(node, "Invalid comment.");
            // Comments after the root are kept for XMLData to write back; those before or inside
            // it are dropped.
            if (root)
                document->addTrailingComment(node.value());
            break;
        default:
            failAt(node, root ? "Extra content at end of document." : "Start tag expected.");
        }
    }
    if (!root)
        failAt(static_cast<std::ptrdiff_t>(buffer_.size()), "Premature end of document.");


    // Depth first without recursion; adjacent character data is judged as one piece.
    struct Open {
        // One level of the walk: the next child to visit, the element being filled, which its
        // parent or the document owns, and the character data gathered since the last flush.
        pugi::xml_node next;
        ZQXmlElement* element;
        std::string text;
    };
    // Drops text that is blank throughout, such as indentation between tags, and keeps mixed text
    // with its blanks. References are already resolved by now, so a lone "&#32;" is dropped too.
    const auto flush = [](Open& open) {
        if (!open.text.empty() && !allBlank(open.text))
            open.element->appendText(open.text);
        open.text.clear();
    };
    std::vector<Open> open;
    document->setRootElement(element(root));
    open.push_back({root.first_child(), document->rootElement(), {}});
    while (!open.empty()) {
        Open& top = open.back();
        const pugi::xml_node node = top.next;
        if (!node) {
            flush(top);
            open.pop_back();
            continue;
        }
        // Advances before the node is handled, because a push onto the stack may move its entries
        // and leave top dangling.
        top.next = node.next_sibling();
        switch (node.type()) {
        case pugi::node_pcdata:
            if (std::strstr(node.value(), "]]>"))
                failAt(node, "Sequence ']]>' not allowed in content.");
            resolve(node.value(), top.text);
            break;
        case pugi::node_cdata:
            // CDATA is literal, so it bypasses resolve and "&amp;" inside it stays five
            // characters.
            top.text.append(node.value());
            break;
        case pugi::node_element: {
            flush(top);
            // The stack size is the depth of the parent, with the root at 1. Were the bound 3, a
            // child found while three elements are open would be refused, so exactly the bound is
            // allowed.
            if (static_cast<int>(open.size()) >= ZQXmlDocument::maximumDepth)
                fail("Elements are nested deeper than " + std::to_string(ZQXmlDocument::maximumDepth) + " levels");
            ZQXmlElement& child = top.element->appendChild(element(node));
            open.push_back({node.first_child(), &child, {}});   // top is not used after this
            break;
        }
        case pugi::node_comment:
            if (std::strstr(node.value(), "--"))
                failAt(node, "Invalid comment.");
            // A comment splits the text around it, and each side is judged alone: in "a<!--x--> "
            // the "a" is kept and the trailing space dropped. Processing instructions do the same.
            flush(top);
            break;
        case pugi::node_pi:
            if (equalsIgnoringCase(node.name(), "xml"))
                failAt(node, "XML declaration not at start of document.");
            flush(top);
            break;
        case pugi::node_doctype:
            fail("A graphic archive may not carry a document type declaration");
        default:
            failAt(node, "Unexpected token.");
        }
    }
    return document;
}

// Writes the caller's error only on failure. Other exceptions, such as running out of memory, pass
// through.
std::unique_ptr<ZQXmlDocument> Reader::read(std::string& error)
{
    try {
        takeUtf8();
        checkElementCount();
        checkCharacters();
        // Parsed as a fragment, so that text and elements beside the root are kept and can be
        // refused; the terminator keeps the buffer's last character from being taken for one.
        buffer_.push_back('\0');
        pugi::xml_document tree;
        // Escape parsing is left off, so white space in attributes and line ends are normalised
        // before resolve runs. A literal line feed in an attribute becomes a space, while "&#10;"
        // survives as a line feed, as does the "&#13;" that writeText produces.
        constexpr unsigned options = pugi::parse_cdata | pugi::parse_wconv_attribute | pugi::parse_eol
            | pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration
            | pugi::parse_doctype | pugi::parse_fragment;
        const pugi::xml_parse_result parsed
            = tree.load_buffer_inplace(buffer_.data(), buffer_.size(), options, pugi::encoding_utf8);
        if (!parsed) {
            // A document type declaration ahead of the fault is the refusal to report.
            for (pugi::xml_node node = tree.first_child(); node; node = node.next_sibling())
                if (node.type() == pugi::node_doctype)
                    fail("A graphic archive may not carry a document type declaration");
            if (parsed.status == pugi::status_no_document_element)
                failAt(parsed.offset, "Premature end of document.");
            failAt(parsed.offset, parsed.description());
        }
        return build(tree);
    } catch (const Failure&) {
        error = std::move(error_);
        return nullptr;
    }
}

} // namespace

// The document is null exactly when reading failed, and the error text then says why. The input
// bytes are no longer needed after the return.
ZQXmlDocument::ParseResult ZQXmlDocument::parse(QByteArrayView bytes)
{
    ParseResult result;
    Reader reader(bytes);
    result.document = reader.read(result.error);
    return result;
}

} // namespace quillray
