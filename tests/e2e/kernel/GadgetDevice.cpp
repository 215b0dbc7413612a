// The touch device on the gadget side of a USB HID gadget: reads the host's commands from
// /dev/hidgN and answers them as the simulated device of the link tests does, and sends touch
// reports when told to on its control FIFO. Every command and every burst of touches goes to
// its log (see GadgetDeviceProtocol.h).
//
//   tessivane_gadget_device <hidg node> <control fifo> <log file>
//
// Replies: every command is answered with a copy of itself, except
//   04 00 00 00  firmware read: bytes 4..15 the version record
//   FE 00 20 09  nine-point read: FE 00 20 09 + the 60 record bytes
//   04 00 04 xx  mask read: r2 = 4, r4..r35 eight points of a 1280 x 720 sensor
//   04 00 02 / 05 ?? 02  no reply
//   04 01 02     ROI tile: 69 reports whose bytes 4..63 carry the tile bytes
// When the gadget is unbound the node fails; it is opened again until it works.
#include "tests/e2e/kernel/GadgetDeviceProtocol.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

using Report = std::array<std::uint8_t, 64>;
using tessivane::e2e::calibrationRecordBytes;
constexpr int kLiftReports = 3;

std::int64_t nowMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

class Log {
public:
    explicit Log(const char* path) : file_(std::fopen(path, "a")) {}
    ~Log()
    {
        if (file_)
            std::fclose(file_);
    }
    bool ok() const { return file_ != nullptr; }
    void line(const std::string& text)
    {
        std::fprintf(file_, "%s\n", text.c_str());
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

std::string hex8(const Report& r)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        s += digits[r[i] >> 4];
        s += digits[r[i] & 0xF];
    }
    return s;
}

// The device's answers to one command: none, one, or the ROI tile's 69 reports.
std::vector<Report> answersFor(const Report& c)
{
    if ((c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x02) || (c[0] == 0x05 && c[2] == 0x02))
        return {};
    if (c[0] == 0x04 && c[1] == 0x01 && c[2] == 0x02) {
        std::vector<Report> tile(69);
        for (int i = 0; i < 69; ++i) {
            tile[i].fill(0);
            tile[i][0] = 0x04;
            for (int b = 4; b < 64; ++b)
                tile[i][b] = static_cast<std::uint8_t>(1 + (i % 250));
        }
        return tile;
    }
    Report r = c;
    using namespace tessivane::e2e;
    if (c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x00 && c[3] == 0x00) {
        r[4] = static_cast<std::uint8_t>(kFirmwareMcu[3]);
        r[5] = static_cast<std::uint8_t>(kFirmwareMcu[2]);
        r[6] = static_cast<std::uint8_t>(kFirmwareMcu[1]);
        r[7] = static_cast<std::uint8_t>(kFirmwareMcu[0]);
        r[8] = static_cast<std::uint8_t>(kFirmwareFpgaSub);
        r[9] = static_cast<std::uint8_t>(kFirmwareFpgaMain);
        r[12] = static_cast<std::uint8_t>(kFirmwareDay);
        r[13] = static_cast<std::uint8_t>(kFirmwareMonth);
        r[14] = static_cast<std::uint8_t>(kFirmwareYear & 0xFF);
        r[15] = static_cast<std::uint8_t>(kFirmwareYear >> 8);
    } else if (c[0] == 0xFE && c[1] == 0x00 && c[2] == 0x20 && c[3] == 0x09) {
        const auto record = calibrationRecordBytes();
        std::copy(record.begin(), record.end(), r.begin() + 4);
    } else if (c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x04) {
        const int w = 1280 * 16, h = 720 * 16;
        const int xs[8] = {w / 8, w / 2, w * 7 / 8, w * 7 / 8, w * 7 / 8, w / 2, w / 8, w / 8};
        const int ys[8] = {h / 8, h / 8, h / 8, h / 2, h * 7 / 8, h * 7 / 8, h * 7 / 8, h / 2};
        r[2] = 4;
        for (int k = 0; k < 8; ++k) {
            r[4 + 4 * k] = static_cast<std::uint8_t>(xs[k] & 0xFF);
            r[5 + 4 * k] = static_cast<std::uint8_t>(xs[k] >> 8);
            r[6 + 4 * k] = static_cast<std::uint8_t>(ys[k] & 0xFF);
            r[7 + 4 * k] = static_cast<std::uint8_t>(ys[k] >> 8);
        }
    }
    return {r};
}

Report touchReport(int x, int y, bool down)
{
    Report r{};
    r[0] = 0x32;
    r[3] = 1;              // one point
    r[4] = 1;              // its identifier
    r[5] = down ? 7 : 0;   // touching or lifted
    r[6] = static_cast<std::uint8_t>(x & 0xFF);
    r[7] = static_cast<std::uint8_t>((x >> 8) & 0x7F);
    r[8] = static_cast<std::uint8_t>(y & 0xFF);
    r[9] = static_cast<std::uint8_t>((y >> 8) & 0x7F);
    return r;
}

struct PlannedTouch {
    Report report;
    std::int64_t due;   // CLOCK_MONOTONIC microseconds
    bool lastOfBurst;
};

class Device {
public:
    Device(const char* node, const char* fifo, Log& log) : node_(node), fifo_(fifo), log_(log) {}

