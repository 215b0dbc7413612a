// The XML property-list reader and writer, on QXmlStreamReader / QXmlStreamWriter.
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Utf8.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace platform {

namespace {

// This function shares its name with the namespace in utf8::decodeAt further down. A name before
// :: is looked up among namespaces and types, so the call and the qualified use do not clash.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A recursive-descent reader over a pull parser: the methods share one cursor, xml_, and one
// failure text, error_. Each method takes over at the token its caller stopped on and leaves the
// cursor on the end element of what it read, which is how the loops of the containers stay in step
// with the nesting.
class Reader {
public:
    // fromRawData() wraps the bytes without copying them, so the caller's buffer has to stay alive
    // and unchanged until run() has returned.
    explicit Reader(std::string_view bytes)
        : xml_(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))
    {
    }

    // Handles what lies around the root element. readPlistBody() consumes everything up to the
    // closing plist tag, so on well-formed input this loop sees just the prolog and whatever
    // follows the root.
    PropertyListReadResult run()
    {
        PropertyListReadResult result;
        PropertyList value;
        bool sawRoot = false;
        // Both conditions are needed: atEnd() covers the end of input and the parser's own errors,
        // error_ covers refusals by this class that the parser knows nothing about.
        while (!xml_.atEnd() && error_.empty()) {
            const auto token = xml_.readNext();
            switch (token) {
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::EndDocument:
                break;
            case QXmlStreamReader::DTD:
                checkDoctype();
                break;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace())
                    fail("text outside the plist element");
                break;
            case QXmlStreamReader::StartElement:
                if (sawRoot) {
                    fail("more than one root element");
                    break;
                }
                sawRoot = true;
                if (xml_.name() != QLatin1String("plist")) {
                    fail("the root element is <" + utf8(xml_.name().toString()) + ">, not <plist>");
                    break;
                }
                readPlistBody(value);
                break;
            case QXmlStreamReader::EntityReference:
                fail("undeclared entity &" + utf8(xml_.name().toString()) + ";");
                break;
            case QXmlStreamReader::Invalid:
            default:
                // A parser error leaves error_ empty here on purpose; it is picked up once after
                // the loop, with the parser's own message.
                if (!xml_.hasError())
                    fail("unexpected content");
                break;
            }
        }
        // The parser's error is tested before the missing root, so text that breaks off before any
        // element is reported as the parser describes it and not as "no plist element".
        if (error_.empty() && xml_.hasError())
            fail(utf8(xml_.errorString()));
        if (error_.empty() && !sawRoot)
            fail("no plist element");
        // The tree is handed over only when nothing failed. With two values inside plist, the
        // first is already stored in value when the second is refused, and it is dropped here so
        // that the caller gets the null value.
        if (!error_.empty()) {
            result.status = PropertyListReadResult::Status::Malformed;
            result.error = error_;
            return result;
        }
        result.value = std::move(value);
        return result;
    }

private:
    // Returns false so that callers can write "return fail(...)". The first message is kept and
    // later ones are ignored, because an inner failure makes the outer methods fail too, with less
    // exact texts and a later position.
    bool fail(const std::string& message)
    {
        if (error_.empty()) {
            error_ = "line " + std::to_string(xml_.lineNumber()) + ", column "
                + std::to_string(xml_.columnNumber()) + ": " + message;
        }
        return false;
    }

    // Runs while the cursor stands on the DOCTYPE, which comes before the root element; a failure
    // here ends the loop in run() before any value is read.
    void checkDoctype()
    {
        if (xml_.dtdName() != QLatin1String("plist")) {
            fail("a DOCTYPE other than plist");
            return;
        }
        // Only the standard external declaration is accepted: an internal subset could
        // declare entities (and expand them without bound).
        if (xml_.text().contains(QLatin1Char('[')) || !xml_.entityDeclarations().isEmpty()
            || !xml_.notationDeclarations().isEmpty())
            fail("internal DTD subsets are not accepted");
    }

    // Skips white space and comments; answers the next token that matters.
    QXmlStreamReader::TokenType nextSignificant()
    {
        // Every path that answers Invalid has called fail() first. Callers therefore just have to
        // stop, and the general message they may pass to fail() themselves has no effect.
        for (;;) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction)
                continue;
            if (token == QXmlStreamReader::Characters) {
                if (xml_.isWhitespace())
                    continue;
                fail("unexpected text \"" + utf8(xml_.text().toString().left(40)) + "\"");
                return QXmlStreamReader::Invalid;
            }
            if (token == QXmlStreamReader::EntityReference) {
                fail("undeclared entity &" + utf8(xml_.name().toString()) + ";");
                return QXmlStreamReader::Invalid;
            }
            if (token == QXmlStreamReader::Invalid) {
                fail(utf8(xml_.errorString()));
                return QXmlStreamReader::Invalid;
            }
            return token;
        }
    }

    // Reports failure through error_ alone, which run() checks next. Exactly one value is accepted
    // between the plist tags.
    void readPlistBody(PropertyList& out)
    {
        auto token = nextSignificant();
        // An empty element such as <plist/> is delivered as a start token followed by an end
        // token, so it arrives here as EndElement.
        if (token == QXmlStreamReader::EndElement) {
            fail("the plist element holds no value");
            return;
        }
        if (token != QXmlStreamReader::StartElement) {
            fail("the plist element holds no value");
            return;
        }
        // Depth 0 stands for the plist element itself; readValue() adds one for a container, so a
        // root dictionary is at depth 1.
        if (!readValue(out, 0))
            return;
        token = nextSignificant();
        // A start element at this point is a second value.
        if (token != QXmlStreamReader::EndElement && error_.empty())
            fail("the plist element holds more than one value");
    }

    // The text of a simple element; the reader ends on its end element. Character references
    // and the predefined entities are resolved by the reader; any other entity is refused, so
    // that no text is silently dropped.
    bool elementText(std::string& out)
    {
        QString text;
        for (;;) {
            const auto token = xml_.readNext();
            switch (token) {
            case QXmlStreamReader::Characters:
                // The text can arrive in several pieces, for instance around a comment:
                // ab<!--x-->cd is collected as "abcd".
                text += xml_.text();
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            // Child elements are refused below, so the first end element met is the one of the
            // element being read. An element without content gives the empty string.
            case QXmlStreamReader::EndElement:
                out = utf8(text);
                return true;
            case QXmlStreamReader::StartElement:
                return fail("<" + utf8(xml_.name().toString()) + "> inside a simple value");
            case QXmlStreamReader::EntityReference:
                return fail("undeclared entity &" + utf8(xml_.name().toString()) + ";");
            default:
                return fail(xml_.hasError() ? utf8(xml_.errorString()) : std::string("unexpected content"));
            }
        }
    }

    // The current token is the value's start element; on success the reader stands on its end.
    bool readValue(PropertyList& out, int depth)
    {
        const QStringView name = xml_.name();
        // Only containers add to the depth, so a string inside a dictionary at the deepest allowed
        // level is still accepted.
        if (name == QLatin1String("dict"))
            return readDictionary(out, depth + 1);
        if (name == QLatin1String("array"))
            return readArray(out, depth + 1);
        std::string text;
        if (name == QLatin1String("string")) {
            if (!elementText(text))
                return false;
            out = PropertyList(std::move(text));
            return true;
        }
        if (name == QLatin1String("integer")) {
            if (!elementText(text))
                return false;
            const auto value = numbers::parseInt64(text);
            if (!value)
                return fail("\"" + text.substr(0, 40) + "\" is not an integer");
            out = PropertyList(*value);
            return true;
        }
        if (name == QLatin1String("real")) {
            if (!elementText(text))
                return false;
            const auto value = numbers::parseDouble(text, true);
            if (!value)
                return fail("\"" + text.substr(0, 40) + "\" is not a real number");
            out = PropertyList(*value);
            return true;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            // Decided before elementText() moves the cursor, because name is a view into the
            // parser's storage and need not hold this element's name afterwards.
            const bool value = name == QLatin1String("true");
            // Needed even for <true/>: it consumes the matching end token. Left unread, that token
            // would look to readDictionary() or readArray() like the end of the container and cut
            // it short.
            if (!elementText(text))
                return false;
            // Blanks are tolerated, so a boolean spread over two lines is read, while
            // <true>1</true> is refused.
            if (text.find_first_not_of(" \t\r\n") != std::string::npos)
                return fail("a boolean element holds text");
            out = PropertyList(value);
            return true;
        }
        if (name == QLatin1String("date")) {
            if (!elementText(text))
                return false;
            const auto value = parsePropertyListDate(text);
            if (!value)
                return fail("\"" + text.substr(0, 40) + "\" is not a date (YYYY-MM-DDTHH:MM:SSZ)");
            out = PropertyList(*value);
            return true;
        }
        if (name == QLatin1String("data")) {
            if (!elementText(text))
                return false;
            auto value = decodeBase64(text);
            if (!value)
                return fail("the data element is not valid Base64");
            out = PropertyList(std::move(*value));
            return true;
        }
        // A key element outside its place in a dictionary, such as directly inside an array, also
        // ends up here.
        return fail("unknown element <" + utf8(name.toString()) + ">");
    }

    // Bounds the recursion between readValue() and the two container readers, and with it the use
    // of the stack. 256 arrays inside one another are accepted, the 257th is refused.
    bool checkDepth(int depth)
    {
        if (depth > kPropertyListMaxDepth)
            return fail("nested deeper than " + std::to_string(kPropertyListMaxDepth) + " levels");
        return true;
    }

    // Reads strict pairs of a key element and a value. The entries are gathered in a local
    // dictionary, so out is unchanged when any of them fails.
    bool readDictionary(PropertyList& out, int depth)
    {
        if (!checkDepth(depth))
            return false;
        PropertyList::Dictionary dict;
        for (;;) {
            auto token = nextSignificant();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                return fail("unexpected end inside <dict>");
            if (xml_.name() != QLatin1String("key"))
                return fail("<" + utf8(xml_.name().toString()) + "> where a <key> was expected");
            std::string key;
            if (!elementText(key))
                return false;
            token = nextSignificant();
            // An end element here is the one of the dictionary itself, closing it straight after a
            // key.
            if (token != QXmlStreamReader::StartElement)
                return fail("the key \"" + key.substr(0, 40) + "\" has no value");
            PropertyList value;
            // depth is passed on unchanged; readValue() adds one if the value is itself a
            // container.
            if (!readValue(value, depth))
                return false;
            dict.insert_or_assign(std::move(key), std::move(value)); // a repeated key: the last wins
        }
        out = PropertyList(std::move(dict));
        return true;
    }

    // Works like readDictionary() without the keys: elements are kept in document order, and out
    // is assigned once the closing tag has been reached.
    bool readArray(PropertyList& out, int depth)
    {
        if (!checkDepth(depth))
            return false;
        PropertyList::Array array;
        for (;;) {
            const auto token = nextSignificant();
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                return fail("unexpected end inside <array>");
            PropertyList value;
            if (!readValue(value, depth))
                return false;
            array.push_back(std::move(value));
        }
        out = PropertyList(std::move(array));
        return true;
    }

    QXmlStreamReader xml_;
    // Empty as long as nothing has failed, so it serves both as the message and as the signal to
    // stop.
    std::string error_;
};

