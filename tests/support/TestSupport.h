#pragma once
// Helpers shared by every test binary.
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace testsupport {

// A fresh temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    std::string path() const;
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);
std::string fixturePath(const std::string& relative);

// Runs the Qt event loop until the condition holds (true) or the time is up (false).
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs the Qt event loop for the time.
void settle(int ms);

// By how much a time bound the test holds a program to is stretched: TEST_TIME_FACTOR (set for
// the end-to-end tests of a sanitizer build), else 1. Inline: drivers without the support
// library use it too.
inline int timeFactor()
{
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("TEST_TIME_FACTOR", &ok);
    return ok && factor >= 1 ? factor : 1;
}

} // namespace testsupport
