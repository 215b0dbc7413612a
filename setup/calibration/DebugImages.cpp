#include "setup/calibration/DebugImages.h"

#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

namespace tessivane::calib {

void writeDebugImage(const std::string& name, QImage image)
{
    if (image.isNull())
        return;
    std::string path = platform::Services::get<platform::Bundle>().writablePathForResource(name, {}, "message");
    if (path.empty())
        return;
    platform::Services::get<platform::ImageFileWriter>().writeInBackground(
        std::move(image), static_cast<int>(platform::ImageFileType::Tiff), std::move(path), {});
}

} // namespace tessivane::calib
