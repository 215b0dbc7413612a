#pragma once
// Outside pictures decoded outside the program: PDF pages and every other picture the image
// reader takes (PNG, JPEG, GIF, MNG, SVG, JPEG 2000, ...). What the PDF renderer spends on a page cannot be told
// from the data beforehand (a page of a few KB may unpack to hundreds of MB of drawing), so the
// page is drawn by a helper program (pdf_page_helper), in a process of its own under a memory
// limit and killed when it takes longer than the time limit, as desktop thumbnailers do; the
// program only receives the pixels, at most maxPicturePixels of them. The same holds for every
// other decoder: a picture of a few KB may cost gigabytes to decode (compressed text chunks,
// magnification, many scans or objects). A picture the helper cannot decode within its limits
// is refused with a log line that says why.
//
// The helper is looked for beside the executable, then at ../lib/<project>/ of its folder, as
// installed: never at a place compiled in or named from outside.
#include "platform/desktop/PictureDecoder.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int sanitizerSlowdown = 4;
#else
inline constexpr int sanitizerSlowdown = 1;
#endif

struct PdfPageLimits {
    // The helper's address space (RLIMIT_AS). Not applied in sanitizer builds, whose runtime
    // reserves terabytes of address space up front.
    std::uint64_t memoryBytes = 512ull * 1024 * 1024;
    // From the helper's start until its last pixel: past it, the helper is killed. It runs on
    // the calling thread (the interface thread for a paste or a drop), which it holds that
    // long at most. A sanitizer build's helper starts and draws several times slower and is
    // given four times as long.
    std::chrono::milliseconds time{1500 * sanitizerSlowdown};
};

struct PdfPageRequest {
    // The size to draw the page at; empty: its declared size fitted into fitBounds.
    QSize size;
    QSize fitBounds;
    PdfPageLimits limits;
};

// What one operation (a paste, a drop) spends on all the outside pictures it brings together:
// the helper's time and the pixels handed back. While one is in scope on a thread, each
// picture there gets at most what is left of both, and none once either is spent. Scopes do
// not nest: an inner one is ignored.
class OutsideContentBudget {
public:
    explicit OutsideContentBudget(std::chrono::milliseconds time = PdfPageLimits{}.time,
                                  std::int64_t pixels = maxPicturePixels);
    ~OutsideContentBudget();
    OutsideContentBudget(const OutsideContentBudget&) = delete;
    OutsideContentBudget& operator=(const OutsideContentBudget&) = delete;

    // Whether a budget is in scope on this thread and its time is spent.
    static bool timeIsSpent();
    // The characters of text the operation may still lay out, of at most `bound` (all its
    // texts together: their layout is what they cost); `bound` when no budget is in scope.
    static std::size_t textCharactersLeft(std::size_t bound);
    static void spendTextCharacters(std::size_t count);

private:
    bool outermost_ = false;
};

struct PictureHelperRequest {
    // The reader's format ("png"); empty: told by the content (as is a name that does not
    // match the content).
    QByteArray format;
    // A vector picture's size in pixels; empty: its declared size fitted into fitBounds.
    QSize vectorSize;
    QSize fitBounds;
    bool autoTransform = true;
    PdfPageLimits limits;
};

// Any outside picture decoded by the helper, with at most maxPicturePixels pixels (fewer when
// the operation's budget has fewer left). Any thread.
DecodedPicture decodePictureInHelper(const QByteArray& data, const PictureHelperRequest& request);

// The first page drawn as asked. Any thread.
DecodedPicture renderPdfPage(const QByteArray& data, const PdfPageRequest& request);
// The first page's declared size (its points at 72 dpi), nothing drawn; empty when the data
// holds no page the helper reads within its limits. Any thread.
QSize pdfPageSize(const QByteArray& data, const PdfPageLimits& limits = {});

// Whether the bytes begin like PDF data: "%PDF" within the first 1024 bytes, where PDF
// readers look for it.
bool looksLikePdf(const QByteArray& head);

// One run of a helper program under the limits: the data on its standard input, its standard
// output taken up to `bound` bytes (fewer once a "size" and an "image <w> <h>" line tell how
// many pixels follow). It leads a process group of its own, which is ended whole when the
// run is over, so that nothing it started outlives it; what it writes on standard error is
// kept up to 64 KB (past that it is ended), and its first line is the reason of a failure.
struct LimitedHelperRun {
    QByteArray output;
    std::string error; // empty when the helper ended well
    // Ended or refused for the limits (time, memory, output, pixels), not for the data.
    bool pastBound = false;
};
LimitedHelperRun runLimitedHelper(const std::string& program, const QStringList& arguments, const QByteArray& data,
                                  const PdfPageLimits& limits, qsizetype bound);

// Where the helper is looked for, in order.
std::vector<std::string> pdfPageHelperPlaces();

} // namespace platform