// Whether XML 1.0 can carry the text exactly: valid UTF-8 of allowed characters.
bool checkXmlText(std::string_view text, std::string& error, std::string_view what)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto decoded = utf8::decodeAt(text, i);
        if (!decoded) {
            error = std::string(what) + " is not valid UTF-8";
            return false;
        }
        const std::uint32_t cp = decoded->value;
        const std::size_t length = decoded->length;
        // Apart from the control characters this shuts out the surrogates 0xD800 to 0xDFFF and the
        // two codes 0xFFFE and 0xFFFF. There is no upper bound here, so rejecting values beyond
        // Unicode is left to utf8::decodeAt().
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF)
            || (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
        if (!allowed) {
            error = std::string(what) + " holds a character XML cannot carry (code "
                + std::to_string(cp) + ")";
            return false;
        }
        i += length;
    }
    return true;
}

// Walks the tree recursively and streams it into the caller's buffer, which has to outlive the
// writer. When run() answers false the buffer may hold half a document and must not be used.
class Writer {
public:
    explicit Writer(QByteArray& buffer) : xml_(&buffer)
    {
        xml_.setAutoFormatting(true);
        xml_.setAutoFormattingIndent(-1); // one tab per level
    }

    bool run(const PropertyList& root)
    {
        xml_.writeStartDocument();
        xml_.writeStartElement(QStringLiteral("plist"));
        xml_.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        // writeValue() writes nothing for a null value, which would leave the plist element empty,
        // and readPlistBody() refuses that. Hence the empty dictionary.
        if (root.isNull())
            xml_.writeEmptyElement(QStringLiteral("dict"));
        else if (!writeValue(root))
            return false;
        xml_.writeEndElement();
        xml_.writeEndDocument();
        // Errors of the stream writer are not checked after each call but once here. In that case
        // error stays empty, unlike when a text is refused.
        return !xml_.hasError();
    }

