/*
 * Rebuilds model objects from the bytes of an XML graphic archive. unarchiveObjectWithData parses
 * the bytes and makes a reader, whose readElement either rebuilds a plain value from its text or
 * makes an object by class id and lets it read itself. That object's initWithCoder calls the keyed
 * decode methods, which look up an attribute or child of CurrentElement_ and may enter readElement
 * again, so the read recurses down the tree. CurrentElement_ is shared by all levels, so whoever
 * moves it must put it back before the next key is asked for. Format errors leave through
 * ZQDocUnarchiverReport and are turned into a Result at the top.
 */
#include "annotation/model/ZQDocUnarchiver.h"

#include "annotation/model/Base64Encoding.h"
#include "annotation/model/ZQArchivable.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQDocArchiverExtension.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/desktop/PdfPageRenderer.h"
#include "platform/desktop/PictureDecoder.h"
#include "platform/foundation/Rtf.h"

#include <QImage>
#include <QTextDocument>

#include <charconv>
#include <utility>
#include <climits>
#include <cmath>

namespace quillray {

// What one element reads back as.
struct ZQDocUnarchiver::Value {
    // None stands for a missing key, a value whose text could not be read, or an object that was
    // left out. Array reading drops such members, and the typed decode methods answer their empty
    // result for it.
    enum class Kind { None, String, Data, Image, Color, RichText, Number, Path, Array, Object };
    Kind kind = Kind::None;
    std::string text; // String
    std::shared_ptr<QTextDocument> richText;
    // Archive numbers are held in float precision, which limits what any later conversion can give
    // back.
    float number = 0; // Number
    QByteArray data;
    QImage image;
    platform::Color color;
    platform::BezierPath path;
    std::vector<Value> array;
    std::shared_ptr<ZQArchivable> object;

    // Lets a result carry its kind before it has content, so that an empty array (Array) stays
    // distinct from no value (None).
    static Value ofKind(Kind kind)
    {
        Value value;
        value.kind = kind;
        return value;
    }
};

using Kind = ZQDocUnarchiver::Value::Kind;

// Declared [[noreturn]] in the header: callers test an optional, report, and then dereference it
// without an else branch. If this ever returned, those dereferences would be invalid.
void ZQDocUnarchiverReport(const std::string& message)
{
    PLATFORM_FAIL(message);
}

namespace {

// Outside text quoted in a message, cut to a readable length.
std::string quoted(std::string_view text)
{
    constexpr std::size_t limit = 200;
    if (text.size() <= limit)
        return std::string(text);
    return std::string(text.substr(0, limit)) + "...";
}

// Reads numbers the way the archive's scanners do: an optional sign, digits with an optional
// fraction, an optional exponent. No "inf", "nan" or hexadecimal forms.
class Scanner {
public:
    // Only a view is kept, so the text must outlive the scanner.
    explicit Scanner(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    // Needs atEnd() to be false; skip tests that first.
    char peek() const { return text_[pos_]; }
    std::size_t position() const { return pos_; }

    void skip(std::string_view characters)
    {
        while (!atEnd() && characters.find(peek()) != std::string_view::npos)
            ++pos_;
    }

    // The run of characters from the set at the current position (empty when none).
    std::string_view scanRun(std::string_view characters)
    {
        const std::size_t start = pos_;
        skip(characters);
        return text_.substr(start, pos_ - start);
    }

    // A finite float; on failure the position is left unchanged.
    std::optional<float> scanFloat()
    {
        // The number's extent is found by hand and only then converted, because from_chars on its
        // own would also accept "inf" and "nan". The work is done on p, and pos_ moves only once
        // the conversion has succeeded.
        const std::size_t start = pos_;
        std::size_t p = pos_;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
            ++p;
        const std::size_t digitsStart = p;
        while (p < text_.size() && isDigit(text_[p]))
            ++p;
        std::size_t digits = p - digitsStart;
        if (p < text_.size() && text_[p] == '.') {
            ++p;
            const std::size_t fractionStart = p;
            while (p < text_.size() && isDigit(text_[p]))
                ++p;
            // Digits on both sides of the point are counted together, so "5." and ".5" are numbers
            // while "." or a lone sign is not.
            digits += p - fractionStart;
        }
        if (digits == 0)
            return std::nullopt;
        if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-'))
                ++q;
            // An exponent counts only when at least one digit follows it. "1.5e+3" is read whole
            // as 1500, but "2em" gives 2 and leaves the position on the "e".
            if (q < text_.size() && isDigit(text_[q])) {
                while (q < text_.size() && isDigit(text_[q]))
                    ++q;
                p = q;
            }
        }
        std::size_t first = start;
        // from_chars takes a leading minus but not a plus, so the plus is stepped over. Reading
        // text_[first] is within range because at least one digit was found at or after start.
        if (text_[first] == '+')
            ++first;
        float value = 0;
        const auto [end, error] = std::from_chars(text_.data() + first, text_.data() + p, value);
        // A value too large for float, such as "1e50", fails here like a syntax error, and the
        // position stays where it was.
        if (error != std::errc() || end != text_.data() + p || !std::isfinite(value))
            return std::nullopt;
        pos_ = p;
        return value;
    }

