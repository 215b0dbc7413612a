#pragma once
// Property lists: a value tree (dictionary, array, string, integer, real, boolean, date, data)
// and our own reader and writer of the XML property-list format.
//
// Look-ups never fail: a missing key, an index out of range or a value of another type answers
// the empty value of the asked type (0, 0.0, false, "", an empty array or dictionary), the way
// a message to nil answers 0. So `readPropertyList(path).value.dictionary()` is an empty
// dictionary for a missing file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

class PropertyList {
public:
    enum class Type { Null, Dictionary, Array, String, Integer, Real, Boolean, Date, Data };

    using Dictionary = std::map<std::string, PropertyList, std::less<>>;
    using Array = std::vector<PropertyList>;
    using Data = std::vector<std::uint8_t>;

    // A point in time: seconds since 2001-01-01 00:00:00 UTC.
    struct Date {
        double secondsSince2001 = 0.0;
        bool operator==(const Date&) const = default;
    };

    PropertyList() = default; // the null value ("nothing there")
    PropertyList(Dictionary value) : value_(std::move(value)) {}
    PropertyList(Array value) : value_(std::move(value)) {}
    PropertyList(std::string value) : value_(std::move(value)) {}
    PropertyList(std::string_view value) : value_(std::string(value)) {}
    PropertyList(const char* value) : value_(std::string(value ? value : "")) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    PropertyList(T value) : value_(static_cast<std::int64_t>(value))
    {
    }
    PropertyList(double value) : value_(value) {}
    PropertyList(float value) : value_(static_cast<double>(value)) {}
    PropertyList(bool value) : value_(value) {}
    PropertyList(Date value) : value_(value) {}
    PropertyList(Data value) : value_(std::move(value)) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isArray() const { return type() == Type::Array; }
    bool isString() const { return type() == Type::String; }
    bool isNumber() const; // integer, real or boolean

    // The value itself, converted where the platform's number objects convert: integer(),
    // real() and boolean() accept integers, reals, booleans and strings that are wholly a
    // number ("12", " 1.5 "); a real is truncated toward zero (and clamped) for integer().
    // boolean() of a string follows the design's text rule: true when it starts (after blanks,
    // a sign and zeros) with Y, y, T, t or a digit 1-9. string(), array(), dictionary(),
    // data() and date() answer only their own type.
    std::int64_t integer() const;
    double real() const;
    bool boolean() const;
    const std::string& string() const;
    const Array& array() const;
    const Dictionary& dictionary() const;
    const Data& data() const;
    std::optional<Date> date() const;

    // Dictionary look-ups; on anything but a dictionary every key is missing.
    const PropertyList& get(std::string_view key) const; // the null value when missing
    const PropertyList& operator[](std::string_view key) const { return get(key); }
    const PropertyList* find(std::string_view key) const; // nullptr when missing
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::int64_t integer(std::string_view key) const { return get(key).integer(); }
    double real(std::string_view key) const { return get(key).real(); }
    bool boolean(std::string_view key) const { return get(key).boolean(); }
    const std::string& string(std::string_view key) const { return get(key).string(); }
    const Array& array(std::string_view key) const { return get(key).array(); }
    const Dictionary& dictionary(std::string_view key) const { return get(key).dictionary(); }
    const Data& data(std::string_view key) const { return get(key).data(); }

    // Array element; the null value when out of range or not an array.
    const PropertyList& at(std::size_t index) const;
    // Elements of an array or entries of a dictionary; 0 for every other type.
    std::size_t size() const;

    // Changes. set() and remove() turn a null value into a dictionary first, append() into an
    // array; on a value of another type they are programming errors. Setting the null value
    // removes the key.
    void set(std::string key, PropertyList value);
    void remove(std::string_view key);
    void append(PropertyList value);
    // The container for changing in place, made empty first when the value is of another type.
    Dictionary& mutableDictionary();
    Array& mutableArray();

    bool operator==(const PropertyList&) const = default;

private:
    std::variant<std::monostate, Dictionary, Array, std::string, std::int64_t, double, bool, Date,
                 Data>
        value_;
};

// The outcome of reading: `value` holds the tree when `ok()`, else the null value, and
// `error` says what went wrong (with line and column for malformed text).
struct PropertyListReadResult {
    enum class Status { Ok, NotFound, Unreadable, TooLarge, Malformed };
    Status status = Status::Ok;
    PropertyList value;
    std::string error;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

// Limits of the reader: nesting of dictionaries and arrays, and input size.
inline constexpr int kPropertyListMaxDepth = 256;
inline constexpr std::size_t kPropertyListMaxBytes = 64u * 1024u * 1024u;

// Reads an XML property list. A DOCTYPE named "plist" with an external identifier is accepted;
// an internal DTD subset, any other DOCTYPE, unknown elements, garbage numbers, bad Base64 or
// dates, and input beyond the limits are refused with an error.
PropertyListReadResult parsePropertyList(std::string_view bytes);
PropertyListReadResult readPropertyList(const std::string& path);

struct PropertyListWriteResult {
    bool ok = true;
    std::string text; // the serialized document (serializePropertyList only)
    std::string error;
    explicit operator bool() const { return ok; }
};

// Writes the XML form: dictionary keys sorted, reals in the shortest text that reads back
// exactly, dates as "YYYY-MM-DDTHH:MM:SSZ" (whole seconds), data in Base64. Null values are
// left out of dictionaries and arrays; a null root is written as an empty dictionary. Strings
// or keys that XML cannot carry (invalid UTF-8, control characters other than tab, line feed
// and carriage return) are refused, so that nothing is written that would not read back.
PropertyListWriteResult serializePropertyList(const PropertyList& value);
// Writes atomically (temporary file, then rename): on failure the old file is left as it was.
PropertyListWriteResult writePropertyList(const PropertyList& value, const std::string& path);

// Base64 of the plist data element (standard alphabet, padded). Decoding skips ASCII white
// space and refuses any other character outside the alphabet or misplaced padding.
std::string encodeBase64(const PropertyList::Data& bytes);
std::optional<PropertyList::Data> decodeBase64(std::string_view text);

// Dates as "YYYY-MM-DDTHH:MM:SSZ" (UTC).
std::string formatPropertyListDate(PropertyList::Date date);
std::optional<PropertyList::Date> parsePropertyListDate(std::string_view text);

// A data entry holding UTF-8 text read as a table of numbers: the text is decoded as UTF-8 and
// each of its UTF-16 code units, as an unsigned 16-bit number, is one value, in order. Answers
// nullopt when the value is not data or is not valid UTF-8.
std::optional<std::vector<int>> dataTextTable(const PropertyList& value);

// The integer value of a text as the design reads numbers out of texts: leading blanks, an
// optional sign, then decimal digits up to the first other character; 0 when there are none.
// Clamped to the int range.
int leadingIntegerValue(std::string_view text);

} // namespace platform
