/*
 * Gets the size of a PDF page, or the pixels of a PDF page or other picture, from a helper process
 * held to limits of time, memory and output. The public functions cut the caller's limits to the
 * thread's budget, refuse early what is already spent or too large, and pass the helper its
 * arguments and the data. The answer is a size line, then, for a picture, an image line and raw
 * pixels of four bytes each, which become a QImage without a copy. The budget belongs to the
 * thread: OutsideContentBudget sets and clears it, and pictures that succeed spend from it.
 */
#include "platform/desktop/PdfPageRenderer.h"

#include "platform/foundation/ExecutablePlaces.h"
#include "platform/foundation/Log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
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

// What is left of the operation under way on this thread, when it has a budget: the end of
// its helper time and the pixels its pictures may still bring.
struct Budget {
    // A point in time rather than a duration, so whatever the thread does between two pictures
    // uses up the budget too.
    std::chrono::steady_clock::time_point end;
    // Falls only by pictures handed back; a failed one costs time but no pixels.
    std::int64_t pixels = 0;
    std::size_t textCharacters = 0; // spent
};
// Per thread, so a budget on one thread does not touch pictures decoded on another.
thread_local std::optional<Budget> budget;

// The limits cut to what is left of the operation's time; none when that is spent.
std::optional<PdfPageLimits> withinBudget(PdfPageLimits limits)
{
    if (!budget)
        return limits;
    // The cast drops fractions: with 0.9 ms left the count is 0, and the budget is taken as spent.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget->end - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return std::nullopt;
    // Only the time shrinks; the memory limit stays as given. A limit of 1500 ms with 400 ms left
    // becomes 400 ms.
    limits.time = std::min(limits.time, left);
    return limits;
}

std::string budgetSpent()
{
    return "the time for the pictures of this paste or drop is spent";
}

std::string pixelsSpent()
{
    return "the pixels for the pictures of this paste or drop are spent (at most "
        + std::to_string(maxPicturePixels) + " in all)";
}

// The most pixels the next picture may bring.
std::int64_t pixelsLeft() { return budget ? std::min(budget->pixels, maxPicturePixels) : maxPicturePixels; }

void spendPixels(QSize size)
{
    // The product is taken in 64 bits, and the count stops at zero: 1000 left less a picture of 40
    // x 30 gives 0, not -200.
    if (budget && !size.isEmpty())
        budget->pixels = std::max<std::int64_t>(0, budget->pixels - std::int64_t(size.width()) * size.height());
}

// The helper's own lines: "size <w> <h>\n", "image <w> <h>\n".
constexpr qsizetype longestLine = 64;
constexpr qsizetype longestError = 1024;
// What the helper may write on standard error: past it, the helper is ended (SIGXFSZ).
constexpr rlim_t longestErrorFile = 64 * 1024;
// The helper's status for a picture refused for its size.
constexpr int refusedForItsSize = 3;

std::string helperPath()
{
    // The first place that holds a regular file wins. With the error code a place that cannot be
    // looked at counts as having no helper instead of throwing, and an empty result means none was
    // found.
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
    // No line end yet and a malformed line give the same empty result, so the reading loop can
    // simply ask again when more bytes have come.
    if (end < 0 || end - from > longestLine)
        return std::nullopt;
    const QList<QByteArray> parts = bytes.mid(from, end - from).split(' ');
    // The image line names how its pixels hold alpha.
    const bool imageWord = std::strcmp(word, "image") == 0 && (parts.value(0) == "opaque" || parts.value(0) == "alpha");
    // The split is at single spaces, so a doubled space makes a fourth part and the line is
    // refused. The count is tested before the parts are indexed.
    if (parts.size() != 3 || (parts[0] != word && !imageWord))
        return std::nullopt;
    int wh[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const QByteArray& part = parts[i + 1];
        const auto [ptr, ec] = std::from_chars(part.constData(), part.constData() + part.size(), wh[i]);
        // The whole part must be a number that fits an int: "12x" stops short of the end, an
        // overflow sets the error, and zero or a minus sign fails the last test.
        if (ec != std::errc() || ptr != part.constData() + part.size() || wh[i] <= 0)
            return std::nullopt;
    }
    // The length is counted from `from` and takes in the line end: "size 10 20\n" gives 11, the
    // offset at which the image line starts.
    return std::make_pair(QSize(wh[0], wh[1]), end + 1 - from);
}

