#pragma once
// Files and pasteboard contents for the import and drop tests: pictures, sounds, movies,
// graphic files and texts in a temporary folder, and the formats that carry them.
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/desktop/Pasteboard.h"

#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

#include <vector>

#include <sys/stat.h>

namespace importtest {

class ImportFiles {
public:
    using Items = std::vector<platform::Pasteboard::Item>;
    // Every picture made here, and the frame of the graphic in a graphic file.
    static constexpr platform::Size imageSize{30, 20};
    static constexpr platform::Size graphicSize{40, 20};

    QString path(const QString& name) const { return QString::fromStdString(dir_.file(name.toStdString())); }

    // A 30 x 20 PNG named `name`.png.
    QString png(const QString& name) const
    {
        const QString file = path(name + ".png");
        picture().save(file, "PNG");
        return file;
    }
    QString text(const QString& name) const { return write(name, "Just some words, no picture or sound."); }
    QString movie() const { return write("clip.mov", QByteArray(64, '\0')); }
    // A short silent WAVE.
    QString wav(const QString& name) const
    {
        QByteArray data("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x08\0\0\0",
                        44);
        data.append(8, '\0');
        return write(name, data);
    }
    // A graphic archived alone; one that cannot move when `movable` is NO (as every archive
    // without the flag reads).
    QString graphicFile(bool movable = true) const
    {
        auto g = quillray::ZQGraphic::create<quillray::ZQGraphic>(platform::Rect{{200, 100}, graphicSize});
        g->setMovable(movable);
        return write(movable ? "shape.zqg" : "fixed.zqg", quillray::ZQDocArchiver::archivedDataWithRootObject(*g));
    }
    QString brokenGraphicFile() const { return write("broken.zqg", "<zqi_document><not closed"); }
    // Well-formed XML the archive reader refuses (its root object has no class).
    QString unreadableGraphicFile() const
    {
        auto g = quillray::ZQGraphic::create<quillray::ZQGraphic>(platform::Rect{{0, 0}, graphicSize});
        QByteArray bytes = quillray::ZQDocArchiver::archivedDataWithRootObject(*g);
        bytes.replace("class_id=\"graphic\"", "");
        return write("classless.zqg", bytes);
    }
    // One byte over the import's bound (a sparse file: nothing of it is written).
    QString hugeGraphicFile() const
    {
        const QString file = path("huge.zqg");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.resize(qint64(quillray::ZQCanvasEditor::maximumGraphicFileSize) + 1);
        return file;
    }

    // A named pipe: reading it would wait for a writer that never comes.
    QString pipe(const QString& name) const
    {
        const QString file = path(name);
        ::mkfifo(QFile::encodeName(file).constData(), 0600);
        return file;
    }

    static Items fileList(const std::vector<QString>& paths)
    {
        QByteArray list;
        for (const QString& p : paths)
            list += QUrl::fromLocalFile(p).toEncoded() + "\r\n";
        return {{"text/uri-list", list}};
    }
    static Items tiff()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        picture().save(&buffer, "TIFF");
        return {{"image/tiff", buffer.data()}};
    }
    static Items plain(const QByteArray& text) { return {{"text/plain", text}}; }
    static Items rtf(const QByteArray& text) { return {{"text/rtf", text}}; }
    // A PDF whose first page is red and whose second is blue.
    static QByteArray twoPagePdf()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(100, 80), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::red);
        writer.newPage();
        painter.fillRect(QRect(QPoint(0, 0), QSize(writer.width(), writer.height())), Qt::blue);
        painter.end();
        return buffer.data();
    }
    static QImage picture()
    {
        QImage image(int(imageSize.width), int(imageSize.height), QImage::Format_ARGB32);
        image.fill(QColor(20, 160, 60));
        return image;
    }

private:
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString file = path(name);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return file;
    }

    testsupport::TempDir dir_;
};

} // namespace importtest