    std::string error;

private:
    // fromUtf8() replaces invalid bytes without reporting it, so strings and keys have to pass
    // checkXmlText() before they get here.
    static QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

    // Writes one element holding text. The check comes before the start tag, and what names the
    // kind of text for the error message.
    bool writeText(const QString& element, const std::string& value, std::string_view what)
    {
        if (!checkXmlText(value, error, what))
            return false;
        if (value.find('\r') == std::string::npos) {
            xml_.writeTextElement(element, text(value));
            return true;
        }
        // A raw carriage return would read back as a line feed: write it as a reference.
        xml_.writeStartElement(element);
        std::size_t start = 0;
        // For "a\r\nb" the first pass finds the return at 1, writes "a" and the reference, and
        // sets start to 2; no further return is found, so the line feed and "b" are written after
        // the loop.
        for (std::size_t cr = value.find('\r'); cr != std::string::npos; cr = value.find('\r', start)) {
            // False when the text begins with a return or two returns follow each other; there is
            // nothing to write between them.
            if (cr > start)
                xml_.writeCharacters(text(value.substr(start, cr - start)));
            xml_.writeEntityReference(QStringLiteral("#13"));
            start = cr + 1;
        }
        if (start < value.size())
            xml_.writeCharacters(text(value.substr(start)));
        xml_.writeEndElement();
        return true;
    }

