/*
 * Turns foreign clipboard or drop content into what the editor places: file paths, images, links,
 * rich text or plain text. The type is settled first from what the pasteboard offers, then the
 * reader for that type fetches bytes, mostly through one lookup that walks the type's formats in
 * order of preference. The two text readers also draw on a shared character budget, so what one
 * text uses is gone for the next. Refusals show as null or empty results, and those for text size
 * or unreadable rich text are logged as well. The size limits and log lines for a paste are
 * derived from the same format table, so a change to a type's formats reaches them too.
 */
#include "annotation/editor/ZQPasteboardImport.h"

#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/desktop/Pasteboard.h"
#include "platform/desktop/PdfPageRenderer.h"
#include "platform/desktop/PictureDecoder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Rtf.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <set>

namespace quillray {

std::string firstOfferedPboardType(const platform::Pasteboard& pasteboard)
{
    // The overload takes a reader as well as the names, so it can fetch a format's bytes where the
    // name alone does not settle the type.
    return firstOfferedPboardType(pasteboard.types(),
                                  [&pasteboard](const std::string& format) { return pasteboard.dataForType(format); });
}

// The order of preference is that of formatsForPboardType, not the order in which the pasteboard
// lists its formats. A format that is offered but yields no bytes does not end the search; the
// next one is tried.
std::optional<QByteArray> dataForPboardType(const platform::Pasteboard& pasteboard, const std::string& type)
{
    const std::vector<std::string> offered = pasteboard.types();
    for (const std::string& format : formatsForPboardType(type)) {
        if (std::find(offered.begin(), offered.end(), format) == offered.end())
            continue;
        std::optional<QByteArray> bytes = pasteboard.dataForType(format);
        if (!bytes)
            continue;
        // One URI list format serves both files and links. A list that names files is taken for
        // NSFilenamesPboardType and passed over for any other type; a list that does not is passed
        // over for NSFilenamesPboardType.
        if (format == "text/uri-list" && uriListNamesFiles(*bytes) != (type == "NSFilenamesPboardType"))
            continue;
        return bytes;
    }
    return std::nullopt;
}

// The results are dropped because only the act of reading matters here. The calls must stay in
// step with the readers below, or a paste would ask for a format this pass had not read.
void readPastedFormats(const platform::Pasteboard& pasteboard)
{
    const std::string type = firstOfferedPboardType(pasteboard);
    if (type.empty())
        return;
    if (type == "ZQGraphicPboardType") {
        pasteboard.dataForType(ZQGraphicPboardType);
        return;
    }
    dataForPboardType(pasteboard, type);
    // The link reader also tries text/x-moz-url by itself, apart from the lookup above, so it is
    // run as a whole.
    if (type == "NSURLPboardType")
        linkOfPasteboard(pasteboard);
}

platform::PasteboardReadLimits pastedFormatLimits()
{
    platform::PasteboardReadLimits limits;
    limits.maximumBytes = [](const std::string& format) {
        const std::vector<std::string>& text = formatsForPboardType("NSStringPboardType");
        if (std::find(text.begin(), text.end(), format) != text.end())
            return 3 * maximumPastedTextLength;
        // One bound covers all the formats that are not plain text: the largest of the three, so
        // that none is cut below what its own reader accepts. The cast gives std::max a single
        // type to compare.
        return std::size_t(std::max({platform::maxPictureBytes, platform::maxPdfBytes,
                                     std::int64_t(platform::rtf::maximumInputSize)}));
    };
    return limits;
}

void logPastedFormatPastBound(const std::string& format, std::size_t bound)
{
    // A format may belong to several types, so the order of the tests below decides which message
    // it gets: the first match wins.
    const auto isOf = [&format](const char* type) {
        const std::vector<std::string>& formats = formatsForPboardType(type);
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    const std::string size = "larger than " + std::to_string(bound) + " bytes";
    if (isOf("NSStringPboardType"))
        platform::log::warning("Quillray3: the text is not placed: it is " + size + ", longer than "
                               + std::to_string(maximumPastedTextLength) + " characters");
    else if (isOf("NSRTFPboardType"))
        platform::log::warning("Quillray3: the rich text is not placed: it is " + size);
    else if (isOf("ZQGraphicPboardType"))
        platform::log::warning("Paste: the clipboard's graphics do not read: they are " + size);
    else if (isOf("NSTIFFPboardType") || isOf("NSPDFPboardType"))
        platform::log::warning("picture refused: the clipboard's " + format + " is " + size);
    else
        platform::log::warning("Paste: the clipboard's content (" + format + ") is not read: it is " + size);
}

namespace {

// The entries of a URI list: its lines without comments and blanks.
std::vector<QString> entriesOfUriList(const QByteArray& bytes)
{
    std::vector<QString> out;
    for (const QByteArray& line : bytes.split('\n')) {
        // Trimming also removes the carriage return left by CRLF line ends, and it comes before
        // the '#' test, so an indented comment is dropped too.
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            out.push_back(QString::fromUtf8(entry));
    }
    return out;
}

} // namespace

std::vector<QString> filesOfUriList(const QByteArray& bytes)
{
    std::vector<QString> files;
    for (const QString& entry : entriesOfUriList(bytes)) {
        const QUrl url(entry);
        // Entries with another scheme are left out silently, so the result can be shorter than the
        // list, or empty.
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    }
    return files;
}

ZQImportFileKind importFileKind(const QString& path)
{
    static const std::set<QString> sounds = {"wav",  "aif", "aiff", "aifc", "mp3", "m4a",
                                             "aac",  "ogg", "oga",  "flac", "opus"};
    static const std::set<QString> movies = {"mov", "qt",  "mp4", "m4v", "avi", "mpg", "mpeg", "mpe",
                                             "m1v", "m2v", "mkv", "webm", "wmv", "asf", "flv", "ogv",
                                             "3gp", "3g2", "dv",  "mts", "m2ts", "vob"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return ZQImportFileKind::Other;
    // Built once, on the first call, from the formats Qt reports at that moment. Image is tested
    // before sound and movie, so a suffix Qt can read as a picture counts as one even if it is
    // also in another set.
    static const std::set<QString> images = [] {
        std::set<QString> out;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            out.insert(QString::fromLatin1(format).toLower());
        return out;
    }();
    if (images.count(suffix))
        return ZQImportFileKind::Image;
    if (sounds.count(suffix))
        return ZQImportFileKind::Sound;
    if (movies.count(suffix))
        return ZQImportFileKind::Movie;
    // The suffix is taken again without lowering its case: "a.zqg" is a graphic file while "a.ZQG"
    // is Other, although "a.WAV" is still a sound.
    if (QFileInfo(path).suffix() == QLatin1String("zqg"))
        return ZQImportFileKind::GraphicFile;
    return ZQImportFileKind::Other;
}

QImage imageOfFile(const QString& path)
{
    return platform::decodePictureFile(path).image; // a pipe or device is no regular file
}

bool imageFileLooksReadable(const QString& path) { return platform::pictureFileLooksReadable(path); }

QImage imageOfData(const QByteArray& bytes) { return platform::decodePictureData(bytes).image; }

QImage imageOfPboardType(const platform::Pasteboard& pasteboard, const std::string& type)
{
    // Bytes that do not decode are treated like missing ones: the TIFF type then falls back to the
    // pasteboard's own image, and other types give a null image.
    if (std::optional<QByteArray> bytes = dataForPboardType(pasteboard, type)) {
        const QImage image = imageOfData(*bytes);
        if (!image.isNull())
            return image;
    }
    // A picture offered without bytes of its own (the desktop's image of a clipboard).
    return type == "NSTIFFPboardType" ? pasteboard.image() : QImage();
}

// Blank text gives an empty QUrl, which linkOfPasteboard relies on to report that there is no
// link. Text that already has a scheme is only trimmed.
QUrl completedLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    QUrl url(trimmed);
    if (!url.scheme().isEmpty())
        return url;
    const QString completed = trimmed.startsWith(QLatin1String("//")) ? QLatin1String("http:") + trimmed
                                                                       : QLatin1String("http://") + trimmed;
    return QUrl(completed);
}

namespace {

// "text/x-moz-url": the link, a line break and its title, in UTF-16 (as browsers write it) or
// UTF-8.
QString linkOfMozUrl(const QByteArray& bytes)
{
    QString text;
    // The encoding is told from the bytes. "ab" is 61 00 62 00 in little-endian UTF-16, an even
    // length with zero bytes, but 61 62 in UTF-8, with none. The line break before the title adds
    // a zero byte as well, even when the link has no ASCII.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0')) {
        QStringDecoder decode(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = decode(bytes);
    } else {
        text = QString::fromUtf8(bytes);
    }
    // Zero characters go before the trim, because they are not white space and one at the end
    // would shield a carriage return from it.
    return text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0)).trimmed();
}

} // namespace

