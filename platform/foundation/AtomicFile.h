#pragma once

#include <string>
#include <string_view>

namespace platform {

// What a file write came to: empty when the new contents are in place.
struct FileWriteResult {
    std::string error;
    bool ok() const { return error.empty(); }
};

// The one way this project writes a file. The bytes go to a temporary file beside `path`, every
// write is checked, the data is synced to disk, and only then is the temporary file renamed over
// `path`. Any failure (a full disk, a file size limit, a read-only folder) leaves the old file as
// it was, removes the temporary file and is reported. A `path` that is a symbolic link is written
// through: its target is replaced, the link stays. A new file gets the usual mode (0666 less the
// umask); a replaced one keeps its mode. Temporary files that a process which has ended left
// beside `path` (it was killed mid-write) are removed first. Any thread.
FileWriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

// Makes a file size limit fail the write (EFBIG) instead of ending the process with SIGXFSZ, so
// that the write is reported and its temporary file removed. The programs call it first thing;
// writeFileAtomically calls it too. A handler someone else installed is left alone.
void ignoreFileSizeSignal();

} // namespace platform
