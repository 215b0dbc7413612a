#include "annotation/editor/ZQGraphicPboard.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"

#include <QImageReader>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <map>

namespace quillray {

QByteArray graphicPboardData(const std::vector<std::shared_ptr<ZQGraphic>>& graphics)
{
    platform::PropertyList::Array items;
    items.reserve(graphics.size());
    for (const auto& g : graphics) {
        const QByteArray xml = ZQDocArchiver::archivedDataWithRootObject(*g);
        items.emplace_back(platform::PropertyList::Data(xml.begin(), xml.end()));
    }
    const auto written = platform::serializePropertyList(platform::PropertyList(std::move(items)));
    return QByteArray::fromStdString(written.text);
}

namespace {

// The Base64 texts of the data items when the bytes have exactly the plain form this program
// writes: the XML declaration, the plist DOCTYPE without an internal subset, <plist> holding one
// <array> of <data> elements, blanks between them, and nothing else. Anything else (comments,
// references, other elements, attributes) gives none, and the general reader takes the bytes.
// A large paste spends most of its time here otherwise, in the general reader's text handling.
std::optional<std::vector<std::string_view>> plainDataItems(std::string_view text)
{
    std::size_t at = 0;
    const auto blanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    };
    const auto take = [&](std::string_view token) {
        blanks();
        if (text.substr(at, token.size()) != token)
            return false;
        at += token.size();
        return true;
    };
    // Skips a "<?xml ...?>" or "<!DOCTYPE plist ...>" of plain characters.
    const auto skipMarkup = [&](std::string_view open, std::string_view close) {
        blanks();
        if (text.substr(at, open.size()) != open)
            return true; // absent
        const std::size_t end = text.find(close, at);
        if (end == std::string_view::npos)
            return false;
        const std::string_view inside = text.substr(at, end - at);
        if (inside.find_first_of("[<&", open.size()) != std::string_view::npos)
            return false;
        at = end + close.size();
        return true;
    };
    if (!skipMarkup("<?xml ", "?>") || !skipMarkup("<!DOCTYPE plist ", ">"))
        return std::nullopt;
    if (!take("<plist version=\"1.0\">"))
        return std::nullopt;
    std::vector<std::string_view> items;
    if (!take("<array/>")) {
        if (!take("<array>"))
            return std::nullopt;
        while (take("<data>")) {
            const std::size_t end = text.find('<', at);
            if (end == std::string_view::npos)
                return std::nullopt;
            items.push_back(text.substr(at, end - at));
            at = end;
            if (!take("</data>"))
                return std::nullopt;
        }
        if (!take("</array>"))
            return std::nullopt;
    }
    if (!take("</plist>"))
        return std::nullopt;
    blanks();
    if (at != text.size())
        return std::nullopt;
    return items;
}

} // namespace

