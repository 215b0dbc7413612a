#pragma once
// PDF pages drawn outside the program. What the PDF renderer spends on a page cannot be told
// from the data beforehand (a page of a few KB may unpack to hundreds of MB of drawing), so the
// page is drawn by a helper program (pdf_page_helper), in a process of its own under a memory
// limit and killed when it takes longer than the time limit, as desktop thumbnailers do; the
// program only receives the pixels, at most maxPicturePixels of them. A page the helper cannot
// draw within its limits is refused with a log line that says why.
//
// The helper is looked for beside the executable, then at ../lib/<project>/ of its folder, as
// installed: never at a place compiled in or named from outside.
#include "platform/desktop/PictureDecoder.h"

#include <QByteArray>
#include <QSize>

#include <chrono>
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

// The time of the PDF helper that one operation (a paste, a drop) spends on all the pages it
// draws together: while one is in scope on a thread, each page there gets at most what is
// left of it, and none once it is spent. Scopes do not nest: an inner one is ignored.
class PdfTimeBudget {
public:
    explicit PdfTimeBudget(std::chrono::milliseconds total = PdfPageLimits{}.time);
    ~PdfTimeBudget();
    PdfTimeBudget(const PdfTimeBudget&) = delete;
    PdfTimeBudget& operator=(const PdfTimeBudget&) = delete;

private:
    bool outermost_ = false;
};

// The first page drawn as asked. Any thread.
DecodedPicture renderPdfPage(const QByteArray& data, const PdfPageRequest& request);
// The first page's declared size (its points at 72 dpi), nothing drawn; empty when the data
// holds no page the helper reads within its limits. Any thread.
QSize pdfPageSize(const QByteArray& data, const PdfPageLimits& limits = {});

// Whether the bytes begin like PDF data: "%PDF" within the first 1024 bytes, where PDF
// readers look for it.
bool looksLikePdf(const QByteArray& head);

// Where the helper is looked for, in order.
std::vector<std::string> pdfPageHelperPlaces();

} // namespace platform
