#pragma once
// The writing half of a keyed coder. The XML archive writer implements it; each model class
// calls it from its encodeWithCoder in the key order its format fixes. Absent values (an empty
// optional, a null image) write nothing.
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

class KeyedEncoder {
public:
    virtual ~KeyedEncoder() = default;

    // A model object that writes itself under the key; nullptr writes nothing.
    virtual void encodeObject(const ZQArchivable* object, std::string_view key) = 0;
    // An array of model objects, each written as an element named by its xmlNodeName.
    virtual void encodeObjectArray(const std::vector<const ZQArchivable*>& objects,
                                   std::string_view key) = 0;

    virtual void encodeString(const std::optional<std::string>& value, std::string_view key) = 0;
    virtual void encodeInt(int value, std::string_view key) = 0;
    virtual void encodeFloat(float value, std::string_view key) = 0;
    virtual void encodeDouble(double value, std::string_view key) = 0;
    virtual void encodeBool(bool value, std::string_view key) = 0;
    // A number value of its own (not an attribute), written as its shortest decimal text.
    virtual void encodeNumber(double value, std::string_view key) = 0;
    virtual void encodeColor(const std::optional<platform::Color>& value, std::string_view key) = 0;
    virtual void encodeImage(const QImage& value, std::string_view key) = 0;
    virtual void encodeData(const QByteArray& value, std::string_view key) = 0;
    virtual void encodePath(const platform::BezierPath& value, std::string_view key) = 0;
    // A rich text (a text storage); nullptr writes nothing.
    virtual void encodeRichText(const QTextDocument* value, std::string_view key) = 0;
};

} // namespace quillray
