#include "platform/desktop/PdfPageRenderer.h"

#include "platform/foundation/ExecutablePlaces.h"
#include "platform/foundation/Log.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool addressLimitApplies = false;
#else
constexpr bool addressLimitApplies = true;
#endif

// The end of the time of the operation under way on this thread, when it has a budget.
thread_local std::optional<std::chrono::steady_clock::time_point> budgetEnd;

// The limits cut to what is left of the operation's time; none when that is spent.
std::optional<PdfPageLimits> withinBudget(PdfPageLimits limits)
{
    if (!budgetEnd)
        return limits;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*budgetEnd - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return std::nullopt;
    limits.time = std::min(limits.time, left);
    return limits;
}

std::string budgetSpent()
{
    return "the time for PDF pages of this paste or drop is spent";
}

// The helper's own lines: "size <w> <h>\n", "image <w> <h>\n".
constexpr qsizetype longestLine = 64;
constexpr qsizetype longestError = 1024;

std::string helperPath()
{
    for (const std::string& place : pdfPageHelperPlaces()) {
        std::error_code error;
        if (std::filesystem::is_regular_file(place, error))
            return place;
    }
    return {};
}

// "<word> <w> <h>\n" at the start of the bytes: the size and the line's length.
std::optional<std::pair<QSize, qsizetype>> sizeLine(const QByteArray& bytes, qsizetype from, const char* word)
{
    const qsizetype end = bytes.indexOf('\n', from);
    if (end < 0 || end - from > longestLine)
        return std::nullopt;
    const QList<QByteArray> parts = bytes.mid(from, end - from).split(' ');
    if (parts.size() != 3 || parts[0] != word)
        return std::nullopt;
    int wh[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const QByteArray& part = parts[i + 1];
        const auto [ptr, ec] = std::from_chars(part.constData(), part.constData() + part.size(), wh[i]);
        if (ec != std::errc() || ptr != part.constData() + part.size() || wh[i] <= 0)
            return std::nullopt;
    }
    return std::make_pair(QSize(wh[0], wh[1]), end + 1 - from);
}

struct HelperRun {
    QByteArray output;
    std::string error; // empty when the helper ended well
};

// Runs the helper over the data; its output is taken up to `bound` bytes, which the expected
// pixel count narrows as soon as the image line arrives.
HelperRun runHelper(const QByteArray& data, const QStringList& arguments, const PdfPageLimits& limits,
                    qsizetype bound)
{
    HelperRun run;
    const std::string helper = helperPath();
    if (helper.empty()) {
        run.error = "the PDF helper is not installed (looked for it at";
        for (const std::string& place : pdfPageHelperPlaces())
            run.error += " " + place;
        run.error += ")";
        return run;
    }
    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&] {
        return int(std::max<qint64>(0, limits.time.count() - clock.elapsed()));
    };

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const std::uint64_t memory = limits.memoryBytes;
    const rlim_t seconds = rlim_t(limits.time.count() / 1000 + 1);
    process.setChildProcessModifier([memory, seconds] {
        // Between fork and exec: only calls that are safe there.
        if (addressLimitApplies) {
            const rlimit space{rlim_t(memory), rlim_t(memory)};
            setrlimit(RLIMIT_AS, &space);
        }
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
    });
    process.start(QString::fromStdString(helper), arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(std::max(1, remaining()))) {
        run.error = "the PDF helper did not start: " + process.errorString().toStdString();
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    process.write(data);
    process.closeWriteChannel();

    qsizetype expected = bound;
    bool imageLineSeen = false;
    bool timedOut = false, tooLong = false;
    for (;;) {
        const QByteArray chunk = process.readAllStandardOutput();
        if (run.output.size() + chunk.size() > expected) {
            tooLong = true;
            break;
        }
        run.output.append(chunk);
        if (!imageLineSeen) {
            // The size line, then the image line tell how many bytes follow.
            if (const auto size = sizeLine(run.output, 0, "size")) {
                if (const auto image = sizeLine(run.output, size->second, "image")) {
                    imageLineSeen = true;
                    const std::int64_t pixels = std::int64_t(image->first.width()) * image->first.height();
                    if (pixels > maxPicturePixels) {
                        tooLong = true;
                        break;
                    }
                    expected = size->second + image->second + qsizetype(pixels * 4);
                    run.output.reserve(expected);
                }
            }
        }
        if (process.state() == QProcess::NotRunning)
            break;
        if (remaining() == 0) {
            timedOut = true;
            break;
        }
        process.waitForReadyRead(remaining());
    }
    if (!timedOut && !tooLong && process.state() != QProcess::NotRunning && !process.waitForFinished(std::max(1, remaining())))
        timedOut = true;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (timedOut) {
        run.error = "the PDF helper took longer than " + std::to_string(limits.time.count()) + " ms and was stopped";
    } else if (tooLong) {
        run.error = "the PDF helper wrote more than the page's pixels";
    } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QByteArray why = process.readAllStandardError().left(longestError).trimmed();
        if (why.isEmpty())
            why = process.exitStatus() == QProcess::CrashExit
                ? QByteArray("it ended abnormally, past its limits (") + QByteArray::number(qulonglong(limits.memoryBytes >> 20))
                    + " MB of address space, " + QByteArray::number(qlonglong(limits.time.count())) + " ms)"
                : QByteArray("it failed");
        run.error = "the PDF helper did not draw the page: " + why.toStdString();
    }
    if (!run.error.empty())
        run.output.clear();
    return run;
}

} // namespace