using HelperRun = LimitedHelperRun;

// Runs the helper over the data; its output is taken up to `bound` bytes, which the expected
// pixel count narrows as soon as the image line arrives. The helper leads a process group of
// its own, which is ended whole when it is done, so that nothing it forked outlives the run;
// its standard error goes to a file it may not grow past longestErrorFile.
} // namespace

// Blocks the calling thread until the run is over. A run that reports an error has an empty
// output, so callers need only test the error.
LimitedHelperRun runLimitedHelper(const std::string& helper, const QStringList& arguments, const QByteArray& data,
                                  const PdfPageLimits& limits, qsizetype bound)
{
    HelperRun run;
    QElapsedTimer clock;
    // Started before the error file and the process are made, so their cost counts against the
    // limit.
    clock.start();
    const auto remaining = [&] {
        // Held at zero because Qt's wait functions take a negative time as no limit at all.
        return int(std::max<qint64>(0, limits.time.count() - clock.elapsed()));
    };

    // Declared before the process, so it outlives it; the file is removed when this object goes.
    QTemporaryFile errors(QDir::tempPath() + QStringLiteral("/picture-helper-XXXXXX"));
    if (!errors.open()) {
        run.error = "the picture helper's error file cannot be made: " + errors.errorString().toStdString();
        return run;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(errors.fileName(), QIODevice::Truncate);
    const std::uint64_t memory = limits.memoryBytes;
    // RLIMIT_CPU counts whole seconds, so the time is rounded up and never falls below the limit:
    // 1500 ms gives 2 seconds, 400 ms gives 1.
    const rlim_t seconds = rlim_t(limits.time.count() / 1000 + 1);
    // Two plain numbers are captured by value, so the child needs nothing else of this function's
    // state. The resource limits set here stay in force through exec and so hold the helper
    // itself.
    process.setChildProcessModifier([memory, seconds] {
        // Between fork and exec: only calls that are safe there.
        setpgid(0, 0);
        if (addressLimitApplies) {
            const rlimit space{rlim_t(memory), rlim_t(memory)};
            setrlimit(RLIMIT_AS, &space);
        }
        const rlimit cpu{seconds, seconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
        // This holds for files, not pipes, so the pixels on standard output are bounded by the
        // reading loop instead.
        const rlimit file{longestErrorFile, longestErrorFile};
        setrlimit(RLIMIT_FSIZE, &file);
        // Past it the helper ends, whatever the program ignores.
        struct sigaction byDefault {};
        // A signal ignored by the parent stays ignored through exec, and the helper would then
        // outlive a write past the limit.
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGXFSZ, &byDefault, nullptr);
    });
    qint64 group = 0;
    // The whole group, the helper and whatever it started, ended at once.
    const auto endGroup = [&group] {
        // With a group of 0 the call would signal this program's own process group.
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
    };
    process.start(QString::fromStdString(helper), arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(std::max(1, remaining()))) {
        run.error = "the picture helper did not start: " + process.errorString().toStdString();
        // The group is not known yet, so the process is ended directly.
        process.kill();
        process.waitForFinished(1000);
        return run;
    }
    // The child made itself the leader of its group, so its process id is the group's id. It is
    // kept now because Qt reports 0 once the process has finished.
    group = process.processId();
    // The data is only queued here; the waits in the loop below send it. Closing the channel takes
    // effect after the queued bytes and gives the helper its end of input.
    process.write(data);
    process.closeWriteChannel();

    // Stays at the caller's bound until an image line arrives. A run that answers with a size line
    // alone keeps that bound and ends when the helper does.
    qsizetype expected = bound;
    bool imageLineSeen = false;
    bool timedOut = false, tooLong = false;
    for (;;) {
        const QByteArray chunk = process.readAllStandardOutput();
        // Tested before the bytes are added, so the output does not grow past what is expected. A
        // surplus that came along with the image line is caught on the next round.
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
                    // The pixel count is in 64 bits and tested before anything is reserved, so a
                    // huge announced size cannot claim memory.
                    if (pixels > maxPicturePixels || size->second + image->second + pixels * 4 > expected) {
                        tooLong = true;
                        break;
                    }
                    // For "size 10 20\n" and "image 10 20\n" this is 11 + 12 + 800 = 823 bytes.
                    expected = size->second + image->second + qsizetype(pixels * 4);
                    run.output.reserve(expected);
                }
            }
        } else if (run.output.size() == expected) {
            break; // every pixel is in: what the helper does still is not waited for
        }
        // Tested after the read above, so what the helper wrote just before it ended is taken in
        // first.
        if (process.state() == QProcess::NotRunning)
            break;
        if (remaining() == 0) {
            timedOut = true;
            break;
        }
        process.waitForReadyRead(remaining());
    }
    const bool complete = imageLineSeen && run.output.size() == expected;
    if (!timedOut && !tooLong && !complete && process.state() != QProcess::NotRunning
        && !process.waitForFinished(std::max(1, remaining())))
        timedOut = true;
    // Must be read before the group is killed: afterwards a helper stopped here would look like
    // one that crashed. A helper still busy after its last pixel is therefore no failure.
    const bool endedByItself = process.state() == QProcess::NotRunning;
    // Done even when the helper has ended by itself, as processes it started may still be running.
    endGroup();
    if (!endedByItself)
        process.waitForFinished(1000);
    // A bad exit status counts even when every pixel has arrived.
    const bool failed = endedByItself && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0);
    if (timedOut) {
        run.error = "the picture helper took longer than " + std::to_string(limits.time.count()) + " ms and was stopped";
        run.pastBound = true;
    } else if (tooLong) {
        run.error = "the picture helper wrote more than the picture's pixels";
        run.pastBound = true;
    } else if (failed) {
        errors.seek(0);
        QByteArray why = errors.read(longestError);
        if (const qsizetype end = why.indexOf('\n'); end >= 0)
            why.truncate(end); // its first line
        why = why.trimmed();
        const bool crashed = process.exitStatus() == QProcess::CrashExit;
        // The limits on processor time and error output end the helper by a signal, so an abnormal
        // end is put down to the limits, as is the status for a refused size.
        run.pastBound = crashed || process.exitCode() == refusedForItsSize;
        // After an abnormal end the helper's own words are replaced by the limits it ran under;
        // the shift turns bytes into MB, 536870912 into 512.
        if (why.isEmpty() || crashed)
            why = crashed ? QByteArray("it ended abnormally, past its limits (")
                    + QByteArray::number(qulonglong(limits.memoryBytes >> 20)) + " MB of address space, "
                    + QByteArray::number(qlonglong(limits.time.count())) + " ms)"
                          : QByteArray("it failed");
        run.error = "the picture helper did not decode it: " + why.toStdString();
    }
    // Part of a picture is not handed on.
    if (!run.error.empty())
        run.output.clear();
    return run;
}

