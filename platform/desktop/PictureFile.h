#pragma once
// Reading the program's own picture files (tool-bar buttons, cursors, corner icons). The
// reader is told the format by the file's suffix and does not probe the content first: a
// probe asks every image plugin Qt has, which loads each of them, and the libraries they
// need, into the process for good. A file whose content does not match its suffix is read by
// its content after all.
#include <QImage>

#include <string>

namespace platform {

// The picture, or a null image when the file is missing or unreadable.
QImage readPictureFile(const std::string& path);

} // namespace platform
