#pragma once
// Class ids, element names and text forms of the plain values a graphic archive holds:
// strings, data, images, colours, rich text, numbers, paths and arrays. The writer
// (ZQDocArchiver) stores a value as an element whose class_id names its kind and whose text is
// the value's text form; the reader (ZQDocUnarchiver) turns the text back into the value.
// Every number goes through the locale-independent helpers: "%f" is fixed with six decimals.
#include "platform/geometry/BezierPath.h"
#include "platform/geometry/Color.h"

#include <QByteArray>
#include <QImage>

#include <string>
#include <string_view>

class QTextDocument;

namespace quillray::archive {

// The root element and its attributes, and the comment after it.
inline constexpr std::string_view rootElementName = "zqi_graphic_doc";
inline constexpr std::string_view platformAttribute = "platform";
inline constexpr std::string_view platformValue = "Mac OS X";
inline constexpr std::string_view versionAttribute = "archiver_version";
inline constexpr std::string_view versionValue = "1.0";
inline constexpr std::string_view documentComment = "Doc format";

inline constexpr std::string_view classIdAttribute = "class_id";

// xmlClassName of the value kinds.
inline constexpr std::string_view stringClassName = "string";
inline constexpr std::string_view dataClassName = "data";
inline constexpr std::string_view imageClassName = "image";
inline constexpr std::string_view colorClassName = "color";
inline constexpr std::string_view richTextClassName = "rich_text";
inline constexpr std::string_view numberClassName = "number";
inline constexpr std::string_view pathClassName = "path";
inline constexpr std::string_view arrayClassName = "array";

// xmlNodeName of a number as an array member (the other values have none).
inline constexpr std::string_view numberNodeName = "zqi_number";

// Keys that hold arrays end in this suffix; the reader relies on it.
inline constexpr std::string_view listKeySuffix = "-list";

bool isListKey(std::string_view key);

// stringRepresentation of each value kind.
// "%d", "%f" and "YES"/"NO": the scalar attribute texts.
std::string intStringRepresentation(int value);
std::string floatStringRepresentation(float value);
std::string boolStringRepresentation(bool value);
// "{%f, %f, %f, %f}" of alpha, red, green and blue.
std::string colorStringRepresentation(const platform::Color& color);
// One group per element, each starting with a blank: " M x y", " L x y",
// " C c1x c1y c2x c2y x y", " Z"; an empty path gives an empty text.
std::string pathStringRepresentation(const platform::BezierPath& path);
// Base64 without line breaks.
std::string dataStringRepresentation(const QByteArray& data);
// The image as PNG, in Base64; an empty text when the image cannot be encoded.
std::string imageStringRepresentation(const QImage& image);
// The RTF form of the whole text (ASCII).
std::string richTextStringRepresentation(const QTextDocument& text);
// The number's standard decimal form: "3", "0.5", the shortest text that reads back exactly.
std::string numberStringRepresentation(double value);

} // namespace quillray::archive