namespace {

HelperRun runHelper(const QByteArray& data, const QStringList& arguments, const PdfPageLimits& limits,
                    qsizetype bound)
{
    const std::string helper = helperPath();
    if (helper.empty()) {
        HelperRun run;
        run.error = "the picture helper is not installed (looked for it at";
        // Every place that was tried goes into the message, so the log shows where the helper was
        // expected.
        for (const std::string& place : pdfPageHelperPlaces())
            run.error += " " + place;
        run.error += ")";
        return run;
    }
    return runLimitedHelper(helper, arguments, data, limits, bound);
}

// The pixels of the helper's answer as a picture, without a copy: the picture holds the
// answer until it goes. Null when the answer is not the picture asked for.
QImage pictureOfAnswer(QByteArray&& output, QSize asked)
{
    const auto size = sizeLine(output, 0, "size");
    const auto image = size ? sizeLine(output, size->second, "image") : std::nullopt;
    const qsizetype offset = size && image ? size->second + image->second : 0;
    // An empty `asked` takes any size. The byte count must match exactly, so the picture cannot
    // read past the answer.
    if (!image || (!asked.isEmpty() && image->first != asked)
        || output.size() != offset + qsizetype(std::int64_t(image->first.width()) * image->first.height() * 4))
        return QImage();
    // Six bytes tell the words apart: "opaque" fills them, "alpha " includes its space, and "image
    // " falls through to premultiplied alpha.
    const QByteArray kind = output.mid(size->second, 6);
    const QImage::Format format = kind == "opaque" ? QImage::Format_RGB32
        : kind.startsWith("alpha ")                 ? QImage::Format_ARGB32
                                                    : QImage::Format_ARGB32_Premultiplied;
    // The bytes move to the heap so that they outlive this call; the cleanup function given to the
    // picture deletes them with its last user.
    auto* held = new QByteArray(std::move(output));
    return QImage(reinterpret_cast<const uchar*>(held->constData() + offset), image->first.width(),
                  image->first.height(), qsizetype(image->first.width()) * 4, format,
                  [](void* info) { delete static_cast<QByteArray*>(info); }, held);
}

} // namespace

