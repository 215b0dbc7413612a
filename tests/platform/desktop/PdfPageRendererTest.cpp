// PDF pages drawn by the helper program, in a process of its own under a memory and a time
// limit.
#include "platform/desktop/PdfPageRenderer.h"

#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"

#include "tests/support/PackedLinePagePdf.h"
#include "tests/support/ResidentPeak.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {

// A page of 200 x 100 points, red on its left half, white on its right.
QByteArray halfRedPdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
    // Without margins the writer's width and height cover the full page, so the fills below reach
    // its edges. Both are in the writer's device units, not points.
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::white);
    painter.fillRect(QRect(0, 0, writer.width() / 2, writer.height()), Qt::red);
    // Ending the painter finishes the document; the buffer holds a complete PDF only after this.
    painter.end();
    return buffer.data();
}

} // namespace

TEST(PdfPageRenderer, DrawsThePageAtTheAskedOrTheFittedSize)
{
    const QByteArray pdf = halfRedPdf();
    // The size is reported in points, independent of any size asked for when drawing.
    EXPECT_EQ(pdfPageSize(pdf), QSize(200, 100));
    struct Case {
        const char* name;
        QSize size, fitBounds;
        QSize drawn;
    };
    const Case cases[] = {
        {"asked", QSize(100, 50), QSize(), QSize(100, 50)},
        {"fitted into smaller bounds", QSize(), QSize(50, 50), QSize(50, 25)},
        {"never enlarged", QSize(), QSize(1000, 1000), QSize(200, 100)},
    };
    for (const Case& c : cases) {
        PdfPageRequest request;
        // An empty size means none was asked for, and the bounds decide. For 200 x 100 in 50 x 50
        // the smaller ratio, 50/200, wins and gives 50 x 25. In 1000 x 1000 the ratio would be 5,
        // but the page keeps its own size.
        request.size = c.size;
        request.fitBounds = c.fitBounds;
        const DecodedPicture page = renderPdfPage(pdf, request);
        ASSERT_TRUE(page.ok()) << c.name << ": " << page.error;
        ASSERT_EQ(page.image.size(), c.drawn) << c.name;
        // The samples lie in the middle of each half, away from the colour edge where smoothing
        // could mix them. For a 100 x 50 drawing they are at x = 25 and x = 75, y = 25.
        const QColor left = page.image.pixelColor(c.drawn.width() / 4, c.drawn.height() / 2);
        const QColor right = page.image.pixelColor(c.drawn.width() * 3 / 4, c.drawn.height() / 2);
        EXPECT_GT(left.red(), 200) << c.name;
        EXPECT_LT(left.green(), 60) << c.name;
        // Green tells the halves apart: red has none and white is full of it, while the red
        // channel is high in both.
        EXPECT_GT(right.green(), 200) << c.name;
    }
}

// Whatever keeps the helper from drawing ends it within its limits, and the answer says why.
TEST(PdfPageRenderer, APageTheHelperCannotDrawWithinItsLimitsIsRefusedWithTheReason)
{
    // The same page serves the time and memory cases; it must be expensive enough to draw that it
    // passes 400 ms.
    const QByteArray costly = testsupport::packedLinePagePdf(40);
    struct Case {
        const char* name;
        QByteArray data;
        PdfPageLimits limits;
        std::string why;
    };
    std::vector<Case> cases{
        {"no PDF", "%PDF-1.4 and nothing of a document", {}, "the picture helper did not decode it: "},
        {"past the time limit", costly, {512ull << 20, std::chrono::milliseconds(400)}, "took longer than 400 ms"},
    };
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizers take much memory of their own, so a 200 MiB limit would not measure the page in
    // such builds. The time limit is a generous 20 seconds so that memory runs out first.
    cases.push_back({"past the memory limit", costly, {200ull << 20, std::chrono::milliseconds(20000)},
                     "the picture helper did not decode it"});
#endif
    for (const Case& c : cases) {
        platform::testing::CapturingLogSink sink;
        Services::Override<LogSink> useSink{sink};
        PdfPageRequest request;
        request.size = QSize(612, 792);
        request.limits = c.limits;
        QElapsedTimer clock;
        clock.start();
        const DecodedPicture page = renderPdfPage(c.data, request);
        // One second of slack over the limit for starting and ending the helper: the 400 ms case
        // must return in under 1400 ms.
        EXPECT_LT(clock.elapsed(), c.limits.time.count() + 1000) << c.name;
        EXPECT_TRUE(page.image.isNull()) << c.name;
        EXPECT_NE(page.error.find(c.why), std::string::npos) << c.name << ": " << page.error;
        // The same reason reaches the caller and the log, so the two are compared in full.
        EXPECT_TRUE(sink.contains("PDF page not drawn: " + page.error)) << c.name;
        // Its size is read without drawing it: within a time that drawing it would pass many
        // times over, and that leaves a sanitizer build's slower start of the helper room.
        if (c.data == costly) {
            EXPECT_EQ(pdfPageSize(c.data, {512ull << 20, std::chrono::milliseconds(2000)}), QSize(612, 792)) << c.name;
        }
    }
}

