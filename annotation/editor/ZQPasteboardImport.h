#pragma once
// What the editor's import reads from a pasteboard that carries foreign content (files,
// pictures, PDF, links, rich and plain text), shared by paste and drop: the content of each of
// the editor's pasteboard types, the kinds of files a file list names, and the size of a text
// as the text graphics lay it out.
#include "annotation/model/ZQDocUnarchiver.h"
#include "platform/geometry/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTextDocument;

namespace platform {
class Pasteboard;
struct PasteboardReadLimits;
}

namespace quillray {

// The first of the editor's pasteboard types the pasteboard offers; empty when none.
std::string firstOfferedPboardType(const platform::Pasteboard& pasteboard);

// The bytes of a pasteboard type: those of the first of its formats the pasteboard offers
// (for a URI list, only when it is of the type's kind); none when it offers none.
std::optional<QByteArray> dataForPboardType(const platform::Pasteboard& pasteboard, const std::string& type);

// Reads from the pasteboard what a paste of it reads (the formats that tell its type and those
// of that type), changing nothing.
void readPastedFormats(const platform::Pasteboard& pasteboard);
// What a paste reads of the clipboard: each format up to the most bytes its reader takes (plain
// text: three bytes a character of maximumPastedTextLength; any other: the largest input
// bound of the outside content, 64 MiB), within the clipboard's deadline.
platform::PasteboardReadLimits pastedFormatLimits();
// The log line of a pasted format dropped for its size: the refusal of the content it carries.
void logPastedFormatPastBound(const std::string& format, std::size_t bound);

// The local files of a file list ("text/uri-list"), in order.
std::vector<QString> filesOfUriList(const QByteArray& bytes);

enum class ZQImportFileKind { Image, Sound, Movie, GraphicFile, Other };
// By the file name's suffix (case does not matter): a picture format Qt reads, a sound, a
// movie, a graphic file (exactly "zqg"), or anything else.
ZQImportFileKind importFileKind(const QString& path);
// The picture of an image file; null when it does not load or is no regular file.
QImage imageOfFile(const QString& path);
// Whether an image file reads as a picture within the bound, told from its header alone.
bool imageFileLooksReadable(const QString& path);
// The picture in bytes of any format Qt reads (TIFF, PNG, the first page of a PDF, ...);
// null when they hold none.
QImage imageOfData(const QByteArray& bytes);
// The picture of the pasteboard's image type (NSTIFFPboardType, NSPDFPboardType and those
// without a counterpart here); null when it holds none.
QImage imageOfPboardType(const platform::Pasteboard& pasteboard, const std::string& type);

// The link of NSURLPboardType, completed with "http:" when it has no scheme: "http:" + s for
// a text s beginning with "//", "http://" + s for any other. None when there is no link.
std::optional<QUrl> linkOfPasteboard(const platform::Pasteboard& pasteboard);
QUrl completedLink(const QString& text);

// The longest text a paste or a drop lays out, in characters, all its texts together (each
// takes what the others left): a longer one is not placed, and the log says so.
inline constexpr std::size_t maximumPastedTextLength = archive::maximumRichTextLength;

// The rich text of NSRTFPboardType; none when there is none, it does not read or it is longer
// than maximumPastedTextLength (reading stops there).
std::shared_ptr<QTextDocument> richTextOfPasteboard(const platform::Pasteboard& pasteboard);
// The plain text of NSStringPboardType (UTF-8); empty when there is none or it is longer than
// maximumPastedTextLength.
QString plainTextOfPasteboard(const platform::Pasteboard& pasteboard);

// The size a text takes laid out without a width limit at 72 dpi, as text graphics lay out.
platform::Size laidOutTextSize(QTextDocument& text);

} // namespace quillray
