#pragma once
// A script run in a program's own event loop by the end-to-end drivers: steps one after the
// other, each polled every 50 ms until it answers true, for at most the step time-out. A step
// that fails or times out ends the program with status 3.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

inline void fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    std::fflush(stderr);
    QCoreApplication::exit(3);
}

class Script {
public:
    using Step = std::function<bool()>;
    explicit Script(int stepTimeoutMs = 15000) : timeoutMs_(stepTimeoutMs) {}
    void add(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }
    void start()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(50);
        clock_.start();
    }

private:
    void poll()
    {
        if (next_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        if (steps_[next_].second()) {
            std::printf("ok: %s\n", steps_[next_].first.c_str());
            std::fflush(stdout);
            ++next_;
            clock_.restart();
        } else if (clock_.elapsed() > timeoutMs_) {
            timer_.stop();
            fail("timed out: " + steps_[next_].first);
        }
    }

    int timeoutMs_;
    std::vector<std::pair<std::string, Step>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace e2e
