// Starts a background write of one picture in each file type into the folder given, then
// quits at once: the application object goes while the writes are under way. The picture
// is the image writer test's drawing at 1600 x 1200.
#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/Services.h"

#include <QApplication>
#include <QPainter>

#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    QApplication app(argc, argv);
    const int width = 1600, height = 1200;
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 20, 30));
        painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(20, 160, 40));
        painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 40, 210));
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(0, 0, width - 1, height - 1);
    }
    auto& writer = platform::Services::get<platform::ImageFileWriter>();
    for (int index = 0; index < platform::imageFileTypeCount; ++index) {
        const auto type = *platform::imageFileTypeFromIndex(index);
        writer.writeInBackground(picture, index, folder + "/picture." + std::string(platform::imageFileExtension(type)),
                                 [](const platform::ImageWriteResult&) {});
    }
    return 0;
}
