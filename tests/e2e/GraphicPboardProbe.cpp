// What the clipboard test between two runs of the annotation program looks at:
//   graphics <file>   reads clipboard bytes of ZQGraphicPboardType with the program's own
//                     reader and prints one line per graphic: its class id and frame;
//   redbox <png>      prints the bounding box of the strongly red pixels of a screenshot as
//                     "x y width height" ("none" when there are none).
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGraphicSubclasses.h"
#include "annotation/model/ZQClassRegistry.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s graphics <file> | redbox <png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (std::strcmp(argv[1], "graphics") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        quillray::ZQRegisterGraphicSubclasses(quillray::ZQClassRegistry::shared());
        const auto read = quillray::readGraphicPboardData(file.readAll());
        if (!read.error.empty()) {
            std::fprintf(stderr, "reader error: %s\n", read.error.c_str());
            return 1;
        }
        for (const auto& g : read.graphics) {
            const auto& f = g->frame();
            std::printf("%s %g %g %g %g\n", g->xmlClassName().c_str(), double(f.origin.x), double(f.origin.y),
                        double(f.size.width), double(f.size.height));
        }
        return 0;
    }
    if (std::strcmp(argv[1], "redbox") == 0) {
        const QImage image = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qRed(row[x]) > 150 && qGreen(row[x]) < 90 && qBlue(row[x]) < 90) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        }
        if (right < 0)
            std::printf("none\n");
        else
            std::printf("%d %d %d %d\n", left, top, right - left + 1, bottom - top + 1);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
