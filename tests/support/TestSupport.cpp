/*
 * Gives tests whole-file reads and writes in binary, a temporary folder whose creation must
 * succeed, and a wait that pumps Qt events on the calling thread between checks of a condition.
 * settle is that same wait with a condition that never holds, so it runs its full time.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

std::string TempDir::path() const
{
    return dir_.path().toStdString();
}

std::string TempDir::file(const std::string& name) const
{
    return path() + "/" + name;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string fixturePath(const std::string& relative)
{
#ifdef PROJECT_FIXTURES
    return std::string(PROJECT_FIXTURES) + "/" + relative;
#else
    return "tests/fixtures/" + relative;
#endif
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace testsupport
