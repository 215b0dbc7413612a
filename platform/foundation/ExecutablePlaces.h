#pragma once
// Where the parts that ship beside a program lie (its media module, its PDF helper): in the
// executable's own folder, as a build lays them out, and at their installed place relative to
// it. Only places relative to the program: a path of the build compiled in would load code from
// wherever the build lay, whoever may write there now.
#include <string>
#include <vector>

namespace platform {

// The running executable's folder; empty when it cannot be told.
std::string executableFolder();

// <folder>/<fileName> and <folder>/<installedPath>, or none when the folder is unknown.
std::vector<std::string> placesBesideTheExecutable(const std::string& fileName, const std::string& installedPath);

} // namespace platform