OutsideContentBudget::OutsideContentBudget(std::chrono::milliseconds time, std::int64_t pixels)
{
    // An inner scope leaves outermost_ false, so its destructor does not clear the outer scope's
    // budget.
    if (budget)
        return;
    outermost_ = true;
    budget = Budget{std::chrono::steady_clock::now() + time, pixels};
}

OutsideContentBudget::~OutsideContentBudget()
{
    // The budget is the thread's own, so the object must go on the thread that made it.
    if (outermost_)
        budget.reset();
}

bool OutsideContentBudget::timeIsSpent()
{
    // Without a budget the answer is false.
    return budget && budget->end <= std::chrono::steady_clock::now();
}

std::size_t OutsideContentBudget::textCharactersLeft(std::size_t bound)
{
    if (!budget)
        return bound;
    // Compared first because the subtraction is unsigned: 30 spent of 100 leaves 70, while 120
    // spent leaves 0 instead of wrapping to a huge number.
    return budget->textCharacters < bound ? bound - budget->textCharacters : 0;
}

void OutsideContentBudget::spendTextCharacters(std::size_t count)
{
    if (budget)
        budget->textCharacters += count;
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
    // One line is the whole answer, so its longest length is the bound. The call uses the budget's
    // time but none of its pixels.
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
    // Stays empty when the page is to be fitted into bounds, and the answer may then have whatever
    // size the helper chose.
    QSize asked = request.size;
    if (!asked.isEmpty()) {
        // Judged against the fixed maximum before the budget, so the message names the page's own
        // size.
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
        return {QImage(), budgetSpent(), true};
    }
    if (pixelsLeft() <= 0) {
        log::warning("PDF page not drawn: " + pixelsSpent());
        return {QImage(), pixelsSpent(), true};
    }
    // A size known beforehand is refused without starting the helper; a fitted page is held by the
    // output bound below.
    if (!asked.isEmpty() && std::int64_t(asked.width()) * asked.height() > pixelsLeft()) {
        log::warning("PDF page not drawn: " + pixelsSpent());
        return {QImage(), pixelsSpent(), true};
    }
    // Room for the two text lines and four bytes a pixel: with 1000 pixels left, 128 + 4000 = 4128
    // bytes.
    HelperRun run = runHelper(data, arguments, *within, 2 * longestLine + qsizetype(pixelsLeft() * 4));
    if (!run.error.empty()) {
        log::warning("PDF page not drawn: " + run.error);
        return {QImage(), run.error, run.pastBound};
    }
    QImage drawn = pictureOfAnswer(std::move(run.output), asked);
    if (drawn.isNull()) {
        const std::string error = "the picture helper's answer is not the page asked for";
        log::warning("PDF page not drawn: " + error);
        return {QImage(), error};
    }
    // Spent only on success, and before the picture is moved out, while its size can still be
    // read.
    spendPixels(drawn.size());
    return {std::move(drawn), {}};
}

