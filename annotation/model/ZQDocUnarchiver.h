#pragma once
// Reader of the XML graphic archive written by ZQDocArchiver. A keyed coder: the root object
// is built from the class_id of its element through the class registry, and reads its own
// keys back through the KeyedDecoder calls; plain values are rebuilt from their text forms.
//
// The archive is outside input (paste, drop, ".zqg" files). Every format error is reported as
// a programming error of this file and ends the whole read, so the caller adds nothing of that
// document. A missing key is no error: objects come back empty, arrays empty, scalars 0 or NO.
#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQXmlNode.h"

#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quillray {

// The reader's optional delegate. For an element whose class id the registry does not know,
// a delegate that answers classForUnsupportObject names the class to read the element as.
class ZQDocUnarchiverDelegate {
public:
    enum class Operation { ClassForUnsupportObject };
    virtual ~ZQDocUnarchiverDelegate() = default;
    virtual bool answers(Operation) const { return false; }
    // The class for the element being read (a maker of a new object, which then reads itself
    // from the element); none for no class.
    virtual ZQClassRegistry::Factory classForUnsupportObject() { return {}; }
};

class ZQDocUnarchiver final : public KeyedDecoder {
public:
    // Deepest nesting of objects and arrays the reader follows.
    static constexpr int maximumNesting = ZQXmlDocument::maximumDepth;
    // Most objects (graphics) one archive holds: past it, the read ends with an error. What a
    // graphic costs in memory and time bounds it, so that an archive of the largest size a drop
    // reads stays within what one piece of outside content may cost.
    static constexpr std::size_t maximumObjects = 30000;

    // Keeps the document; the root element's only child becomes current. A root element that
    // does not hold exactly one child is reported ("Document should contain exactly one root
    // object").
    explicit ZQDocUnarchiver(std::shared_ptr<const ZQXmlDocument> document);
    ~ZQDocUnarchiver() override;

    // The delegate, not owned; none by default.
    void setDelegate(ZQDocUnarchiverDelegate* delegate) { Delegate_ = delegate; }
    ZQDocUnarchiverDelegate* delegate() const { return Delegate_; }

    // Reads the current element as one object: the root object right after construction.
    // An element of an unknown class id is read as the class the delegate names; without a
    // delegate, or when it names none, that is reported ("has no class info for:<id>").
    // Answers nullptr when the element holds a plain value rather than a model object.
    std::shared_ptr<ZQArchivable> decodeObject();

    struct Result {
        std::shared_ptr<ZQArchivable> object;
        std::string error; // empty on success
        // The bytes were an XML document but the reader reported an error in it (the other
        // failures: not XML, a root that is no model object).
        bool readerError = false;
        // How many objects the read made (of at most maximumObjects).
        std::size_t objects = 0;
        bool ok() const { return object != nullptr; }
    };
    // Parses the bytes and reads their root object, with the delegate when one is given;
    // never throws. Any failure (not XML, a format error, a root that is not a model object)
    // gives an error and no object.
    static Result unarchiveObjectWithData(QByteArrayView bytes, ZQDocUnarchiverDelegate* delegate = nullptr);

    // A stub kept for keyed-coder completeness: no class reads 32-bit ints.
    int decodeInt32ForKey(std::string_view) const { return 0; }

    // KeyedDecoder.
    bool containsValueForKey(std::string_view key) const override;
    std::shared_ptr<ZQArchivable> decodeObject(std::string_view key) override;
    std::vector<std::shared_ptr<ZQArchivable>> decodeObjectArray(std::string_view key) override;
    std::optional<std::string> decodeString(std::string_view key) override;
    int decodeInt(std::string_view key) override;
    float decodeFloat(std::string_view key) override;
    double decodeDouble(std::string_view key) override;
    bool decodeBool(std::string_view key) override;
    std::optional<platform::Color> decodeColor(std::string_view key) override;
    QImage decodeImage(std::string_view key) override;
    std::optional<QByteArray> decodeData(std::string_view key) override;
    std::optional<platform::BezierPath> decodePath(std::string_view key) override;
    std::shared_ptr<QTextDocument> decodeRichText(std::string_view key) override;

    struct Value;

private:
    Value readElement(const ZQXmlElement& element);
    // A new object of the class the delegate names for an unknown class id; reports the id
    // when there is none.
    std::shared_ptr<ZQArchivable> objectOfUnsupportedClass(const std::string& classId);
    Value readCurrentElementAsArray(std::string_view key);
    Value decodeValueForKey(std::string_view key);
    Value decodeArrayValueForKey(std::string_view key);
    // The text a scalar is read from: the attribute, else the first child read as a value.
    std::optional<std::string> scalarText(std::string_view key);

    std::shared_ptr<const ZQXmlDocument> XMLDoc_;
    const ZQXmlElement* CurrentElement_ = nullptr;
    ZQDocUnarchiverDelegate* Delegate_ = nullptr;
    int nesting_ = 0;
    std::size_t objects_ = 0;
    // Set while an object reads when a value it holds was refused for what it would cost:
    // such an object is not read at all, rather than read without what it shows.
    bool objectNotRead_ = false;
};

// Reports a format error of the archive: a programming error of this file, which ends the read.
[[noreturn]] void ZQDocUnarchiverReport(const std::string& message);

// The reader's value parsers (createFromStringRepresentation of each value class).
namespace archive {

// Four numbers in the order alpha, red, green, blue; "{", "}", blanks and commas between
// them are skipped. Fewer than four reports "syntax error while parsing <text>".
platform::Color colorFromStringRepresentation(std::string_view text);
// The path text: commands M, L, C, Z (lower case means the same, absolute) with 2, 2, 6 and 0
// numbers, separated by blanks. A run of several command letters reports "Unknown Command
// <run>", a missing number "syntax error while parsing <text>"; end of text or any other
// character where a command is expected ends the path.
platform::BezierPath pathFromStringRepresentation(std::string_view text);
// Base64 text decoded; none when it decodes to no byte.
std::optional<QByteArray> dataFromStringRepresentation(std::string_view text);
// An image in any format Qt reads (decoded by the picture helper); a null image when the text
// is not one. pastBound, when given, tells whether it was refused for what it would cost.
QImage imageFromStringRepresentation(std::string_view text, bool* pastBound = nullptr);
// The longest text the program lays out from outside (an archive, a paste, a drop), in
// characters: a longer one is not read, and the log says so.
inline constexpr std::size_t maximumRichTextLength = 100000;
// The RTF text read into a text storage; none when it is not RTF that reads or it is longer
// than maximumRichTextLength (reading stops there; the log says why). pastBound, when given,
// tells whether it was refused for what it would cost rather than for its form.
std::shared_ptr<QTextDocument> richTextFromStringRepresentation(std::string_view text, bool* pastBound = nullptr);

// The scalar rules: the leading number of the text (after leading white space), 0 when there
// is none or it is not finite; an int is clamped to the int range. A bool is YES exactly when
// the upper-cased text is "YES".
float leadingFloatValue(std::string_view text);
int leadingIntValue(std::string_view text);
bool boolValue(std::string_view text);

} // namespace archive

} // namespace quillray
