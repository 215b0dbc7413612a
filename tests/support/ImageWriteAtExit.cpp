// Starts a background write of one picture in each file type into the folder given, then
// quits at once: the application object goes while the writes are under way. The picture
// is the image writer test's drawing at 1600 x 1200.
#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Services.h"

#include "tests/support/QuarterDrawing.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    QApplication app(argc, argv);
    const QImage picture = testsupport::quarterDrawing(1600, 1200);
    auto& writer = platform::Services::get<platform::ImageFileWriter>();
    for (int index = 0; index < platform::imageFileTypeCount; ++index) {
        const auto type = *platform::imageFileTypeFromIndex(index);
        writer.writeInBackground(picture, index, folder + "/picture." + std::string(platform::imageFileExtension(type)),
                                 [](const platform::ImageWriteResult&) {});
    }
    return 0;
}
