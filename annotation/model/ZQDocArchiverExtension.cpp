/*
 * Produces the text forms that the archive writer stores as attributes and element contents. Each
 * function is stateless and returns a new string. Floats, colours and paths share one
 * fixed-decimal formatter, while binary data and pictures both end up as Base64.
 */
#include "annotation/model/ZQDocArchiverExtension.h"

#include "annotation/model/Base64Encoding.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/Rtf.h"

#include <QBuffer>


namespace quillray::archive {

bool isListKey(std::string_view key)
{
    // The length test must come first: for a key shorter than the suffix the unsigned subtraction
    // would wrap and substr would throw. A key equal to the suffix counts as a list key.
    return key.size() >= listKeySuffix.size()
        && key.substr(key.size() - listKeySuffix.size()) == listKeySuffix;
}

std::string intStringRepresentation(int value)
{
    return std::to_string(value);
}

std::string floatStringRepresentation(float value)
{
    return platform::numbers::fixed6(value);
}

std::string richTextStringRepresentation(const QTextDocument& text)
{
    return platform::rtf::write(text);
}

std::string boolStringRepresentation(bool value)
{
    return value ? "YES" : "NO";
}

std::string colorStringRepresentation(const platform::Color& color)
{
    using platform::numbers::fixed6;
    // Appended piece by piece: "{" + a temporary draws a false GCC 12 -Wrestrict warning from
    // the library's inlined string code.
    std::string text = "{";
    // Alpha comes first, so opaque red reads "{1.000000, 1.000000, 0.000000, 0.000000}". A text
    // longer than the opening brace means a component is already there and needs a separator.
    for (const float component : {color.a, color.r, color.g, color.b}) {
        if (text.size() > 1)
            text += ", ";
        text += fixed6(component);
    }
    text += '}';
    return text;
}

std::string pathStringRepresentation(const platform::BezierPath& path)
{
    using platform::numbers::fixed6;
    std::string text;
    text.reserve(path.elementCount() * 24);
    const auto point = [&](platform::Point p) {
        text += ' ';
        text += fixed6(p.x);
        text += ' ';
        text += fixed6(p.y);
    };
    // Every piece brings its own leading space, so a non-empty path starts with one: a move to (1,
    // 2) and a close give " M 1.000000 2.000000 Z". An empty path gives an empty string.
    for (const platform::PathElement& element : path.elements()) {
        switch (element.type) {
        case platform::PathElementType::MoveTo:
            text += " M";
            point(element.points[0]);
            break;
        case platform::PathElementType::LineTo:
            text += " L";
            point(element.points[0]);
            break;
        case platform::PathElementType::CurveTo:
            text += " C";
            point(element.points[0]);
            point(element.points[1]);
            point(element.points[2]);
            break;
        case platform::PathElementType::ClosePath:
            text += " Z";
            break;
        }
    }
    return text;
}

std::string dataStringRepresentation(const QByteArray& data)
{
    return Base64Representation(data).toStdString();
}

std::string imageStringRepresentation(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is compressed to PNG in memory first. A null picture or a failed save gives an
    // empty string rather than an error, so callers cannot tell the two apart.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return std::string();
    return dataStringRepresentation(png);
}

std::string numberStringRepresentation(double value)
{
    return platform::numbers::shortest(value);
}

} // namespace quillray::archive
