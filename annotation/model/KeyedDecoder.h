#pragma once
// The reading half of a keyed coder. The XML archive reader implements it. The archive is
// outside input: a missing key or a value of another type answers zero, none or empty, and
// the reader never hands out a non-finite number (it reads as 0).
#include "platform/geometry/BezierPath.h"
#include "platform/geometry/Color.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace quillray {

class ZQArchivable;

class KeyedDecoder {
public:
    virtual ~KeyedDecoder() = default;

    virtual bool containsValueForKey(std::string_view key) const = 0;

    // The model object under the key, already read (nullptr when absent or not an object).
    virtual std::shared_ptr<ZQArchivable> decodeObject(std::string_view key) = 0;
    // The members of the array under the key, in order; a member that is not a model object
    // (a string, a number, ...) is given as nullptr. An absent key gives an empty list.
    virtual std::vector<std::shared_ptr<ZQArchivable>> decodeObjectArray(std::string_view key) = 0;

    virtual std::optional<std::string> decodeString(std::string_view key) = 0;
    virtual int decodeInt(std::string_view key) = 0;
    virtual float decodeFloat(std::string_view key) = 0;
    virtual double decodeDouble(std::string_view key) = 0;
    virtual bool decodeBool(std::string_view key) = 0;
    virtual std::optional<platform::Color> decodeColor(std::string_view key) = 0;
    virtual QImage decodeImage(std::string_view key) = 0;
    virtual std::optional<QByteArray> decodeData(std::string_view key) = 0;
    virtual std::optional<platform::BezierPath> decodePath(std::string_view key) = 0;
    // A rich text of its own (a text storage); nullptr when absent or not readable.
    virtual std::shared_ptr<QTextDocument> decodeRichText(std::string_view key) = 0;
};

} // namespace quillray
