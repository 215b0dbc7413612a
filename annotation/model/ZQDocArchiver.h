#pragma once
// Writer of the XML graphic archive that the clipboard, drag and drop and ".zqg" files carry.
// A keyed coder: each model object writes its keys through the KeyedEncoder calls and the
// writer turns them into elements and attributes of one XML document:
//
//   <zqi_graphic_doc platform="Mac OS X" archiver_version="1.0">
//       <zqi_graphic class_id="pen_graphic" angle="0" opacity="1.000000" ...>
//           <zqi_graphic-list class_id="array"/>
//           <zqi_stroke_color class_id="color">{1.000000, 1.000000, 0.000000, 0.000000}</zqi_stroke_color>
//           ...
//       </zqi_graphic>
//   </zqi_graphic_doc>
//   <!--Doc format-->
//
// Scalars become attributes of the current element, in the order they are written; values,
// objects and arrays become child elements named by their key. A value written again under a
// key that already names a child replaces that child, and the new one stands last; objects
// and arrays are never replaced. A writer serves one archive.
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQXmlNode.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillray {

class ZQDocArchiver final : public KeyedEncoder {
public:
    // The empty document: declaration, root element with its two attributes, the comment.
    ZQDocArchiver();
    ~ZQDocArchiver() override;

    // Writes the object under its own element name as the root element's one child.
    void encodeRootObject(const ZQArchivable& object);
    // Writes an array member under its element name. A member without one is a programming
    // error ("object(...) should handle selector 'xmlNodeName'").
    void encodeElement(const ZQArchivable* object);

    const ZQXmlDocument& xmlDoc() const { return *XMLDoc_; }
    // The document as pretty-printed UTF-8.
    QByteArray XMLData() const { return XMLDoc_->XMLData(true); }

    // One archive of one object, serialised.
    static QByteArray archivedDataWithRootObject(const ZQArchivable& object);

    // KeyedEncoder.
    void encodeObject(const ZQArchivable* object, std::string_view key) override;
    void encodeObjectArray(const std::vector<const ZQArchivable*>& objects,
                           std::string_view key) override;
    void encodeString(const std::optional<std::string>& value, std::string_view key) override;
    void encodeInt(int value, std::string_view key) override;
    void encodeFloat(float value, std::string_view key) override;
    void encodeDouble(double value, std::string_view key) override;
    void encodeBool(bool value, std::string_view key) override;
    void encodeColor(const std::optional<platform::Color>& value, std::string_view key) override;
    void encodeImage(const QImage& value, std::string_view key) override;
    void encodeData(const QByteArray& value, std::string_view key) override;
    void encodePath(const platform::BezierPath& value, std::string_view key) override;
    void encodeRichText(const QTextDocument* value, std::string_view key) override;

    // A number value element ("3", "0.5"); as an array member it is named "zqi_number".
    void encodeNumber(double value, std::string_view key) override;

private:
    // Writes an element's content with it as the current element (members of an array when
    // encodeArray), then adds it to the element that was current.
    void encodeChild(std::unique_ptr<ZQXmlElement> element, bool encodeArray,
                     const std::function<void()>& encodeContent);
    // A value element: class id and text form, replacing an earlier child of that key unless
    // the members of an array are being written.
    void encodeValue(std::string_view classId, std::string text, std::string_view key);

    std::unique_ptr<ZQXmlDocument> XMLDoc_;
    ZQXmlElement* CurrentElement_ = nullptr;
    bool EncodeArray_ = false;
};

} // namespace quillray