    // Answers false only when a string or key somewhere below is refused; the failure is passed
    // straight up without closing the elements that are open.
    bool writeValue(const PropertyList& value)
    {
        switch (value.type()) {
        case PropertyList::Type::Null:
            return true;
        case PropertyList::Type::Dictionary: {
            // A dictionary whose entries are all null counts as empty, because none of them would
            // be written.
            bool any = false;
            for (const auto& [key, item] : value.dictionary())
                any = any || !item.isNull();
            if (!any) {
                xml_.writeEmptyElement(QStringLiteral("dict"));
                return true;
            }
            xml_.writeStartElement(QStringLiteral("dict"));
            for (const auto& [key, item] : value.dictionary()) {
                // The test has to come before the key is written: a key without its value would
                // make the reader take the next key element for the value and refuse the document.
                if (item.isNull())
                    continue;
                if (!writeText(QStringLiteral("key"), key, "a key"))
                    return false;
                if (!writeValue(item))
                    return false;
            }
            xml_.writeEndElement();
            return true;
        }
        case PropertyList::Type::Array: {
            bool any = false;
            for (const auto& item : value.array())
                any = any || !item.isNull();
            if (!any) {
                xml_.writeEmptyElement(QStringLiteral("array"));
                return true;
            }
            xml_.writeStartElement(QStringLiteral("array"));
            // No test for null is needed here, as writeValue() adds nothing for it. The elements
            // after a null move up: [1, null, 2] reads back as [1, 2].
            for (const auto& item : value.array())
                if (!writeValue(item))
                    return false;
            xml_.writeEndElement();
            return true;
        }
        case PropertyList::Type::String:
            return writeText(QStringLiteral("string"), value.string(), "a string");
        case PropertyList::Type::Integer:
            xml_.writeTextElement(QStringLiteral("integer"), text(std::to_string(value.integer())));
            return true;
        case PropertyList::Type::Real: {
            const double r = value.real();
            std::string t;
            // The non-finite values get fixed words here, so numbers::shortest() is called with
            // finite numbers only.
            if (std::isnan(r))
                t = "nan";
            else if (std::isinf(r))
                t = r > 0 ? "+infinity" : "-infinity";
            else
                t = numbers::shortest(r);
            xml_.writeTextElement(QStringLiteral("real"), text(t));
            return true;
        }
        case PropertyList::Type::Boolean:
            // The element name carries the value, and the element has no text, as readValue()
            // demands.
            xml_.writeEmptyElement(value.boolean() ? QStringLiteral("true") : QStringLiteral("false"));
            return true;
        case PropertyList::Type::Date:
            // The optional can be dereferenced without a test because type() has just said that
            // the value is a date.
            xml_.writeTextElement(QStringLiteral("date"), text(formatPropertyListDate(*value.date())));
            return true;
        case PropertyList::Type::Data:
            xml_.writeTextElement(QStringLiteral("data"), text(encodeBase64(value.data())));
            return true;
        }
        return true;
    }

