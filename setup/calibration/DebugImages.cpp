/*
 * Works out where a debug file goes, restricts its folder to the owner on the way, and hands
 * pictures to the background image writer. writeDebugImage takes its path from debugFilePath, so
 * the folder is checked before each picture, and an empty path stops the write.
 */
#include "setup/calibration/DebugImages.h"

#include "setup/calibration/GainTableFiles.h"

#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <filesystem>
#include <system_error>

namespace tessivane::calib {

std::string debugFilePath(const std::string& name)
{
    std::string path = platform::Services::get<platform::Bundle>().writablePathForResource(name, {}, kMessageFolder);
    if (path.empty()) {
        platform::log::error("Debug folder: \"" + std::string(kMessageFolder) + "\" cannot be created; "
                             + name + " is not written.");
        return {};
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(path).parent_path();
    const fs::perms wanted = fs::perms::owner_all;
    // symlink_status does not follow links, so a folder that is itself a link fails is_directory
    // and keeps its permissions.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (!error && fs::is_directory(status) && status.permissions() != wanted)
        fs::permissions(folder, wanted, fs::perm_options::replace, error);
    // A failure here is only a warning: the path is still returned and the file can be written.
    if (error)
        platform::log::warning("Debug folder: cannot make " + folder.string() + " private: " + error.message());
    return path;
}

void writeDebugImage(const std::string& name, QImage image)
{
    if (image.isNull())
        return;
    std::string path = debugFilePath(name);
    if (path.empty())
        return;
    // The path is captured by value because the callback can run after this function has returned.
    platform::Services::get<platform::ImageFileWriter>().writeInBackground(
        std::move(image), static_cast<int>(platform::ImageFileType::Tiff), path,
        [path](const platform::ImageWriteResult& result) {
            if (!result.ok())
                platform::log::error("Debug picture: " + path + " cannot be written: " + result.error
                                     + "; the picture is not written.");
        });
}

} // namespace tessivane::calib
