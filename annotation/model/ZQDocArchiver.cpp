/*
 * Turns keyed encode calls into an XML tree by keeping a pointer to the element now being filled.
 * Scalars become attributes of that element and values become its children. An object or array
 * makes a new element current, lets its content write itself through the same calls, then returns
 * to the parent, so nesting in the model becomes nesting in the tree. The document is serialised
 * only when its data is asked for, after encoding.
 */
#include "annotation/model/ZQDocArchiver.h"

#include "annotation/model/ZQArchivable.h"
#include "annotation/model/ZQDocArchiverExtension.h"
#include "platform/foundation/ProgrammingError.h"

#include <cstdio>

namespace quillray {

namespace {

std::unique_ptr<ZQXmlElement> makeElement(std::string_view name, std::string_view classId)
{
    auto element = std::make_unique<ZQXmlElement>(std::string(name));
    element->setAttribute(archive::classIdAttribute, std::string(classId));
    return element;
}

// How an object is named in messages: its class id and address.
std::string describe(const ZQArchivable* object)
{
    if (!object)
        return "(null)";
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(object));
    // Appended ("<" + a temporary draws a false GCC 12 -Wrestrict warning).
    std::string text = "<";
    text += object->xmlClassName();
    text += ": ";
    text += address;
    text += '>';
    return text;
}

} // namespace

ZQDocArchiver::ZQDocArchiver()
    : XMLDoc_(std::make_unique<ZQXmlDocument>())
{
    auto root = std::make_unique<ZQXmlElement>(std::string(archive::rootElementName));
    root->setAttribute(archive::platformAttribute, std::string(archive::platformValue));
    root->setAttribute(archive::versionAttribute, std::string(archive::versionValue));
    // The raw pointer is taken before the move because root is null afterwards. It makes the root
    // element the parent of whatever is encoded first.
    CurrentElement_ = root.get();
    XMLDoc_->setRootElement(std::move(root));
    XMLDoc_->addTrailingComment(std::string(archive::documentComment));
}

ZQDocArchiver::~ZQDocArchiver() = default;

void ZQDocArchiver::encodeRootObject(const ZQArchivable& object)
{
    encodeObject(&object, object.xmlNodeName());
}

void ZQDocArchiver::encodeElement(const ZQArchivable* object)
{
    // A null member gets an empty name, so it meets the same check as an object without a name,
    // and the message shows it as "(null)".
    const std::string name = object ? object->xmlNodeName() : std::string();
    PLATFORM_ASSERT(!name.empty(),
                    "object(" + describe(object) + ") should handle selector 'xmlNodeName'");
    encodeObject(object, name);
}

QByteArray ZQDocArchiver::archivedDataWithRootObject(const ZQArchivable& object)
{
    ZQDocArchiver archiver;
    archiver.encodeRootObject(object);
    return archiver.XMLData();
}

void ZQDocArchiver::encodeObject(const ZQArchivable* object, std::string_view key)
{
    // A null object leaves no trace: its key is simply absent from the parent.
    if (!object)
        return;
    encodeChild(makeElement(key, object->xmlClassName()), false,
                [&] { object->encodeWithCoder(*this); });
}

void ZQDocArchiver::encodeObjectArray(const std::vector<const ZQArchivable*>& objects,
                                      std::string_view key)
{
    // An empty array still writes its element, so it stays distinct from an absent key. Null
    // members are not skipped here; they reach the name check in encodeElement.
    encodeChild(makeElement(key, archive::arrayClassName), true, [&] {
        for (const ZQArchivable* member : objects)
            encodeElement(member);
    });
}

// Saving the parent and the array flag on the call stack lets objects and arrays nest to any
// depth. For an object in an array in an object, the flag goes false, true, false, then back to
// true and false as the calls return.
void ZQDocArchiver::encodeChild(std::unique_ptr<ZQXmlElement> element, bool encodeArray,
                                const std::function<void()>& encodeContent)
{
    const bool savedEncodeArray = EncodeArray_;
    ZQXmlElement* parent = CurrentElement_;
    CurrentElement_ = element.get();
    EncodeArray_ = encodeArray;
    try {
        // The element joins the parent only after its content is complete. If the content throws,
        // the unfinished element is destroyed with this call, so the current element must be put
        // back first or it would dangle.
        encodeContent();
    } catch (...) {
        CurrentElement_ = parent;
        EncodeArray_ = savedEncodeArray;
        throw;
    }
    CurrentElement_ = parent;
    parent->appendChild(std::move(element));
    EncodeArray_ = savedEncodeArray;
}

void ZQDocArchiver::encodeValue(std::string_view classId, std::string text, std::string_view key)
{
    auto element = makeElement(key, classId);
    element->setText(std::move(text));
    // Outside an array a key names one value: writing "k" as 1 and then as 2 leaves only the 2,
    // placed last. With the array flag set, equal names stay side by side.
    if (!EncodeArray_)
        CurrentElement_->removeFirstChild(key);
    CurrentElement_->appendChild(std::move(element));
}

void ZQDocArchiver::encodeString(const std::optional<std::string>& value, std::string_view key)
{
    // Only a missing value is skipped; an empty string still writes its element, so the two stay
    // distinct.
    if (value)
        encodeValue(archive::stringClassName, *value, key);
}

void ZQDocArchiver::encodeInt(int value, std::string_view key)
{
    CurrentElement_->setAttribute(key, archive::intStringRepresentation(value));
}

void ZQDocArchiver::encodeFloat(float value, std::string_view key)
{
    CurrentElement_->setAttribute(key, archive::floatStringRepresentation(value));
}

void ZQDocArchiver::encodeDouble(double value, std::string_view key)
{
    // Narrowing to float limits precision to about seven significant digits: 16777217 is written
    // as 16777216. Use encodeNumber where the full double matters.
    encodeFloat(static_cast<float>(value), key);
}

void ZQDocArchiver::encodeBool(bool value, std::string_view key)
{
    CurrentElement_->setAttribute(key, archive::boolStringRepresentation(value));
}

void ZQDocArchiver::encodeColor(const std::optional<platform::Color>& value, std::string_view key)
{
    if (value)
        encodeValue(archive::colorClassName, archive::colorStringRepresentation(*value), key);
}

void ZQDocArchiver::encodeImage(const QImage& value, std::string_view key)
{
    if (!value.isNull())
        encodeValue(archive::imageClassName, archive::imageStringRepresentation(value), key);
}

void ZQDocArchiver::encodeData(const QByteArray& value, std::string_view key)
{
    // The test is for null, not for empty: an empty but non-null byte array still writes its
    // element.
    if (!value.isNull())
        encodeValue(archive::dataClassName, archive::dataStringRepresentation(value), key);
}

void ZQDocArchiver::encodePath(const platform::BezierPath& value, std::string_view key)
{
    encodeValue(archive::pathClassName, archive::pathStringRepresentation(value), key);
}

void ZQDocArchiver::encodeRichText(const QTextDocument* value, std::string_view key)
{
    if (value)
        encodeValue(archive::richTextClassName, archive::richTextStringRepresentation(*value), key);
}

void ZQDocArchiver::encodeNumber(double value, std::string_view key)
{
    encodeValue(archive::numberClassName, archive::numberStringRepresentation(value), key);
}

} // namespace quillray