    int run()
    {
        control_ = ::open(fifo_, O_RDWR | O_NONBLOCK | O_CLOEXEC);   // RDWR: never an end of file
        if (control_ < 0) {
            log_.line(std::string("error cannot open the control FIFO: ") + std::strerror(errno));
            return 1;
        }
        if (!reopen()) {
            log_.line("error cannot open " + std::string(node_));
            return 1;
        }
        log_.line("ready");
        for (;;) {
            int timeout = -1;
            if (!planned_.empty())
                timeout = int(std::max<std::int64_t>(0, (planned_.front().due - nowMicroseconds() + 999) / 1000));
            pollfd fds[2] = {{hidg_, POLLIN, 0}, {control_, POLLIN, 0}};
            const int n = ::poll(fds, 2, timeout);
            if (n < 0 && errno != EINTR) {
                log_.line(std::string("error poll: ") + std::strerror(errno));
                return 1;
            }
            if (n > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                reopen();
            else if (n > 0 && (fds[0].revents & POLLIN))
                readCommand();
            if (n > 0 && (fds[1].revents & POLLIN))
                readControl();
            sendDueTouches();
        }
    }

private:
    bool reopen()
    {
        if (hidg_ >= 0)
            ::close(hidg_);
        hidg_ = -1;
        for (int tries = 0; tries < 600; ++tries) {
            hidg_ = ::open(node_, O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (hidg_ >= 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void readCommand()
    {
        Report command{};
        const ssize_t n = ::read(hidg_, command.data(), command.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            log_.line(std::string("error read: ") + std::strerror(errno));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reopen();
            return;
        }
        if (n != 64) {
            log_.line("error a command of " + std::to_string(n) + " bytes");
            return;
        }
        log_.line("command " + hex8(command) + " " + std::to_string(nowMicroseconds()));
        for (const auto& reply : answersFor(command))
            if (send(reply))
                log_.line("reply " + hex8(reply) + " " + std::to_string(nowMicroseconds()));
    }

    // Waits up to a second for the host to take the report; a host that does not read (no
    // open hidraw node, gadget unbound) loses it.
    bool send(const Report& report)
    {
        const auto until = nowMicroseconds() + 1000000;
        for (;;) {
            const ssize_t n = ::write(hidg_, report.data(), report.size());
            if (n == ssize_t(report.size()))
                return true;
            if (n >= 0) {
                log_.line("error short write");
                return false;
            }
            if (errno != EAGAIN && errno != EINTR) {
                log_.line(std::string("error write: ") + std::strerror(errno));
                return false;
            }
            const std::int64_t left = until - nowMicroseconds();
            if (left <= 0) {
                log_.line("error the host took no report for a second");
                return false;
            }
            pollfd out{hidg_, POLLOUT, 0};
            ::poll(&out, 1, int(std::min<std::int64_t>(left / 1000 + 1, 50)));
        }
    }

    void readControl()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(control_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending_.append(buffer, std::size_t(n));
        }
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            plan(line);
        }
    }

    void plan(const std::string& line)
    {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0, count = 0, interval = 0;
        if (verb == "touch") {
            in >> x0 >> y0 >> count >> interval;
            x1 = x0;
            y1 = y0;
        } else if (verb == "stroke") {
            in >> x0 >> y0 >> x1 >> y1 >> count >> interval;
        } else {
            log_.line("error unknown control line: " + line);
            return;
        }
        if (!in || count <= 0 || count > 100000 || interval < 0 || interval > 1000) {
            log_.line("error bad control line: " + line);
            return;
        }
        std::int64_t due = std::max(nowMicroseconds(), planned_.empty() ? 0 : planned_.back().due);
        for (int i = 0; i < count; ++i) {
            const double t = count > 1 ? double(i) / (count - 1) : 0.0;
            const int x = int(std::lround(x0 + (x1 - x0) * t));
            const int y = int(std::lround(y0 + (y1 - y0) * t));
            planned_.push_back({touchReport(x, y, true), due, false});
            due += std::int64_t(interval) * 1000;
        }
        // The finger leaves where the burst ended. The lift goes out three times: the link
        // keeps one report at a time, so a report that comes right behind another can be lost,
        // and without a lift the several-finger mode holds the button down.
        for (int i = 0; i < kLiftReports; ++i) {
            planned_.push_back({touchReport(x1, y1, false), due, i == kLiftReports - 1});
            due += std::int64_t(interval) * 1000;
        }
    }

    void sendDueTouches()
    {
        while (!planned_.empty() && planned_.front().due <= nowMicroseconds()) {
            const PlannedTouch touch = planned_.front();
            planned_.pop_front();
            if (send(touch.report))
                ++sentInBurst_;
            if (touch.lastOfBurst) {
                log_.line("touches " + std::to_string(sentInBurst_) + " " + std::to_string(nowMicroseconds()));
                sentInBurst_ = 0;
            }
        }
    }

    const char* node_;
    const char* fifo_;
    Log& log_;
    int hidg_ = -1;
    int control_ = -1;
    std::string pending_;
    std::deque<PlannedTouch> planned_;
    int sentInBurst_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <hidg node> <control fifo> <log file>\n", argv[0]);
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    Log log(argv[3]);
    if (!log.ok()) {
        std::fprintf(stderr, "cannot open the log %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    Device device(argv[1], argv[2], log);
    return device.run();
}