DecodedPicture decodePictureInHelper(const QByteArray& data, const PictureHelperRequest& request)
{
    if (data.isEmpty())
        return {QImage(), "the picture is empty"};
    const std::optional<PdfPageLimits> within = withinBudget(request.limits);
    if (!within) {
        log::warning("picture refused: " + budgetSpent());
        return {QImage(), budgetSpent(), true};
    }
    // Used for the check of the declared size, as the helper's own bound and for the output bound,
    // so the three agree.
    const std::int64_t most = pixelsLeft();
    if (most <= 0) {
        log::warning("picture refused: " + pixelsSpent());
        return {QImage(), pixelsSpent(), true};
    }
    // A size the header declares is judged before any reader runs.
    const QSize declared = declaredPictureSize(data.left(64 * 1024));
    // A picture whose header tells no size goes on to the helper, which is told the same bound.
    if (declared.isValid() && std::int64_t(declared.width()) * declared.height() > most) {
        // When the budget has lowered the bound the message blames the budget; otherwise it names
        // the picture's size and the fixed limit.
        std::string error = most < maxPicturePixels ? pixelsSpent()
                                                    : "the picture of " + std::to_string(declared.width()) + " x "
                + std::to_string(declared.height()) + " pixels is larger than the limit of "
                + std::to_string(maxPicturePixels) + " pixels";
        log::warning("picture refused: " + error);
        return {QImage(), std::move(error), true};
    }
    // Only a plain reader name goes to the helper; any other reads by the content.
    QByteArray format = request.format.toLower();
    // "PNG" passes once in lower case; "svg+xml" does not, for its plus sign, and becomes "-".
    const bool plain = !format.isEmpty() && format.size() <= 16
        && std::all_of(format.begin(), format.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
    if (!plain)
        format = "-";
    const QSize bounds = request.fitBounds.isEmpty() ? QSize(1920, 1080) : request.fitBounds;
    // Zeros stand in for a missing size, so that the arguments after it keep their positions.
    const QSize shown = request.vectorSize.isEmpty() ? QSize(0, 0) : request.vectorSize;
    // The helper is given these by position, for instance: picture, the pixel bound, 1920, 1080,
    // 0, 0, 1, png.
    const QStringList arguments{QStringLiteral("picture"), QString::number(most), QString::number(bounds.width()),
                                QString::number(bounds.height()), QString::number(shown.width()),
                                QString::number(shown.height()), QString::number(request.autoTransform ? 1 : 0),
                                QString::fromLatin1(format)};
    HelperRun run = runHelper(data, arguments, *within, 2 * longestLine + qsizetype(most * 4));
    // The test below matches words in the helper's own message, so a change to that wording there
    // must be made here as well.
    if (!run.error.empty()) {
        // Past the operation's pixels, but within one picture's own bound: the budget says so.
        if (run.pastBound && most < maxPicturePixels && run.error.find("larger than the limit") != std::string::npos)
            run.error = pixelsSpent();
        log::warning("picture refused: " + run.error);
        return {QImage(), run.error, run.pastBound};
    }
    // No size is asked for, so any size is taken as long as the bytes match it.
    QImage picture = pictureOfAnswer(std::move(run.output), QSize());
    if (picture.isNull()) {
        const std::string error = "the picture helper's answer is no picture";
        log::warning("picture refused: " + error);
        return {QImage(), error};
    }
    spendPixels(picture.size());
    return {std::move(picture), {}};
}

} // namespace platform