    QXmlStreamWriter xml_;
};

} // namespace

PropertyListReadResult parsePropertyList(std::string_view bytes)
{
    // The limit itself is allowed: 67108864 bytes are parsed, one more is refused before the
    // parser sees any of them.
    if (bytes.size() > kPropertyListMaxBytes) {
        PropertyListReadResult result;
        result.status = PropertyListReadResult::Status::TooLarge;
        result.error = "larger than " + std::to_string(kPropertyListMaxBytes) + " bytes";
        return result;
    }
    // The temporary reader lives until the end of this statement, and the returned tree owns its
    // strings, so nothing in the result refers to bytes.
    return Reader(bytes).run();
}

PropertyListReadResult readPropertyList(const std::string& path)
{
    PropertyListReadResult result;
    // Only a regular file is read: a FIFO or a device in its place would never end.
    RegularFileRead file = readRegularFile(path, kPropertyListMaxBytes);
    using Status = PropertyListReadResult::Status;
    // Translates the file status into the reader's own. Ok needs no assignment since it is the
    // default, and something that is not a regular file is reported as Unreadable.
    switch (file.status) {
    case RegularFileRead::Status::Ok: break;
    case RegularFileRead::Status::NotFound: result.status = Status::NotFound; break;
    case RegularFileRead::Status::TooLarge: result.status = Status::TooLarge; break;
    case RegularFileRead::Status::NotRegular:
    case RegularFileRead::Status::Unreadable: result.status = Status::Unreadable; break;
    }
    if (!file.ok()) {
        result.error = std::move(file.error);
        return result;
    }
    result = parsePropertyList(file.bytes);
    if (!result.ok())
        result.error = path + ": " + result.error;
    return result;
}

// text is filled only after the whole tree has been written, so a failure leaves it empty and no
// partial document gets out.
PropertyListWriteResult serializePropertyList(const PropertyList& value)
{
    PropertyListWriteResult result;
    QByteArray buffer;
    Writer writer(buffer);
    if (!writer.run(value)) {
        result.ok = false;
        // An empty writer.error means that the stream writer failed and not that a text was
        // refused, so a general message stands in.
        result.error = writer.error.empty() ? std::string("the XML writer failed") : writer.error;
        return result;
    }
    result.text.assign(buffer.constData(), static_cast<std::size_t>(buffer.size()));
    return result;
}

PropertyListWriteResult writePropertyList(const PropertyList& value, const std::string& path)
{
    // The whole document is built in memory before the file is touched; a tree that cannot be
    // written therefore leaves an existing file alone.
    PropertyListWriteResult result = serializePropertyList(value);
    if (!result.ok)
        return result;
    const FileWriteResult written = writeFileAtomically(path, result.text);
    if (!written.ok()) {
        result.ok = false;
        result.error = written.error;
        return result;
    }
    // After a successful write the text is in the file, so the result does not carry a second copy
    // of it.
    result.text.clear();
    return result;
}

} // namespace platform
