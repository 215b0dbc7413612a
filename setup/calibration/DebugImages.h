#pragma once
// The debug folder, "message" in the writable data folder: the automatic forms' debug pictures
// (TIFF files, overwritten each time, for the support staff), the camera's stills, the
// calibration log and the gain-table dumps. What it holds shows the user's room through the
// camera, so the folder is the user's alone (0700).
#include <QImage>

#include <string>

namespace tessivane::calib {

// Where the file "message/<name>" is written, with the folder made (or set back to) 0700;
// "" when the folder cannot be made, which is logged.
std::string debugFilePath(const std::string& name);

// Writes the picture as "message/<name>" on a worker of the picture writer, so that the form
// does not wait for the disk. A null picture is skipped; one that cannot be written (a full
// disk) is logged, as the calibration log's rows are.
void writeDebugImage(const std::string& name, QImage image);

} // namespace tessivane::calib
