#pragma once
// Helpers shared by every test binary.
#include <QTemporaryDir>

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

} // namespace testsupport