PdfTimeBudget::PdfTimeBudget(std::chrono::milliseconds total)
{
    if (budgetEnd)
        return;
    outermost_ = true;
    budgetEnd = std::chrono::steady_clock::now() + total;
}

PdfTimeBudget::~PdfTimeBudget()
{
    if (outermost_)
        budgetEnd.reset();
}

std::vector<std::string> pdfPageHelperPlaces()
{
    return placesBesideTheExecutable(PLATFORM_PDF_HELPER_FILE_NAME, PLATFORM_PDF_HELPER_INSTALLED_PATH);
}

bool looksLikePdf(const QByteArray& head) { return head.left(1024).contains("%PDF"); }

QSize pdfPageSize(const QByteArray& data, const PdfPageLimits& limits)
{
    if (data.isEmpty())
        return QSize();
    const std::optional<PdfPageLimits> within = withinBudget(limits);
    if (!within) {
        log::warning("PDF page size not read: " + budgetSpent());
        return QSize();
    }
    const HelperRun run = runHelper(data, {QStringLiteral("size")}, *within, longestLine);
    if (!run.error.empty()) {
        log::warning("PDF page size not read: " + run.error);
        return QSize();
    }
    const auto size = sizeLine(run.output, 0, "size");
    return size ? size->first : QSize();
}

DecodedPicture renderPdfPage(const QByteArray& data, const PdfPageRequest& request)
{
    if (data.isEmpty())
        return {QImage(), "the PDF data is empty"};
    QStringList arguments;
    QSize asked = request.size;
    if (!asked.isEmpty()) {
        if (std::int64_t(asked.width()) * asked.height() > maxPicturePixels) {
            std::string error = "the PDF page of " + std::to_string(asked.width()) + " x "
                + std::to_string(asked.height()) + " pixels is larger than the limit of "
                + std::to_string(maxPicturePixels) + " pixels";
            log::warning("picture refused: " + error);
            return {QImage(), std::move(error)};
        }
        arguments = {QStringLiteral("render"), QString::number(asked.width()), QString::number(asked.height())};
    } else {
        const QSize bounds = request.fitBounds.isEmpty() ? QSize(1920, 1080) : request.fitBounds;
        arguments = {QStringLiteral("fit"), QString::number(bounds.width()), QString::number(bounds.height())};
    }
    const std::optional<PdfPageLimits> within = withinBudget(request.limits);
    if (!within) {
        log::warning("PDF page not drawn: " + budgetSpent());
        return {QImage(), budgetSpent()};
    }
    HelperRun run = runHelper(data, arguments, *within, 2 * longestLine + qsizetype(maxPicturePixels * 4));
    if (!run.error.empty()) {
        log::warning("PDF page not drawn: " + run.error);
        return {QImage(), run.error};
    }
    const auto size = sizeLine(run.output, 0, "size");
    const auto image = size ? sizeLine(run.output, size->second, "image") : std::nullopt;
    const qsizetype offset = size && image ? size->second + image->second : 0;
    if (!image || (!asked.isEmpty() && image->first != asked)
        || run.output.size() != offset + qsizetype(std::int64_t(image->first.width()) * image->first.height() * 4)) {
        const std::string error = "the PDF helper's answer is not the page asked for";
        log::warning("PDF page not drawn: " + error);
        return {QImage(), error};
    }
    // The pixels stay in the helper's answer: the image wraps them without a copy and holds
    // the answer until it goes.
    auto* held = new QByteArray(std::move(run.output));
    QImage drawn(reinterpret_cast<const uchar*>(held->constData() + offset), image->first.width(),
                 image->first.height(), qsizetype(image->first.width()) * 4, QImage::Format_ARGB32_Premultiplied,
                 [](void* info) { delete static_cast<QByteArray*>(info); }, held);
    if (drawn.isNull())
        return {QImage(), "the PDF page's pixels do not make a picture"};
    return {std::move(drawn), {}};
}

} // namespace platform