std::optional<QUrl> linkOfPasteboard(const platform::Pasteboard& pasteboard)
{
    const std::vector<std::string> offered = pasteboard.types();
    const auto offers = [&](const char* format) {
        return std::find(offered.begin(), offered.end(), format) != offered.end();
    };
    QString text;
    if (offers("text/x-moz-url")) {
        if (std::optional<QByteArray> bytes = pasteboard.dataForType("text/x-moz-url"))
            text = linkOfMozUrl(*bytes);
    }
    // The URI list is used when the first format is absent, gives no bytes or holds a blank link.
    // Only its first entry counts.
    if (text.isEmpty() && offers("text/uri-list")) {
        if (std::optional<QByteArray> bytes = pasteboard.dataForType("text/uri-list")) {
            const std::vector<QString> entries = entriesOfUriList(*bytes);
            if (!entries.empty())
                text = entries.front();
        }
    }
    const QUrl url = completedLink(text);
    if (url.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

std::shared_ptr<QTextDocument> richTextOfPasteboard(const platform::Pasteboard& pasteboard)
{
    const std::optional<QByteArray> bytes = dataForPboardType(pasteboard, "NSRTFPboardType");
    if (!bytes)
        return nullptr;
    // What earlier texts left of the shared allowance is the reader's limit, so a long document
    // stops during reading instead of being built whole and then refused.
    const std::size_t left = platform::OutsideContentBudget::textCharactersLeft(maximumPastedTextLength);
    platform::rtf::ReadResult read
        = platform::rtf::read(std::string_view(bytes->constData(), std::size_t(bytes->size())), left);
    if (!read.ok()) {
        platform::log::warning("Quillray3: the rich text is not placed: " + read.error);
        return nullptr;
    }
    // Spent only after a successful read, so a refused text takes nothing from those that follow.
    // The count must be taken before the document is moved out below. QTextDocument counts its
    // final paragraph separator, so even an empty document spends one.
    platform::OutsideContentBudget::spendTextCharacters(std::size_t(read.document->characterCount()));
    return std::shared_ptr<QTextDocument>(std::move(read.document));
}

QString plainTextOfPasteboard(const platform::Pasteboard& pasteboard)
{
    const std::optional<QByteArray> bytes = dataForPboardType(pasteboard, "NSStringPboardType");
    if (!bytes)
        return QString();
    // A UTF-8 byte sequence gives at least one UTF-16 unit for every three bytes: past that the
    // text is refused by its size, before it is converted.
    if (std::size_t(bytes->size()) > 3 * maximumPastedTextLength) {
        platform::log::warning("Quillray3: the text is not placed: its " + std::to_string(bytes->size())
                               + " bytes are longer than " + std::to_string(maximumPastedTextLength) + " characters");
        return QString();
    }
    QString text = QString::fromUtf8(*bytes);
    // The size test above uses the full maximum, so the converted text still has to be held
    // against what is left. With 10 characters left, a text of 10 is placed and leaves 0, while
    // one of 11 is refused and leaves the 10 untouched. Characters here are UTF-16 units, so one
    // outside the basic plane counts as two.
    const std::size_t left = platform::OutsideContentBudget::textCharactersLeft(maximumPastedTextLength);
    if (std::size_t(text.size()) > left) {
        platform::log::warning("Quillray3: the text is not placed: it is longer than " + std::to_string(left)
                               + " characters");
        return QString();
    }
    platform::OutsideContentBudget::spendTextCharacters(std::size_t(text.size()));
    return text;
}

// The layout manager is local while the text belongs to the caller and outlives it, so it is
// detached before returning. The size is read while the two are still attached.
platform::Size laidOutTextSize(QTextDocument& text)
{
    ZQTextLayoutManager manager;
    manager.attach(text);
    const platform::Size size = manager.usedSize();
    manager.detach();
    return size;
}

} // namespace quillray
