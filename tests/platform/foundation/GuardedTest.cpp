// Guarded values: copies out, results of the function run under the lock, no lost updates
// between threads.
#include "platform/foundation/Guarded.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform::testing {
namespace {

struct Table {
    std::vector<int> values;
    std::string name;
};

TEST(GuardedTest, SnapshotsAreCopiesAndWithAnswersWhatTheFunctionAnswers)
{
    Guarded<Table> table(Table{{1, 2}, "a"});
    Table copy = table.snapshot();
    // Changes the copy alone, so the guarded table still has its two values.
    copy.values.push_back(3);
    EXPECT_EQ(table.snapshot().values.size(), 2u);

    // The function gets the table itself, so 4 joins 1 and 2, and the new size is handed back
    // through with.
    EXPECT_EQ(table.with([](Table& t) {
        t.values.push_back(4);
        return t.values.size();
    }), 3u);
    // Through a const reference the function is given a const table.
    const Guarded<Table>& readOnly = table;
    EXPECT_EQ(readOnly.with([](const Table& t) { return t.name; }), "a");
    table.set(Table{});
    EXPECT_TRUE(table.snapshot().values.empty());
}

TEST(GuardedTest, UpdatesFromSeveralThreadsAreNotLost)
{
    Guarded<int> counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each increment reads and writes under one lock, so 4 threads of 10000 give 40000. A
            // snapshot followed by a set would let threads overwrite each other's counts.
            for (int i = 0; i < 10000; ++i)
                counter.with([](int& c) { ++c; });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.snapshot(), 40000);
}

} // namespace
} // namespace platform::testing
