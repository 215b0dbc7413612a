#include "annotation/model/ZQXmlNode.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace quillray {

ZQXmlElement::ZQXmlElement(std::string name)
    : name_(std::move(name))
{
}

ZQXmlElement::~ZQXmlElement()
{
    // Frees the subtree without recursing, so a deep tree cannot exhaust the stack.
    std::vector<std::unique_ptr<ZQXmlElement>> pending = std::move(children_);
    while (!pending.empty()) {
        std::unique_ptr<ZQXmlElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->children_)
            pending.push_back(std::move(child));
        element->children_.clear();
    }
}

const std::string* ZQXmlElement::attribute(std::string_view name) const
{
    for (const auto& [key, value] : attributes_)
        if (key == name)
            return &value;
    return nullptr;
}

void ZQXmlElement::setAttribute(std::string_view name, std::string value)
{
    for (auto& [key, old] : attributes_) {
        if (key == name) {
            old = std::move(value);
            return;
        }
    }
    attributes_.emplace_back(std::string(name), std::move(value));
}

ZQXmlElement& ZQXmlElement::appendChild(std::unique_ptr<ZQXmlElement> child)
{
    children_.push_back(std::move(child));
    return *children_.back();
}

ZQXmlElement* ZQXmlElement::firstChild(std::string_view name) const
{
    for (const auto& child : children_)
        if (child->name() == name)
            return child.get();
    return nullptr;
}

bool ZQXmlElement::removeFirstChild(std::string_view name)
{
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& child) { return child->name() == name; });
    if (it == children_.end())
        return false;
    children_.erase(it);
    return true;
}

ZQXmlDocument::ZQXmlDocument(std::unique_ptr<ZQXmlElement> root)
    : root_(std::move(root))
{
}

namespace {

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A carriage return written as itself would come back as a line feed (XML normalises line
// ends), so it goes out as a character reference.
void writeText(QXmlStreamWriter& writer, const std::string& text)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t cr = text.find('\r', start);
        const std::size_t end = cr == std::string::npos ? text.size() : cr;
        if (end > start)
            writer.writeCharacters(qs(text.substr(start, end - start)));
        if (cr == std::string::npos)
            break;
        writer.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
}

void writeElement(QXmlStreamWriter& writer, const ZQXmlElement& element)
{
    if (element.children().empty() && element.text().empty()) {
        writer.writeEmptyElement(qs(element.name()));
        for (const auto& [key, value] : element.attributes())
            writer.writeAttribute(qs(key), qs(value));
        return;
    }
    writer.writeStartElement(qs(element.name()));
    for (const auto& [key, value] : element.attributes())
        writer.writeAttribute(qs(key), qs(value));
    if (!element.text().empty())
        writeText(writer, element.text());
    for (const auto& child : element.children())
        writeElement(writer, *child);
    writer.writeEndElement();
}

// A sink that appends to a byte array, which then grows geometrically; a writer on a byte
// array (through QBuffer) reallocates it for nearly every piece written.
class AppendingDevice : public QIODevice {
public:
    explicit AppendingDevice(QByteArray& bytes)
        : bytes_(bytes)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        bytes_.append(data, static_cast<qsizetype>(length));
        return length;
    }

private:
    QByteArray& bytes_;
};

bool isXmlBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool allBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), isXmlBlank);
}

} // namespace

QByteArray ZQXmlDocument::XMLData(bool prettyPrinted) const
{
    QByteArray bytes;
    AppendingDevice device(bytes);
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(prettyPrinted);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument(QStringLiteral("1.0"));
    if (root_)
        writeElement(writer, *root_);
    for (const auto& comment : trailingComments_)
        writer.writeComment(qs(comment));
    writer.writeEndDocument();
    return bytes;
}

ZQXmlDocument::ParseResult ZQXmlDocument::parse(QByteArrayView bytes)
{
    ParseResult result;
    auto document = std::make_unique<ZQXmlDocument>();
    // A view of the caller's bytes, without a copy.
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    QXmlStreamReader reader(raw);
    reader.setNamespaceProcessing(false);

    std::vector<ZQXmlElement*> open; // the chain of open elements, outermost first
    QString pendingText;             // adjacent character data, judged as one piece
    const auto flushText = [&] {
        if (!open.empty() && !pendingText.isEmpty() && !allBlank(pendingText))
            open.back()->appendText(pendingText.toStdString());
        pendingText.clear();
    };
    const auto fail = [&](const std::string& message) {
        result.error = message;
        return std::move(result);
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return fail("A graphic archive may not carry a document type declaration");
        case QXmlStreamReader::EntityReference:
            return fail("Unknown entity reference &" + reader.name().toString().toStdString() + ";");
        case QXmlStreamReader::StartElement: {
            flushText();
            if (static_cast<int>(open.size()) >= maximumDepth)
                return fail("Elements are nested deeper than " + std::to_string(maximumDepth) + " levels");
            auto element = std::make_unique<ZQXmlElement>(reader.qualifiedName().toString().toStdString());
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->setAttribute(attribute.qualifiedName().toString().toStdString(),
                                      attribute.value().toString().toStdString());
            ZQXmlElement* raw = element.get();
            if (open.empty())
                document->setRootElement(std::move(element));
            else
                open.back()->appendChild(std::move(element));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            flushText();
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            pendingText += reader.text();
            break;
        case QXmlStreamReader::Comment:
            flushText();
            if (open.empty() && document->rootElement())
                document->addTrailingComment(reader.text().toString().toStdString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            flushText();
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        return fail("XML error at line " + std::to_string(reader.lineNumber()) + ", column "
                    + std::to_string(reader.columnNumber()) + ": "
                    + reader.errorString().toStdString());
    }
    if (!document->rootElement())
        return fail("The document has no root element");
    result.document = std::move(document);
    return result;
}

} // namespace quillray