ZQGraphicPboardReadResult readGraphicPboardData(QByteArrayView bytes)
{
    ZQGraphicPboardReadResult result;
    // The bound of every property list, for the plain form too, before any of it is read.
    if (std::size_t(bytes.size()) > platform::kPropertyListMaxBytes) {
        result.error = "The graphics' property list of " + std::to_string(bytes.size()) + " bytes is larger than "
            + std::to_string(platform::kPropertyListMaxBytes) + " bytes";
        return result;
    }
    const std::string_view text(bytes.data(), std::size_t(bytes.size()));
    platform::PropertyList::Array parsed;
    const auto tooMany = [&result](std::size_t items) {
        if (items <= maximumPlacedGraphics)
            return false;
        result.error = "The content holds " + std::to_string(items) + " separate graphics, more than the "
            + std::to_string(maximumPlacedGraphics) + " one paste or drop places";
        return true;
    };
    if (std::optional<std::vector<std::string_view>> plain = plainDataItems(text)) {
        if (tooMany(plain->size()))
            return result;
        for (std::string_view item : *plain) {
            std::optional<platform::PropertyList::Data> data = platform::decodeBase64(item);
            if (!data)
                return result; // as the general reader: not a property list at all
            parsed.emplace_back(std::move(*data));
        }
    } else {
        platform::PropertyListReadResult list = platform::parsePropertyList(text);
        if (!list.ok() || !list.value.isArray())
            return result;
        parsed = list.value.array();
        if (tooMany(parsed.size()))
            return result;
    }
    std::size_t objects = 0; // one bound for all the items together
    std::string firstSkipped; // why the first item left out was
    for (const platform::PropertyList& item : parsed) {
        if (item.type() != platform::PropertyList::Type::Data) {
            if (result.skipped++ == 0)
                firstSkipped = "an item is no data";
            continue;
        }
        const auto& data = item.data();
        ZQDocUnarchiver::Result read = ZQDocUnarchiver::unarchiveObjectWithData(
            QByteArrayView(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
        objects += read.objects;
        if (!read.readerError && objects > ZQDocUnarchiver::maximumObjects) {
            read.readerError = true;
            read.error = "The graphics hold more than " + std::to_string(ZQDocUnarchiver::maximumObjects) + " objects";
        }
        if (read.readerError) {
            result.graphics.clear();
            result.error = read.error;
            return result;
        }
        auto graphic = std::dynamic_pointer_cast<ZQGraphic>(read.object);
        if (!graphic) {
            if (result.skipped++ == 0)
                firstSkipped = read.error.empty() ? std::string("no graphic at its root") : read.error;
            continue;
        }
        result.graphics.push_back(std::move(graphic));
    }
    // Items are left out by themselves, and the log says so once for all of them.
    if (result.skipped > 0)
        platform::log::warning("Quillray3: " + std::to_string(result.skipped)
                               + " item(s) of the graphics are left out; the first: " + firstSkipped);
    return result;
}

namespace {

// TIFF first, then every other picture format Qt reads but PDF (a type of its own), then a
// picture Qt holds without bytes.
std::vector<std::string> imageFormats()
{
    std::vector<std::string> out{"image/tiff"};
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
        const std::string name = type.toStdString();
        if (name != "application/pdf" && std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    }
    out.push_back("application/x-qt-image");
    return out;
}

} // namespace

// A URI list of local files only is a file list; any other, or a browser's link, is a link.
// File wrappers (NSFileContentsPboardType) and PICT have no counterpart here: never offered.
const std::vector<std::string>& formatsForPboardType(std::string_view pboardType)
{
    static const std::map<std::string, std::vector<std::string>, std::less<>> formats = {
        {"ZQGraphicPboardType", {ZQGraphicPboardType}},
        {"NSFilenamesPboardType", {"text/uri-list"}},
        {"NSTIFFPboardType", imageFormats()},
        {"NSPDFPboardType", {"application/pdf"}},
        {"NSURLPboardType", {"text/x-moz-url", "text/uri-list"}},
        {"NSRTFPboardType", {"text/rtf", "application/rtf", "text/richtext"}},
        {"NSStringPboardType", {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}},
    };
    static const std::vector<std::string> none;
    const auto it = formats.find(pboardType);
    return it == formats.end() ? none : it->second;
}

bool uriListNamesFiles(const QByteArray& bytes)
{
    bool any = false;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        if (!QUrl(QString::fromUtf8(entry)).isLocalFile())
            return false;
        any = true;
    }
    return any;
}

std::string firstOfferedPboardType(const std::vector<std::string>& offered,
                                   const std::function<std::optional<QByteArray>(const std::string&)>& data)
{
    const auto isOffered = [&](const std::string& format) {
        return std::find(offered.begin(), offered.end(), format) != offered.end();
    };
    for (const std::string& type : ZQCanvasEditor::pasteboardTypes()) {
        for (const std::string& format : formatsForPboardType(type)) {
            if (!isOffered(format))
                continue;
            if (format == "text/uri-list") {
                const std::optional<QByteArray> list = data ? data(format) : std::nullopt;
                const bool files = list && uriListNamesFiles(*list);
                if (files != (type == "NSFilenamesPboardType"))
                    continue;
            }
            return type;
        }
    }
    return std::string();
}

namespace {

// Main thread only, as drags are.
const QMimeData* draggedMime = nullptr;
QPointF draggedImageOffset;

} // namespace

ZQDraggedImageOffsetScope::ZQDraggedImageOffsetScope(const QMimeData* mime, QPointF offset)
    : previousMime_(draggedMime), previousOffset_(draggedImageOffset)
{
    draggedMime = mime;
    draggedImageOffset = offset;
}

ZQDraggedImageOffsetScope::~ZQDraggedImageOffsetScope()
{
    draggedMime = previousMime_;
    draggedImageOffset = previousOffset_;
}

std::optional<QPointF> draggedImageOffsetForMimeData(const QMimeData* mime)
{
    if (!mime || mime != draggedMime)
        return std::nullopt;
    return draggedImageOffset;
}

} // namespace quillray
