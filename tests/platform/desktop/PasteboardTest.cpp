// A drag's pasteboard asks the drag's content once per format, however often it is read: a
// source in another program answers each read over the window system, and need not answer a
// second one as it answered the first. A read of another program's clipboard runs while the
// event loop does: each format is fetched once, a silent owner is given up at the deadline, a
// format past its bound counts as not given, and an ended read calls nothing.
#include "platform/desktop/Pasteboard.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/TestingBackends.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// Content whose every read is counted; after the first read of a format it answers nothing,
// as a source that has let its data go does.
class OnceAnsweringMimeData : public QMimeData {
public:
    mutable std::map<QString, int> reads;
    mutable int formatLists = 0;

    QStringList formats() const override
    {
        ++formatLists;
        return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        if (reads[format]++ > 0)
            return QVariant();
        return format == "text/uri-list" ? QByteArray("file:///tmp/a.png\r\n") : QByteArray("a text");
    }
};

TEST(DragPasteboard, EachFormatIsAskedOnceAndAnswersTheSameBytesEveryTime)
{
    OnceAnsweringMimeData mime;
    const auto board = platform::Pasteboard::overMimeData(mime);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board->types(), (std::vector<std::string>{"text/uri-list", "text/plain"}));
        EXPECT_EQ(board->dataForType("text/uri-list"), QByteArray("file:///tmp/a.png\r\n"));
        EXPECT_EQ(board->dataForType("text/plain"), QByteArray("a text"));
        EXPECT_EQ(board->dataForType("image/png"), std::nullopt) << "not offered";
    }
    EXPECT_EQ(mime.reads["text/uri-list"], 1);
    EXPECT_EQ(mime.reads["text/plain"], 1);
    EXPECT_EQ(mime.reads.count("image/png"), 0u);
    EXPECT_EQ(mime.formatLists, 1);
}

// An owner that answers each fetch after its delay, or never (no entry, or a negative delay);
// the fetcher records what it was asked, in order, and tells when it is ended.
struct Owner {
    std::optional<std::vector<std::string>> types;
    int typesDelay = 0;
    std::map<std::string, QByteArray> data;
    std::map<std::string, int> delays;
    std::vector<std::string> asked;
    bool fetcherEnded = false;
};

class ScriptedFetcher final : public platform::PasteboardFetcher {
public:
    explicit ScriptedFetcher(Owner& owner) : owner_(owner) {}
    ~ScriptedFetcher() override { owner_.fetcherEnded = true; }

    void fetchTypes(TypesAnswer answer) override
    {
        owner_.asked.push_back("TARGETS");
        if (owner_.types && owner_.typesDelay >= 0)
            QTimer::singleShot(owner_.typesDelay, &context_, [this, answer] { answer(owner_.types); });
    }
    void fetchData(const std::string& format, std::size_t maximumBytes, DataAnswer answer) override
    {
        owner_.asked.push_back(format);
        const auto bytes = owner_.data.find(format);
        const int delay = owner_.delays.count(format) ? owner_.delays[format] : 0;
        if (bytes == owner_.data.end() || delay < 0)
            return;
        QTimer::singleShot(delay, &context_, [answer, maximumBytes, b = bytes->second] {
            if (std::size_t(b.size()) > maximumBytes)
                answer(std::nullopt, true);
            else
                answer(b, false);
        });
    }

private:
    Owner& owner_;
    QObject context_;
};

class ClipboardRead : public ::testing::Test {
protected:
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    platform::testing::FakePasteboard self;
    Owner owner;
    int dones = 0;
    std::vector<std::string> seenTypes;
    std::map<std::string, std::optional<QByteArray>> seen;

    // A probe that reads the list, then "a", and "b" only when "a" says so.
    static void probe(const platform::Pasteboard& view)
    {
        if (view.dataForType("a") == QByteArray("then b"))
            view.dataForType("b");
    }

    std::unique_ptr<platform::PasteboardRead> start(platform::PasteboardReadLimits limits = {})
    {
        return platform::Pasteboard::readThrough(
            std::make_unique<ScriptedFetcher>(owner), self, probe,
            [this](const platform::Pasteboard& view) {
                ++dones;
                seenTypes = view.types();
                for (const char* format : {"a", "b", "c"})
                    seen[format] = view.dataForType(format);
                EXPECT_EQ(&view.source(), &self);
            },
            std::move(limits));
    }