namespace {

// Whether the process runs and is no zombie.
bool running(pid_t pid)
{
    // The process's stat line reads like "123 (sleep) S 1". The name may itself hold spaces or
    // brackets, so the last closing bracket is sought; the state letter stands two characters
    // after it, here S.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // No such entry means the process is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

} // namespace

TEST(PdfPageRenderer, AHelperRunEndsItsWholeProcessGroupAndBoundsWhatItWrites)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("grandchild");
    // Three seconds is far below the 30 that the scripts sleep, so a child that escaped would
    // still be running when it is looked for.
    const PdfPageLimits limits{512ull << 20, std::chrono::milliseconds(3000)};
    struct Case {
        const char* name;
        QString script;
        bool pastBound;
        std::string why;
    };
    // The background sleeps are detached from the standard streams so they do not hold the
    // helper's pipes open. The shell writes the child's process id to a file for the check after
    // the run.
    const Case cases[] = {
        // It answers and ends, leaving a child of its own behind.
        {"forks and ends", "sleep 30 </dev/null >/dev/null 2>&1 & echo $! >" + pidFile + "; echo size 1 1", false, ""},
        // It forks, then hangs past the time.
        {"forks and hangs", "sleep 30 </dev/null >/dev/null 2>&1 & echo $! >" + pidFile + "; exec sleep 30", true,
         "took longer than 3000 ms"},
        // A flood on its standard error ends it; the program keeps none of it.
        {"floods its error output", "exec yes an-error-line-that-repeats >&2", true, "ended abnormally"},
        {"says why it fails", "echo the-reason >&2; exit 1", false, "the-reason"},
        {"writes more than asked", "exec yes", true, "wrote more than"},
    };
    for (const Case& c : cases) {
        // Only the forking scripts write this file. Removing it keeps a later case from checking
        // the process id of an earlier one.
        QFile::remove(pidFile);
        const testsupport::ResidentGrowth growth;
        QElapsedTimer clock;
        clock.start();
        // The last argument bounds the output at 4096 bytes: "size 1 1" fits easily, while an
        // endless yes passes it at once.
        const LimitedHelperRun run = runLimitedHelper("/bin/sh", {QStringLiteral("-c"), c.script}, QByteArray("input"),
                                                      limits, 4096);
        EXPECT_LT(clock.elapsed(), limits.time.count() + 1000) << c.name;
        // Growth is measured in this process, so keeping the flooded output in memory would show
        // here.
        EXPECT_LT(growth.bytes(), testsupport::residentBound(50LL * 1024 * 1024)) << c.name;
        EXPECT_EQ(run.pastBound, c.pastBound) << c.name << ": " << run.error;
        if (c.why.empty())
            EXPECT_TRUE(run.error.empty()) << c.name << ": " << run.error;
        else
            EXPECT_NE(run.error.find(c.why), std::string::npos) << c.name << ": " << run.error;
        QFile written(pidFile);
        if (written.open(QIODevice::ReadOnly)) {
            const pid_t grandchild = pid_t(written.readAll().trimmed().toInt());
            // Text that is no number converts to 0, which is rejected here before it is looked up
            // as a process.
            ASSERT_GT(grandchild, 0) << c.name;
            // A killed process may take a moment to disappear, so it is polled for up to two
            // seconds before it counts as a survivor.
            QElapsedTimer gone;
            gone.start();
            while (running(grandchild) && gone.elapsed() < 2000)
                QThread::msleep(10);
            EXPECT_FALSE(running(grandchild)) << c.name << ": the helper's child outlived the run";
        }
    }
}
