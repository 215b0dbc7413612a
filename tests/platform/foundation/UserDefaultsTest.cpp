/*
 * Checks a settings store that answers a key from its stored values first, then from the
 * registered ones, and with an empty value when neither holds it. A change shows in memory and to
 * observers at once, while the file is written separately, so tests that examine the file first
 * call flush(), reopen(), flushAll() or let the store end. A second store opened on the same path
 * stands for the next run and shows what really reached the disk. Other tests put something
 * unreadable at the path, or use the store from several threads.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"
#include "platform/testing/UserDefaultsTesting.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UnendingFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using platform::PropertyList;
using platform::UserDefaults;
using platform::testing::TempUserDefaults;

namespace {

// Lists plain file names, sorted so that the first entry is predictable. Subfolders are left out,
// and so are hidden files, because QDir::Hidden is not asked for.
QStringList filesIn(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(UserDefaults, StoredValuesBeatRegisteredOnesAndLaterRegistrationsWin)
{
    TempUserDefaults defaults("Tessivane");
    // The setup program registers "System Setting.plist", then "VQ.plist".
    defaults.registerDefaults({{"Touch Sensitivity", 3}, {"Language Setting", 0}, {"LogMessage", 1}});
    // LogMessage is in both lists, so 4 replaces 1, while Touch Sensitivity from the first list
    // stays: registrations merge key by key, and a new one does not drop the earlier ones.
    defaults.registerDefaults({{"LogMessage", 4}, {"pidTypesum", PropertyList::Array{1280, 1281}}});

    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
    EXPECT_EQ(defaults.integer("LogMessage"), 4);
    EXPECT_EQ(defaults.array("pidTypesum").size(), 2u);
    // An absent key reads as 0 here, just as a stored zero would; object() and isNull() are what
    // tell the two apart.
    EXPECT_EQ(defaults.integer("Key neither list holds"), 0);
    EXPECT_TRUE(defaults.object("Key neither list holds").isNull());

    defaults.set("Touch Sensitivity", 5);
    defaults.set("pidTypesum", PropertyList::Array{2000});
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 5);
    // The stored array hides the registered one as a whole. Element 0 is 2000, and nothing of
    // {1280, 1281} is merged in.
    EXPECT_EQ(defaults.array("pidTypesum").at(0).integer(), 2000);
    // A later registration does not hide the user's value.
    defaults.registerDefaults({{"Touch Sensitivity", 9}});
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 5);
    // Removing the stored value shows the registered one again.
    defaults.remove("Touch Sensitivity");
    // The answer is 9 and not the first registered 3: the later registration took effect even
    // while the stored 5 was hiding it.
    EXPECT_EQ(defaults.integer("Touch Sensitivity"), 9);
}

TEST(UserDefaults, TypedGetters)
{
    TempUserDefaults defaults;
    defaults.set("int", 7);
    defaults.set("width", 10.5);
    defaults.set("flag", true);
    // C++ converts a char pointer to bool more readily than to a class type, so a literal could
    // end up as true unless the value type takes it explicitly. Reading "en" back rules that out.
    defaults.set("name", "en");
    defaults.set("colour", PropertyList::Data{1, 2, 3});
    defaults.set("dict", PropertyList::Dictionary{{"x", 1}});
    EXPECT_EQ(defaults.integer("int"), 7);
    // 10.5 has an exact float form, so an exact comparison is sound. The integer getter drops the
    // fraction of the same value and gives 10.
    EXPECT_EQ(defaults.floatValue("width"), 10.5f);
    EXPECT_EQ(defaults.integer("width"), 10);
    EXPECT_TRUE(defaults.boolean("flag"));
    EXPECT_EQ(defaults.integer("flag"), 1);
    EXPECT_EQ(defaults.string("name"), "en");
    EXPECT_EQ(defaults.data("colour").size(), 3u);
    EXPECT_EQ(defaults.dictionary("dict").size(), 1u);
    // Wrong types answer empty values.
    EXPECT_EQ(defaults.string("int"), "");
    // Text is not handed out as its bytes, nor a dictionary as a list of its values. Conversion
    // happens between numbers and flags only in the cases above.
    EXPECT_TRUE(defaults.data("name").empty());
    EXPECT_TRUE(defaults.array("dict").empty());
}

TEST(UserDefaults, StoredValuesSurviveTheNextRunButRegisteredOnesAreNotWritten)
{
    TempUserDefaults defaults("Quillray3");
    // SelectedTool is only registered and SelectedWidth is both registered and stored, so the file
    // can be searched for one key of each kind.
    defaults.registerDefaults({{"SelectedTool", 1}, {"SelectedWidth", 10.0}});
    defaults.set("SelectedWidth", 6.0);
    defaults.set("userImageSavePath", "/home/u/Pictures/");

    const auto next = defaults.reopen();
    EXPECT_EQ(next->real("SelectedWidth"), 6.0);
    EXPECT_EQ(next->string("userImageSavePath"), "/home/u/Pictures/");
    EXPECT_TRUE(next->object("SelectedTool").isNull()); // registration is per run
    // The two are SelectedWidth and userImageSavePath; the registered SelectedTool must not be
    // counted.
    EXPECT_EQ(next->persistentDomain().size(), 2u);

    // One XML property list, keys sorted, nothing else left in the folder.
    EXPECT_EQ(filesIn(defaults.folder()), QStringList{"Quillray3.plist"});
    const std::string text = testsupport::readFile(defaults.filePath());
    // Upper-case S sorts before lower-case u. Both keys were just read back through next, so
    // neither find() comes out as npos and the comparison is really about order.
    EXPECT_LT(text.find("<key>SelectedWidth</key>"), text.find("<key>userImageSavePath</key>"));
    EXPECT_EQ(text.find("SelectedTool"), std::string::npos);

    // next is a store of its own, so its removal must be flushed before another store opened on
    // the path can see it. Only userImageSavePath is then left.
    next->remove("SelectedWidth");
    next->flush();
    EXPECT_EQ(defaults.reopen()->persistentDomain().size(), 1u);
}

TEST(UserDefaults, ABatchOfChangesIsWrittenOnceWhenTheLastBatchEnds)
{
    TempUserDefaults defaults;
    // Stored before the batch begins, so the file has a known content to be compared with while
    // the batch is open.
    defaults.set("kept", 1);
    std::vector<std::string> told;
    const auto token = defaults.observe("SelectedTool", [&](const std::string& key) { told.push_back(key); });
    {
        // Each batch lasts as long as its object, so the braces decide when writing may happen.
        // The end of the inner one must not write, because the outer one is still open.
        const UserDefaults::SaveBatch outer(defaults);
        {
            const UserDefaults::SaveBatch inner(defaults);
            defaults.set("SelectedTool", 1);
            defaults.set("SelectedShape", 1);
            defaults.remove("kept");
        }
        // Seen and observed at once; the file still holds what it held before the batch.
        EXPECT_EQ(defaults.integer("SelectedTool"), 1);
        // Three keys changed, but the observer was registered for SelectedTool alone and so is
        // told once.
        EXPECT_EQ(told, std::vector<std::string>{"SelectedTool"});
        EXPECT_EQ(defaults.reopen()->persistentDomain(), (PropertyList::Dictionary{{"kept", 1}}));
        // Made after the inner batch ended but inside the outer one. The file must end up with
        // this 4, not the 1 set before, and without "kept".
        defaults.set("SelectedTool", 4);
    }
    EXPECT_EQ(defaults.reopen()->persistentDomain(),
              (PropertyList::Dictionary{{"SelectedTool", 4}, {"SelectedShape", 1}}));
}

TEST(UserDefaults, ABatchWithoutChangesWritesNothing)
{
    TempUserDefaults defaults;
    {
        const UserDefaults::SaveBatch batch(defaults);
        // Removing a key that was never stored is no change, so the end of the batch has nothing
        // to write and not even an empty file appears.
        defaults.remove("never stored");
    }
    EXPECT_TRUE(filesIn(defaults.folder()).isEmpty());
}

TEST(UserDefaults, ObserversAreCalledOnTheSettingThreadAndMayChangeOtherKeys)
{
    TempUserDefaults defaults;
    defaults.registerDefaults({{"SelectedTool", 1}, {"SelectedWidth", 10.0}});
    std::vector<std::string> calls;
    // Choosing the marker writes the width from inside the tool observer.
    auto tool = defaults.observe("SelectedTool", [&](const std::string& key) {
        // The observer reads the store and may set another key while it is being called, so
        // delivery must not hold a lock that those calls need. The entry is added before the width
        // is set, which fixes the order of the two entries.
        calls.push_back(key + "=" + std::to_string(defaults.integer(key)));
        if (defaults.integer("SelectedTool") == 5)
            defaults.set("SelectedWidth", 20.0);
    });
    auto width = defaults.observe("SelectedWidth", [&](const std::string& key) {
        calls.push_back(key + "=" + std::to_string(defaults.integer(key)));
    });

    defaults.set("SelectedTool", 5);
    // The vector is read without any lock: both calls have run on this thread by the time set()
    // returns. The stored 20.0 reads as the integer 20.
    EXPECT_EQ(calls, (std::vector<std::string>{"SelectedTool=5", "SelectedWidth=20"}));

    calls.clear();
    defaults.set("SelectedTool", 5); // every set is a change, even of an equal value
    defaults.set("Unobserved", 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"SelectedTool=5", "SelectedWidth=20"}));

    calls.clear();
    // Resetting the token ends the observation. The set that follows still changes the width but
    // adds no entry.
    width.reset();
    defaults.set("SelectedWidth", 4.0);
    EXPECT_TRUE(calls.empty());
}

TEST(UserDefaults, AnObserverRemovedDuringADeliveryIsNotCalledAgain)
{
    TempUserDefaults defaults;
    int firstCalls = 0;
    int secondCalls = 0;
    // Declared ahead of the first token so that the lambda below can capture it. It is filled in
    // before the first set(), hence before any delivery can reset it.
    UserDefaults::ObserverToken second;
    UserDefaults::ObserverToken first = defaults.observe("k", [&](const std::string&) {
        ++firstCalls;
        second.reset(); // removes the other observer of the same key mid-delivery
        first.reset();  // and itself
    });
    second = defaults.observe("k", [&](const std::string&) { ++secondCalls; });
    // The first observer is called before the second, in order of registration, and removes both.
    // The counts stay 1 and 0 because the second is skipped within this delivery and the next
    // set() finds nobody left.
    defaults.set("k", 1);
    defaults.set("k", 2);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

TEST(UserDefaults, RegistrationTellsObserversOnlyOfChangedValues)
{
    TempUserDefaults defaults;
    defaults.set("stored", 1);
    std::vector<std::string> calls;
    auto a = defaults.observe("new", [&](const std::string& key) { calls.push_back(key); });
    auto b = defaults.observe("stored", [&](const std::string& key) { calls.push_back(key); });
    auto c = defaults.observe("same", [&](const std::string& key) { calls.push_back(key); });
    defaults.registerDefaults({{"same", 1}});
    // Forgets whatever the first registration of "same" reported, so that only the second list
    // counts.
    calls.clear();
    // What matters is the value a reader gets: "new" goes from nothing to 1, "stored" still reads
    // 1 because the stored value hides the 2, and "same" stays 1. Only the first is reported.
    defaults.registerDefaults({{"new", 1}, {"stored", 2}, {"same", 1}});
    EXPECT_EQ(calls, std::vector<std::string>{"new"});
}

TEST(UserDefaults, RevertBringsBackTheInitialValuesAndObserversReact)
{
    TempUserDefaults defaults("Quillray3");
    const PropertyList::Dictionary initial{
        {"SelectedTool", 1}, {"SelectedWidth", 10.0}, {"SelectedShape", 0}, {"SelectedStrokeColor", PropertyList::Data{9}}};
    defaults.registerDefaults(initial);
    // Registration decides what is read when nothing is stored; this list decides which keys a
    // revert touches. exportFormat is not in it, so its 3 survives.
    defaults.setInitialValues(initial);
    defaults.set("SelectedTool", 5);
    defaults.set("SelectedWidth", 20.0);
    defaults.set("SelectedShape", 2);
    defaults.set("exportFormat", 3);
    std::vector<std::string> calls;
    // Observers are added after the sets above, so the calls hold only what the revert causes.
    // SelectedShape changes back from 2 to 0 too, but nobody observes it.
    auto tool = defaults.observe("SelectedTool", [&](const std::string& key) { calls.push_back(key); });
    auto width = defaults.observe("SelectedWidth", [&](const std::string& key) { calls.push_back(key); });

    defaults.revertToInitialValues();
    EXPECT_EQ(defaults.integer("SelectedTool"), 1);
    EXPECT_EQ(defaults.real("SelectedWidth"), 10.0);
    EXPECT_EQ(defaults.integer("SelectedShape"), 0);
    EXPECT_EQ(defaults.data("SelectedStrokeColor"), PropertyList::Data{9});
    EXPECT_EQ(defaults.integer("exportFormat"), 3); // not an initial value
    EXPECT_EQ(calls, (std::vector<std::string>{"SelectedTool", "SelectedWidth"}));
}

TEST(UserDefaults, ACorruptFileIsKeptAsideAndLoggedOnce)
{
    const struct {
        const char* what;
        // A std::string rather than a char pointer, because the second case begins with a zero
        // byte; its length of 10 is given explicitly so the text is not cut there.
        std::string contents;
    } cases[] = {
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Touch Sensitivity</key>"},
        {"garbage", std::string("\x00\xFF garbage", 10)},
        {"not a dictionary", "<plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
    };
    for (const auto& c : cases) {
        // Created anew for each case, so the count of log lines starts at zero, and ahead of the
        // store, so the sink outlives it.
        platform::testing::CapturingLogSink log;
        platform::Services::Override<platform::LogSink> useLog(log);
        testsupport::TempDir dir;
        const std::string path = dir.file("Tessivane.plist");
        testsupport::writeFile(path, c.contents);

        UserDefaults defaults(path);
        defaults.registerDefaults({{"Touch Sensitivity", 3}});
        EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3) << c.what;
        const QStringList kept = filesIn(dir.path());
        // Stops the test if the list is empty, since kept[0] is used next. One file means the
        // damaged one was renamed, and registering alone wrote no new one.
        ASSERT_EQ(kept.size(), 1) << c.what;
        EXPECT_TRUE(kept[0].startsWith("Tessivane.plist.corrupt-")) << c.what;
        EXPECT_EQ(testsupport::readFile(dir.file(kept[0].toStdString())), c.contents) << c.what;

        defaults.set("Touch Sensitivity", 4);
        defaults.set("Calibration", 1);
        defaults.flush();
        // The copy set aside and a fresh Tessivane.plist. Later writes must not set anything aside
        // again.
        EXPECT_EQ(filesIn(dir.path()).size(), 2) << c.what;
        EXPECT_EQ(UserDefaults(path).integer("Touch Sensitivity"), 4) << c.what;
        std::size_t corruptLines = 0;
        for (const auto& line : log.lines())
            if (line.text.find("corrupt") != std::string::npos)
                ++corruptLines;
        // The store opened on the rewritten file a few lines up logs here too; it finds a valid
        // list and must add no second line.
        EXPECT_EQ(corruptLines, 1u) << c.what;
    }
}

TEST(UserDefaults, AFileThatCannotBeReadIsNeverOverwritten)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    testsupport::TempDir dir;
    const std::string path = dir.file("Tessivane.plist");
    QDir().mkpath(QString::fromStdString(path)); // a folder where the file should be
    // A file inside the folder shows whether the store removed or replaced the folder to make room
    // for its own file.
    testsupport::writeFile(path + "/inside", "keep");

    UserDefaults defaults(path);
    defaults.set("StartMode", 2);
    EXPECT_EQ(defaults.integer("StartMode"), 2); // still works for this run
    EXPECT_EQ(testsupport::readFile(path + "/inside"), "keep");
    EXPECT_TRUE(log.contains("cannot read"));
}

TEST(UserDefaults, AFileThatNeverEndsIsRefusedAtOnce)
{
    testsupport::UnendingFiles files;
    // Opening a fifo that has no writer normally blocks, and reading a source without an end never
    // finishes, so the kind of file has to be found out before any content is read.
    for (const std::string& path : {files.fifo(), files.zeroLink()}) {
        SCOPED_TRACE(path);
        platform::testing::CapturingLogSink log;
        platform::Services::Override<platform::LogSink> useLog(log);
        UserDefaults defaults(path);
        defaults.set("StartMode", 2);
        EXPECT_EQ(defaults.integer("StartMode"), 2);
        // The kind named after "is a " is left open, as the two paths need not be of the same
        // kind.
        EXPECT_TRUE(log.contains("cannot read " + path + ": is a "));
        EXPECT_TRUE(log.contains("not a regular file"));
        struct stat info {};
        // lstat() looks at a link itself instead of following it, so a link or fifo that was
        // replaced by a regular file would show up.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode)); // left in place, never written over
    }
}

TEST(UserDefaults, ConcurrentSettersLoseNothing)
{
    TempUserDefaults defaults;
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; the
        // store is shared by reference and outlives them through the joins below.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                // Appended ("t" + a temporary draws a false GCC 12 -Wrestrict warning).
                std::string key = "t";
                key += std::to_string(t);
                key += 'k';
                key += std::to_string(k);
                defaults.set(key, k);
                // The four threads race for this key, so its last value is unpredictable. It is
                // only checked for being the same on disk as in memory.
                defaults.set("shared", t);
                (void)defaults.integer("shared");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    const auto next = defaults.reopen();
    // 4 threads with 25 keys each make 100, and "shared" makes 101.
    EXPECT_EQ(next->persistentDomain().size(), std::size_t(kThreads * kKeys + 1));
    EXPECT_EQ(next->integer("t3k24"), 24);
    EXPECT_EQ(next->persistentDomain(), defaults.persistentDomain());
}

TEST(UserDefaults, NeitherAChangeNorAReadWaitsForTheFileToReachTheDisk)
{
    // A gain table is stored from the interface thread, which then goes on reading settings:
    // the file of a large value takes a while to be encoded and synced, and neither the
    // change nor a read may wait for it.
    TempUserDefaults defaults;
    defaults.set("Touch Sensitivity", 3);
    defaults.flush();
    // Round brackets ask for 3 MiB of one repeated byte; braces would give a list of two bytes.
    const PropertyList::Data large(3 * 1024 * 1024, 0x5A);
    const auto start = std::chrono::steady_clock::now();
    defaults.set("Gain table", large);
    const auto setTook = std::chrono::steady_clock::now() - start;

    std::atomic<bool> flushed{false};
    // flush() blocks until the write is done, so it runs on a second thread and leaves this one
    // free to read meanwhile.
    std::thread waiter([&] {
        defaults.flush();
        flushed = true;
    });
    std::chrono::steady_clock::duration longestRead{};
    int reads = 0;
    while (!flushed.load()) {
        const auto readStart = std::chrono::steady_clock::now();
        EXPECT_EQ(defaults.integer("Touch Sensitivity"), 3);
        // The longest read is kept, since a single blocked one would vanish in an average over
        // many quick ones.
        longestRead = std::max(longestRead, std::chrono::steady_clock::now() - readStart);
        ++reads;
    }
    waiter.join();
    const auto writeTook = std::chrono::steady_clock::now() - start;
    ASSERT_GT(writeTook, std::chrono::milliseconds(20)) << "the write was too quick to show a wait";
    // The limits follow the machine: if the write takes 100 ms, the change and the slowest read
    // must each stay under 50 ms.
    EXPECT_LT(setTook, writeTook / 2);
    EXPECT_LT(longestRead, writeTook / 2) << reads << " reads";
    EXPECT_EQ(defaults.reopen()->data("Gain table").size(), large.size());
}

// Changes made while a write runs are not lost: the newest values reach the file by the end of
// the defaults' life, by flush(), and by flushAll() for a program that ends through exit().
TEST(UserDefaults, TheLastChangesReachTheFileWhenTheDefaultsEndOrAreFlushed)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Quillray3.plist");
    const PropertyList::Data table(512 * 1024, 0x11);
    {
        UserDefaults defaults(path);
        for (int n = 1; n <= 40; ++n) {
            defaults.set("Gain table", table); // keeps the writer busy while the rest arrive
            defaults.set("SelectedTool", n);
        }
        // Removed last, so an older state reaching the file after the newest one would show as a
        // leftover table or a tool below 40.
        defaults.remove("Gain table");
    }
    EXPECT_EQ(UserDefaults(path).persistentDomain(), (PropertyList::Dictionary{{"SelectedTool", 40}}));

    UserDefaults defaults(path);
    defaults.set("Gain table", table);
    defaults.set("SelectedShape", 2);
    // Static, so it needs no object to be at hand; the store above is still alive and must be
    // written by this call.
    UserDefaults::flushAll();
    // auto makes a copy here, so the dictionary stays valid after the temporary store is gone.
    const auto onDisk = UserDefaults(path).persistentDomain();
    EXPECT_EQ(onDisk.at("SelectedShape").integer(), 2);
    EXPECT_EQ(onDisk.at("Gain table").data().size(), table.size());
}

TEST(UserDefaults, TheDefaultFileLivesInTheConfigFolder)
{
    testsupport::TempDir dir;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv() below may invalidate the pointer from getenv().
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(UserDefaults::defaultFilePath("Tessivane"), dir.path() + "/Tessivane.plist");
    {
        // The name is shared by the whole process: makeDefault() takes it from there, and it is
        // cleared before the block ends so that other tests do not inherit it.
        UserDefaults::setDomainName("Quillray3");
        const auto defaults = UserDefaults::makeDefault();
        EXPECT_EQ(defaults->filePath(), dir.path() + "/Quillray3.plist");
        defaults->set("SelectedShape", 1);
        defaults->flush();
        EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.path() + "/Quillray3.plist")));
        UserDefaults::setDomainName({});
    }
    if (saved)
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