    // Runs the event loop until the read ends or the time is up.
    static void runUntilFinished(const platform::PasteboardRead& read, int ms)
    {
        QElapsedTimer total;
        total.start();
        while (!read.finished() && total.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(ClipboardRead, EachFormatIsFetchedOnceWhileTheEventLoopRunsAndThenDoneRuns)
{
    owner.types = std::vector<std::string>{"a", "b", "c"};
    owner.data = {{"a", "then b"}, {"b", "bee"}, {"c", "never asked"}};
    owner.delays = {{"a", 50}};
    const auto read = start();
    EXPECT_FALSE(read->finished()) << "another program's clipboard is not waited for";
    EXPECT_EQ(dones, 0);
    runUntilFinished(*read, 3000);
    ASSERT_TRUE(read->finished());
    EXPECT_EQ(dones, 1);
    EXPECT_EQ(owner.asked, (std::vector<std::string>{"TARGETS", "a", "b"}));
    EXPECT_EQ(seenTypes, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(seen["a"], QByteArray("then b"));
    EXPECT_EQ(seen["b"], QByteArray("bee"));
    EXPECT_EQ(seen["c"], std::nullopt) << "what the probe did not read is not read";
    EXPECT_TRUE(owner.fetcherEnded);
}

TEST_F(ClipboardRead, ASilentOwnerIsGivenUpAtTheDeadline)
{
    struct Case {
        const char* name;
        bool answersTypes;
    };
    for (const Case c : {Case{"no list of formats", false}, Case{"a format never given", true}}) {
        SCOPED_TRACE(c.name);
        owner = Owner{};
        dones = 0;
        seen.clear();
        log.clear();
        owner.types = std::vector<std::string>{"a", "b"};
        owner.typesDelay = c.answersTypes ? 0 : -1;
        owner.data = {{"a", "then b"}};
        owner.delays = {{"a", -1}};
        platform::PasteboardReadLimits limits;
        limits.deadline = std::chrono::milliseconds(300);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto read = start(limits);
        EXPECT_FALSE(read->finished());
        runUntilFinished(*read, 5000);
        ASSERT_TRUE(read->finished());
        EXPECT_GE(elapsed.elapsed(), 290);
        EXPECT_EQ(dones, 1);
        EXPECT_EQ(seen["a"], std::nullopt);
        EXPECT_EQ(seenTypes.empty(), !c.answersTypes);
        EXPECT_TRUE(owner.fetcherEnded);
        EXPECT_TRUE(log.contains("did not answer within 300 ms"));
    }
}

TEST_F(ClipboardRead, AnEndedReadCallsNothingAndEndsItsFetch)
{
    owner.types = std::vector<std::string>{"a"};
    owner.data = {{"a", "x"}};
    owner.delays = {{"a", 30}};
    auto read = start();
    QCoreApplication::processEvents();
    read.reset();
    EXPECT_TRUE(owner.fetcherEnded);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(dones, 0);
}

TEST_F(ClipboardRead, AFormatPastItsBoundCountsAsNotGivenAndIsTold)
{
    std::vector<std::pair<std::string, std::size_t>> told;
    platform::PasteboardReadLimits limits;
    limits.maximumBytes = [](const std::string& format) { return format == "a" ? std::size_t(4) : std::size_t(100); };
    limits.pastBound = [&told](const std::string& format, std::size_t bound) { told.emplace_back(format, bound); };

    // Through a fetcher (another program) and read at once (this program's own content).
    owner.types = std::vector<std::string>{"a", "b"};
    owner.data = {{"a", "then b"}, {"b", "bee"}};
    const auto read = start(limits);
    runUntilFinished(*read, 3000);
    ASSERT_TRUE(read->finished());
    EXPECT_EQ(seen["a"], std::nullopt);
    EXPECT_EQ(owner.asked, (std::vector<std::string>{"TARGETS", "a"}));

    self.setContents({{"a", "then b"}, {"b", "bee"}});
    std::optional<QByteArray> atOnce = QByteArray("unset");
    const auto local = self.read(probe, [&](const platform::Pasteboard& view) { atOnce = view.dataForType("a"); },
                                 limits);
    EXPECT_TRUE(local->finished());
    EXPECT_EQ(atOnce, std::nullopt);
    EXPECT_EQ(self.reads("a"), 1);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::size_t>>{{"a", 4}, {"a", 4}}));
}

} // namespace
