#include "annotation/model/KeyValueAnnouncer.h"

#include <gtest/gtest.h>

using quillray::KeyValueAnnouncer;

TEST(KeyValueAnnouncer, DependentKeysNestAndTokensRemoveObservers)
{
    KeyValueAnnouncer kvo;
    kvo.addDependency("frame", "frameSize");
    std::vector<std::string> heard;
    auto record = [&](std::string_view k, KeyValueAnnouncer::Phase p) {
        heard.push_back(std::string(k) + (p == KeyValueAnnouncer::Phase::WillChange ? "+" : "-"));
    };
    auto a = kvo.addObserver("frame", record);
    auto b = kvo.addObserver("frameSize", record);
    {
        KeyValueAnnouncer::Scope scope(kvo, "frameSize");
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"frameSize+", "frame+", "frame-", "frameSize-"}));
    heard.clear();
    b.reset();
    kvo.willChange("frameSize");
    kvo.didChange("frameSize");
    EXPECT_EQ(heard, (std::vector<std::string>{"frame+", "frame-"}));
    EXPECT_EQ(kvo.observerCount(), 1u);
}