    // An int, clamped to the int range; on failure the position is left unchanged.
    std::optional<int> scanInt()
    {
        std::size_t p = pos_;
        bool negative = false;
        if (p < text_.size() && (text_[p] == '+' || text_[p] == '-'))
            negative = text_[p++] == '-';
        const std::size_t digitsStart = p;
        long long value = 0;
        while (p < text_.size() && isDigit(text_[p])) {
            // Stops accumulating once the value is past 2147483648, so long long cannot overflow
            // however many digits follow. For "99999999999" the tenth digit gives 9999999999, the
            // eleventh is only stepped over, and the result is clamped to INT_MAX.
            if (value <= static_cast<long long>(INT_MAX) + 1)
                value = value * 10 + (text_[p] - '0');
            ++p;
        }
        if (p == digitsStart)
            return std::nullopt;
        pos_ = p;
        // The sign is applied before clamping so that "-2147483648" comes out exactly as INT_MIN;
        // its magnitude alone would already be above INT_MAX.
        if (negative)
            value = -value;
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return static_cast<int>(value);
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

constexpr std::string_view leadingWhiteSpace = " \t\n\r\f\v";

// readElement asks this before it turns to the class registry, so these ids are taken as plain
// values even if a class were registered under one of them. A new value kind needs an entry here
// and a branch in readElement, whose last else takes whatever remains as a path.
bool isValueClass(std::string_view id)
{
    using namespace archive;
    return id == stringClassName || id == dataClassName || id == imageClassName
        || id == colorClassName || id == richTextClassName || id == numberClassName
        || id == pathClassName || id == arrayClassName;
}

// Moves the reader's current element and puts it back when the scope ends.
class CurrentElementScope {
public:
    // Holds a reference to the reader's own pointer, so the destructor restores it on early
    // returns and when a format error unwinds through the scope. saved_ is taken before the body
    // overwrites the pointer.
    CurrentElementScope(const ZQXmlElement*& current, const ZQXmlElement* element)
        : current_(current)
        , saved_(current)
    {
        current_ = element;
    }
    ~CurrentElementScope() { current_ = saved_; }
    CurrentElementScope(const CurrentElementScope&) = delete;
    CurrentElementScope& operator=(const CurrentElementScope&) = delete;

private:
    const ZQXmlElement*& current_;
    const ZQXmlElement* saved_;
};

// Counts one level of object or array while it lives. The reader recurses once per level, so this
// limit bounds the call stack.
class NestingScope {
public:
    explicit NestingScope(int& nesting)
        : nesting_(nesting)
    {
        if (++nesting_ > ZQDocUnarchiver::maximumNesting) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back here before the report.
            --nesting_;
            ZQDocUnarchiverReport("Objects are nested deeper than "
                                  + std::to_string(ZQDocUnarchiver::maximumNesting) + " levels");
        }
    }
    ~NestingScope() { --nesting_; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& nesting_;
};

} // namespace

namespace archive {

platform::Color colorFromStringRepresentation(std::string_view text)
{
    Scanner scanner(text);
    float components[4];
    for (float& component : components) {
        // Separators are skipped as a set, not checked for place: "{1, 0.5, 0.25, 0}" and "1 0.5
        // 0.25 0" read the same. Text after the fourth number is not looked at.
        scanner.skip("{} ,");
        const std::optional<float> value = scanner.scanFloat();
        if (!value)
            ZQDocUnarchiverReport("syntax error while parsing " + quoted(text));
        component = *value;
    }
    // The text starts with alpha while Color takes it last, so "{1, 0.5, 0.25, 0}" becomes red
    // 0.5, green 0.25, blue 0, alpha 1.
    return platform::Color{components[1], components[2], components[3], components[0]};
}

platform::BezierPath pathFromStringRepresentation(std::string_view text)
{
    Scanner scanner(text);
    platform::BezierPath path;
    const auto number = [&] {
        // Blanks are the only separators in a path; a comma or line break before a number is
        // reported as a syntax error.
        scanner.skip(" ");
        const std::optional<float> value = scanner.scanFloat();
        if (!value)
            ZQDocUnarchiverReport("syntax error while parsing " + quoted(text));
        return *value;
    };
    const auto point = [&] {
        const float x = number();
        const float y = number();
        return platform::Point{x, y};
    };
    for (;;) {
        scanner.skip(" ");
        // The whole run of letters is taken so that commands written together, such as "ZM", are
        // reported instead of being read one by one.
        const std::string_view command = scanner.scanRun("MLCZmlcz");
        if (command.empty())
            return path;
        if (command.size() != 1)
            ZQDocUnarchiverReport("Unknown Command " + quoted(command));
        switch (command[0]) {
        case 'M':
        case 'm':
            path.moveTo(point());
            break;
        case 'L':
        case 'l': {
            const platform::Point p = point();
            // A line needs a point to start from, so a path that opens with "L 1 1" is reported.
            // The check comes after the numbers are read, and the curve case below keeps the same
            // order.
            if (!path.hasCurrentPoint())
                ZQDocUnarchiverReport("syntax error while parsing " + quoted(text));
            path.lineTo(p);
            break;
        }
        case 'C':
        case 'c': {
            const platform::Point control1 = point();
            const platform::Point control2 = point();
            const platform::Point end = point();
            if (!path.hasCurrentPoint())
                ZQDocUnarchiverReport("syntax error while parsing " + quoted(text));
            // The text lists both control points before the end point, but curveTo takes the end
            // first: " C 1 2 3 4 5 6" ends at 5,6 with controls 1,2 and 3,4.
            path.curveTo(end, control1, control2);
            break;
        }
        default: // Z, z
            path.closePath();
            break;
        }
    }
}

std::optional<QByteArray> dataFromStringRepresentation(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const QByteArray bytes
        = dataWithBase64Representation(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    // Empty and undecodable text give the same answer, so a caller cannot tell stored empty data
    // from a bad text.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QImage imageFromStringRepresentation(std::string_view text, bool* pastBound)
{
    // Cleared first so that the early return for text that is not Base64 also leaves a defined
    // answer: not an image, rather than refused for its cost.
    if (pastBound)
        *pastBound = false;
    const std::optional<QByteArray> bytes = dataFromStringRepresentation(text);
    if (!bytes)
        return QImage();
    platform::PictureRequest request;
    request.autoTransform = false;
    platform::DecodedPicture decoded = platform::decodePictureData(*bytes, request);
    if (pastBound)
        *pastBound = decoded.pastBound;
    return std::move(decoded.image);
}

std::shared_ptr<QTextDocument> richTextFromStringRepresentation(std::string_view text, bool* pastBound)
{
    // All the texts of one paste or drop share the bound.
    const std::size_t left = platform::OutsideContentBudget::textCharactersLeft(maximumRichTextLength);
    platform::rtf::ReadResult read = platform::rtf::read(text, left);
    if (pastBound)
        *pastBound = read.pastBound;
    if (!read.ok()) {
        platform::log::warning("Quillray3: an archived text is not read: " + read.error
                               + (read.pastBound && left < maximumRichTextLength
                                      ? " (what is left for the texts of this paste or drop)"
                                      : ""));
        return nullptr;
    }
    // Charged only after a successful read, so a refused text uses up nothing. characterCount
    // includes the document's final paragraph separator, so even an empty text spends one
    // character.
    platform::OutsideContentBudget::spendTextCharacters(std::size_t(read.document->characterCount()));
    return std::shared_ptr<QTextDocument>(std::move(read.document));
}

float leadingFloatValue(std::string_view text)
{
    Scanner scanner(text);
    scanner.skip(leadingWhiteSpace);
    // Text after the number is ignored: "12.5pt" gives 12.5 and "abc" gives 0.
    return scanner.scanFloat().value_or(0.0f);
}

int leadingIntValue(std::string_view text)
{
    Scanner scanner(text);
    scanner.skip(leadingWhiteSpace);
    // Reading stops at the first character that is not a digit, so "3.9" gives 3: the fraction is
    // cut off, not rounded.
    return scanner.scanInt().value_or(0);
}

bool boolValue(std::string_view text)
{
    if (text.size() != 3)
        return false;
    // Changes only ASCII letters, so the result does not depend on the locale. "yes" and "Yes" are
    // true; "1" and "true" are false.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(text[0]) == 'Y' && upper(text[1]) == 'E' && upper(text[2]) == 'S';
}

} // namespace archive

ZQDocUnarchiver::ZQDocUnarchiver(std::shared_ptr<const ZQXmlDocument> document)
    : XMLDoc_(std::move(document))
{
    const ZQXmlElement* root = XMLDoc_ ? XMLDoc_->rootElement() : nullptr;
    // A null document or one without a root is reported with the same message as a wrong number of
    // children.
    if (!root || root->children().size() != 1)
        ZQDocUnarchiverReport("Document should contain exactly one root object");
    // A bare pointer into the tree; it stays valid because XMLDoc_ shares ownership of the
    // document for the reader's lifetime.
    CurrentElement_ = root->children().front().get();
}

ZQDocUnarchiver::~ZQDocUnarchiver() = default;

std::shared_ptr<ZQArchivable> ZQDocUnarchiver::decodeObject()
{
    Value value = readElement(*CurrentElement_);
    return value.kind == Kind::Object ? value.object : nullptr;
}

ZQDocUnarchiver::Result ZQDocUnarchiver::unarchiveObjectWithData(QByteArrayView bytes,
                                                                  ZQDocUnarchiverDelegate* delegate)
{
    Result result;
    ZQXmlDocument::ParseResult parsed = ZQXmlDocument::parse(bytes);
    if (!parsed.ok()) {
        // Bytes that are not XML end here with readerError still false, which is how callers tell
        // them from an archive with a format error.
        result.error = parsed.error;
        return result;
    }
    try {
        // Made inside the try because the constructor itself reports a root without exactly one
        // child.
        ZQDocUnarchiver reader(std::shared_ptr<const ZQXmlDocument>(std::move(parsed.document)));
        reader.setDelegate(delegate);
        std::shared_ptr<ZQArchivable> object = reader.decodeObject();
        // Copied before the root is judged, so the count is also there when the root gives no
        // object. When the read ends with an exception it stays 0.
        result.objects = reader.objects_;
        if (!object)
            result.error = "The archive's root is a plain value, not an archived object";
        else
            result.object = std::move(object);
    } catch (const platform::ProgrammingError& error) {
        result.error = error.message();
        result.readerError = true;
    } catch (const std::exception& error) {
        result.error = error.what();
        result.readerError = true;
    }
    return result;
}

ZQDocUnarchiver::Value ZQDocUnarchiver::readElement(const ZQXmlElement& element)
{
    // Moves the current element and does not put it back. Keyed callers hold a CurrentElementScope
    // around this call, and the array loop keeps its own pointer to the array element.
    CurrentElement_ = &element;
    const std::string* classId = element.attribute(archive::classIdAttribute);
    if (!classId)
        ZQDocUnarchiverReport("has no class info for node:<" + quoted(element.name()) + ">");
    const std::string& id = *classId;

    if (isValueClass(id)) {
        Value value;
        if (id == archive::stringClassName) {
            value.kind = Kind::String;
            value.text = element.text();
        } else if (id == archive::arrayClassName) {
            NestingScope nesting(nesting_);
            // A nested array has no key of its own, so its element name serves as one and the
            // "-list" rule applies to that name.
            return readCurrentElementAsArray(element.name());
        } else if (id == archive::dataClassName) {
            // Data that does not decode leaves the kind None and the read goes on, whereas a
            // malformed colour or path below ends the whole read.
            if (std::optional<QByteArray> data = archive::dataFromStringRepresentation(element.text())) {
                value.kind = Kind::Data;
                value.data = std::move(*data);
            }
        } else if (id == archive::imageClassName) {
            bool pastBound = false;
            value.image = archive::imageFromStringRepresentation(element.text(), &pastBound);
            if (!value.image.isNull())
                value.kind = Kind::Image;
            else if (pastBound)
                objectNotRead_ = true;
        } else if (id == archive::colorClassName) {
            value.kind = Kind::Color;
            value.color = archive::colorFromStringRepresentation(element.text());
        } else if (id == archive::richTextClassName) {
            // A text that does not read is no text; the rest of the archive still reads.
            bool pastBound = false;
            value.richText = archive::richTextFromStringRepresentation(element.text(), &pastBound);
            if (value.richText)
                value.kind = Kind::RichText;
            else if (pastBound)
                objectNotRead_ = true;
        } else if (id == archive::numberClassName) {
            value.kind = Kind::Number;
            // A number element always yields a Number; text without a leading number reads as 0,
            // not as None.
            value.number = archive::leadingFloatValue(element.text());
        } else { // path
            value.kind = Kind::Path;
            value.path = archive::pathFromStringRepresentation(element.text());
        }
        return value;
    }

    // Counts objects only, not plain values, and before the object is made: number 30000 is still
    // read and the next one ends the read.
    if (++objects_ > maximumObjects)
        ZQDocUnarchiverReport("The archive holds more than " + std::to_string(maximumObjects) + " objects");
    std::shared_ptr<ZQArchivable> object = ZQClassRegistry::shared().make(id);
    if (!object)
        object = objectOfUnsupportedClass(id);
    // Each object starts with a clear flag, and the enclosing object's flag is put back after
    // initWithCoder. A group with one refused picture child therefore loses that child but is
    // itself still placed, while a group already marked by its own content stays marked.
    const bool outerNotRead = std::exchange(objectNotRead_, false);
    {
        NestingScope nesting(nesting_);
        // The object asks for its keys here, while CurrentElement_ is its own element; each key
        // that holds an element comes back into readElement one level deeper.
        object->initWithCoder(*this);
    }
    // An object whose content was refused for its cost is left out: placed without it, it
    // would be an empty box where nothing shows.
    if (std::exchange(objectNotRead_, outerNotRead)) {
        platform::log::warning("Quillray3: an archived \"" + id + "\" is not placed: what it shows is not read");
        return Value();
    }
    Value value = Value::ofKind(Kind::Object);
    value.object = std::move(object);
    return value;
}

std::shared_ptr<ZQArchivable> ZQDocUnarchiver::objectOfUnsupportedClass(const std::string& classId)
{
    const std::string message = "has no class info for:" + quoted(classId);
    using Op = ZQDocUnarchiverDelegate::Operation;
    // Stays empty when there is no delegate or it does not answer. An empty maker and a maker that
    // returns null both end in the report below.
    ZQClassRegistry::Factory make;
    if (Delegate_ && Delegate_->answers(Op::ClassForUnsupportObject))
        make = Delegate_->classForUnsupportObject();
    std::shared_ptr<ZQArchivable> object = make ? make() : nullptr;
    if (!object)
        ZQDocUnarchiverReport(message);
    platform::log::warning(message + "; read as the delegate's class \"" + object->xmlClassName() + "\"");
    return object;
}

ZQDocUnarchiver::Value ZQDocUnarchiver::readCurrentElementAsArray(std::string_view key)
{
    // Kept in a local because reading each member moves CurrentElement_.
    const ZQXmlElement* arrayElement = CurrentElement_;
    std::vector<const ZQXmlElement*> members;
    if (archive::isListKey(key)) {
        // The members of "shape-list" are the children named "shape".
        const std::string_view memberName = key.substr(0, key.size() - archive::listKeySuffix.size());
        for (const auto& child : arrayElement->children())
            if (child->name() == memberName)
                members.push_back(child.get());
    }
    // When no child has the expected name, or the key has no list suffix, every child is a member.
    // Once a single child matches, the others are ignored.
    if (members.empty())
        for (const auto& child : arrayElement->children())
            members.push_back(child.get());

    Value result = Value::ofKind(Kind::Array);
    for (const ZQXmlElement* member : members) {
        Value value = readElement(*member);
        // Unreadable and left-out members are dropped, so the result can be shorter than the
        // element's child list and positions may shift.
        if (value.kind != Kind::None)
            result.array.push_back(std::move(value));
    }
    // The current element is left on the last member: the callers put theirs back.
    return result;
}

ZQDocUnarchiver::Value ZQDocUnarchiver::decodeArrayValueForKey(std::string_view key)
{
    // An attribute of the same name hides a child element, and the answer is then an empty array,
    // as for a missing key.
    const ZQXmlElement* node = CurrentElement_->attribute(key) ? nullptr : CurrentElement_->firstChild(key);
    if (!node)
        return Value::ofKind(Kind::Array);
    // Must come before the array is read, since readCurrentElementAsArray takes its members from
    // CurrentElement_. The node's class id is not consulted on this way.
    CurrentElementScope scope(CurrentElement_, node);
    NestingScope nesting(nesting_);
    return readCurrentElementAsArray(key);
}

ZQDocUnarchiver::Value ZQDocUnarchiver::decodeValueForKey(std::string_view key)
{
    // The suffix decides before anything is looked up, so a list key gives an Array even when
    // nothing is stored under it.
    if (archive::isListKey(key))
        return decodeArrayValueForKey(key);
    if (const std::string* attribute = CurrentElement_->attribute(key)) {
        // An attribute is plain text whatever it holds, so decodeColor or decodePath on a key
        // stored as an attribute answers none without parsing it.
        Value value = Value::ofKind(Kind::String);
        value.text = *attribute;
        return value;
    }
    const ZQXmlElement* node = CurrentElement_->firstChild(key);
    if (!node)
        return Value();
    const std::string* classId = node->attribute(archive::classIdAttribute);
    if (classId && *classId == archive::arrayClassName)
        return decodeArrayValueForKey(key);
    CurrentElementScope scope(CurrentElement_, node);
    return readElement(*node);
}

bool ZQDocUnarchiver::containsValueForKey(std::string_view key) const
{
    // Tells only that something is stored under the key; decoding it may still give nothing.
    return CurrentElement_->attribute(key) || CurrentElement_->firstChild(key);
}

std::shared_ptr<ZQArchivable> ZQDocUnarchiver::decodeObject(std::string_view key)
{
    Value value = decodeValueForKey(key);
    return value.kind == Kind::Object ? std::move(value.object) : nullptr;
}

std::vector<std::shared_ptr<ZQArchivable>> ZQDocUnarchiver::decodeObjectArray(std::string_view key)
{
    Value value = decodeValueForKey(key);
    std::vector<std::shared_ptr<ZQArchivable>> members;
    if (value.kind != Kind::Array)
        return members;
    members.reserve(value.array.size());
    // A member that read as a plain value keeps its place as nullptr, while None members were
    // dropped earlier. An object, a string and a left-out object give two entries, the second
    // null, so callers must check each one.
    for (Value& member : value.array)
        members.push_back(member.kind == Kind::Object ? std::move(member.object) : nullptr);
    return members;
}

std::optional<std::string> ZQDocUnarchiver::decodeString(std::string_view key)
{
    Value value = decodeValueForKey(key);
    // A number element is not turned into text here, unlike in scalarText.
    if (value.kind != Kind::String)
        return std::nullopt;
    return std::move(value.text);
}

std::optional<std::string> ZQDocUnarchiver::scalarText(std::string_view key)
{
    if (const std::string* attribute = CurrentElement_->attribute(key))
        return *attribute;
    const ZQXmlElement* node = CurrentElement_->firstChild(key);
    if (!node)
        return std::nullopt;
    // Closes the scope around readElement so that the caller's next key is looked up on the
    // object's own element again.
    CurrentElementScope scope(CurrentElement_, node);
    Value value = readElement(*node);
    if (value.kind == Kind::String)
        return std::move(value.text);
    if (value.kind == Kind::Number)
        return platform::numbers::shortest(value.number);
    return std::nullopt;
}

int ZQDocUnarchiver::decodeInt(std::string_view key)
{
    const std::optional<std::string> text = scalarText(key);
    return text ? archive::leadingIntValue(*text) : 0;
}

float ZQDocUnarchiver::decodeFloat(std::string_view key)
{
    const std::optional<std::string> text = scalarText(key);
    return text ? archive::leadingFloatValue(*text) : 0.0f;
}

double ZQDocUnarchiver::decodeDouble(std::string_view key)
{
    // Goes through float, so a stored "0.1" comes back as about 0.1000000015.
    return decodeFloat(key);
}

bool ZQDocUnarchiver::decodeBool(std::string_view key)
{
    const std::optional<std::string> text = scalarText(key);
    return text && archive::boolValue(*text);
}

std::optional<platform::Color> ZQDocUnarchiver::decodeColor(std::string_view key)
{
    // None covers a missing key or another kind of value; a colour element with malformed text
    // does not get this far, as the parser reports it and ends the read.
    Value value = decodeValueForKey(key);
    if (value.kind != Kind::Color)
        return std::nullopt;
    return value.color;
}

QImage ZQDocUnarchiver::decodeImage(std::string_view key)
{
    Value value = decodeValueForKey(key);
    return value.kind == Kind::Image ? value.image : QImage();
}

std::optional<QByteArray> ZQDocUnarchiver::decodeData(std::string_view key)
{
    // The text of the first node of that name, whatever its class id says.
    if (const std::string* attribute = CurrentElement_->attribute(key))
        return archive::dataFromStringRepresentation(*attribute);
    if (const ZQXmlElement* node = CurrentElement_->firstChild(key))
        return archive::dataFromStringRepresentation(node->text());
    return std::nullopt;
}

std::shared_ptr<QTextDocument> ZQDocUnarchiver::decodeRichText(std::string_view key)
{
    Value value = decodeValueForKey(key);
    return value.kind == Kind::RichText ? std::move(value.richText) : nullptr;
}

std::optional<platform::BezierPath> ZQDocUnarchiver::decodePath(std::string_view key)
{
    Value value = decodeValueForKey(key);
    if (value.kind != Kind::Path)
        return std::nullopt;
    return std::move(value.path);
}

} // namespace quillray
