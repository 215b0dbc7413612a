#include "annotation/editor/ZQGraphicPboard.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/PropertyList.h"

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

ZQGraphicPboardReadResult readGraphicPboardData(QByteArrayView bytes)
{
    ZQGraphicPboardReadResult result;
    const platform::PropertyListReadResult list =
        platform::parsePropertyList(std::string_view(bytes.data(), std::size_t(bytes.size())));
    if (!list.ok() || !list.value.isArray())
        return result;
    for (const platform::PropertyList& item : list.value.array()) {
        if (item.type() != platform::PropertyList::Type::Data) {
            ++result.skipped;
            continue;
        }
        const auto& data = item.data();
        ZQDocUnarchiver::Result read = ZQDocUnarchiver::unarchiveObjectWithData(
            QByteArrayView(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
        if (read.readerError) {
            result.graphics.clear();
            result.error = read.error;
            return result;
        }
        auto graphic = std::dynamic_pointer_cast<ZQGraphic>(read.object);
        if (!graphic) {
            ++result.skipped;
            continue;
        }
        result.graphics.push_back(std::move(graphic));
    }
    return result;
}

const std::vector<std::string>& formatsForPboardType(std::string_view pboardType)
{
    static const std::map<std::string, std::vector<std::string>, std::less<>> formats = {
        {"ZQGraphicPboardType", {ZQGraphicPboardType}},
        {"NSFilenamesPboardType", {"text/uri-list"}},
        {"NSTIFFPboardType", {"image/tiff", "image/png", "application/x-qt-image"}},
        {"NSPDFPboardType", {"application/pdf"}},
        {"NSURLPboardType", {"text/x-moz-url", "text/uri-list"}},
        {"NSRTFPboardType", {"text/rtf", "application/rtf"}},
        {"NSStringPboardType", {"text/plain", "text/plain;charset=utf-8", "UTF8_STRING"}},
    };
    static const std::vector<std::string> none;
    const auto it = formats.find(pboardType);
    return it == formats.end() ? none : it->second;
}

namespace {

// Whether a URI list starts with a local file (a file list) rather than a link.
bool uriListNamesFiles(const QByteArray& bytes)
{
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        return QUrl(QString::fromUtf8(entry)).isLocalFile();
    }
    return false;
}

} // namespace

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

} // namespace quillray
