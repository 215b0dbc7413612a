// Reads a page archive as the annotation program does and exits: 0 when it was read, 1 with
// the reader's error otherwise. Made for timing the read as a whole process beside another
// XML reader on the same file.
//   archive_read FILE
//   archive_read --write-sample STROKES FILE    writes a page of that many pen strokes
#include "tools/archive_read/SamplePage.h"

#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQDocUnarchiver.h"
#include "platform/foundation/AtomicFile.h"

#include <QFile>
#include <QGuiApplication>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: archive_read FILE\n       archive_read --write-sample STROKES FILE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--write-sample") == 0) {
        int strokes = 0;
        const char* end = argv[2] + std::strlen(argv[2]);
        if (std::from_chars(argv[2], end, strokes).ptr != end || strokes < 0)
            return usage();
        const QByteArray data
            = quillray::ZQDocArchiver::archivedDataWithRootObject(*archivesample::makeStrokePage(strokes));
        const platform::FileWriteResult written
            = platform::writeFileAtomically(argv[3], std::string_view(data.constData(), data.size()));
        if (!written.ok()) {
            std::fprintf(stderr, "archive_read: cannot write %s: %s\n", argv[3], written.error.c_str());
            return 1;
        }
        return 0;
    }
    if (argc != 2)
        return usage();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "archive_read: cannot open %s\n", argv[1]);
        return 1;
    }
    const auto result = quillray::ZQDocUnarchiver::unarchiveObjectWithData(file.readAll());
    if (!result.ok()) {
        std::fprintf(stderr, "archive_read: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}
