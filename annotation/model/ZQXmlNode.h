#pragma once
// The small XML tree behind the graphic archive. Elements keep their attributes in the order
// they were set, so a written archive is the same bytes from run to run. The reader builds the
// tree from outside input: no DOCTYPE, no entity beyond the predefined ones, a bounded depth,
// and whitespace-only text dropped (archives are written pretty-printed).
#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillray {

class ZQXmlElement {
public:
    explicit ZQXmlElement(std::string name);
    ~ZQXmlElement();
    ZQXmlElement(const ZQXmlElement&) = delete;
    ZQXmlElement& operator=(const ZQXmlElement&) = delete;

    const std::string& name() const { return name_; }

    using Attribute = std::pair<std::string, std::string>;
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // The value of the attribute of that name, or nullptr.
    const std::string* attribute(std::string_view name) const;
    // Sets the value in place when the attribute exists, else appends it.
    void setAttribute(std::string_view name, std::string value);

    // The element's character data (the concatenation of its text pieces).
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }
    void appendText(std::string_view text) { text_.append(text); }

    const std::vector<std::unique_ptr<ZQXmlElement>>& children() const { return children_; }
    ZQXmlElement& appendChild(std::unique_ptr<ZQXmlElement> child);
    // The first child element of that name, or nullptr.
    ZQXmlElement* firstChild(std::string_view name) const;
    // Removes the first child of that name; answers whether there was one.
    bool removeFirstChild(std::string_view name);

    // Whether pretty-printed output leaves the inside of this element as it stands: no line
    // breaks or indentation between its children (mixed content whose blanks count, such as
    // an SVG text line). The element itself is indented as usual. Not kept by the reader.
    bool writtenInline() const { return writtenInline_; }
    void setWrittenInline(bool writtenInline) { writtenInline_ = writtenInline; }

private:
    std::string name_;
    std::vector<Attribute> attributes_;
    std::string text_;
    std::vector<std::unique_ptr<ZQXmlElement>> children_;
    bool writtenInline_ = false;
};

class ZQXmlDocument {
public:
    // Deepest element nesting the reader accepts (the root element is depth 1).
    static constexpr int maximumDepth = 512;
    // Most elements the reader builds: what a document of many graphics costs is mostly its
    // elements, so a longer one is refused before any of them is built.
    static constexpr std::size_t maximumElements = 250000;

    ZQXmlDocument() = default;
    explicit ZQXmlDocument(std::unique_ptr<ZQXmlElement> root);

    ZQXmlElement* rootElement() const { return root_.get(); }
    void setRootElement(std::unique_ptr<ZQXmlElement> root) { root_ = std::move(root); }

    // Comments at document level after the root element.
    const std::vector<std::string>& trailingComments() const { return trailingComments_; }
    void addTrailingComment(std::string text) { trailingComments_.push_back(std::move(text)); }

    // UTF-8 with the XML declaration; pretty-printed (four-blank indentation) when asked.
    QByteArray XMLData(bool prettyPrinted = true) const;

    struct ParseResult {
        std::unique_ptr<ZQXmlDocument> document;
        std::string error; // empty when document is set
        bool ok() const { return document != nullptr; }
    };
    // Parses bytes from outside the program. A DOCTYPE, an entity reference that is not one
    // of the predefined five, a nesting deeper than maximumDepth, more than maximumElements
    // elements or anything that is not well-formed XML gives an error and no document.
    static ParseResult parse(QByteArrayView bytes);

private:
    std::unique_ptr<ZQXmlElement> root_;
    std::vector<std::string> trailingComments_;
};

} // namespace quillray
