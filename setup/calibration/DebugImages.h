#pragma once
// The automatic forms' debug pictures: TIFF files in the writable data folder's "message",
// overwritten each time, for the support staff.
#include <QImage>

#include <string>

namespace tessivane::calib {

// Writes the picture as "message/<name>" on a worker of the picture writer, so that the form
// does not wait for the disk. A null picture, or one that cannot be written, is skipped.
void writeDebugImage(const std::string& name, QImage image);

} // namespace tessivane::calib
