#include "platform/desktop/Printer.h"

#include "platform/desktop/Alert.h"
#include "platform/foundation/AtomicFile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

namespace platform {

namespace {

// Draws the picture on one page of `device`: in points on the sheet, at its view's size,
// centred in the printable area; a picture larger than that area is scaled down to fit it
// whole. `fullPage` says whether the painter's origin is the sheet's corner rather than the
// printable area's.
PrintResult paintPage(QPagedPaintDevice& device, int resolution, bool fullPage, const PrintRequest& request,
                      const char* failedWhile)
{
    QPainter painter;
    if (!painter.begin(&device))
        return PrintResult::failure("the printer could not be started");
    const QPageLayout used = device.pageLayout();
    const QRectF printable = used.paintRectPoints();
    const double scale = resolution / 72.0;
    painter.scale(scale, scale);
    const QPointF origin = fullPage ? printable.topLeft() : QPointF(0, 0);
    QSizeF size = request.viewSize;
    if (size.width() > printable.width() || size.height() > printable.height())
        size = size.scaled(printable.size(), Qt::KeepAspectRatio);
    const QRectF target(origin.x() + (printable.width() - size.width()) / 2,
                        origin.y() + (printable.height() - size.height()) / 2, size.width(), size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, request.image);
    if (!painter.end())
        return PrintResult::failure(failedWhile);
    return {PrintResult::Status::Printed, {}};
}

// A PDF file is made in memory and written with the project's atomic file write, so a full
// disk leaves no truncated file behind and is reported, as every other file the program
// writes.
PrintResult printToPdfFile(const std::string& path, const QPageLayout& layout, const PrintRequest& request)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(layout);
        if (!request.jobName.empty())
            writer.setTitle(QString::fromStdString(request.jobName));
        const PrintResult painted
            = paintPage(writer, writer.resolution(), false, request, "the PDF could not be made");
        if (!painted.printed())
            return painted;
    }
    const FileWriteResult written = writeFileAtomically(path, std::string_view(bytes.constData(), bytes.size()));
    if (!written.ok())
        return PrintResult::failure(written.error); // "cannot write <path>: <why>"
    return {PrintResult::Status::Printed, {}};
}

class QtPrinter final : public Printer {
public:
    explicit QtPrinter(std::optional<std::string> pdfPath) : pdfPath_(std::move(pdfPath)) {}

    PrintResult print(const PrintRequest& request) override
    {
        if (request.image.isNull())
            return PrintResult::failure("there is no picture to print");
        if (request.viewSize.isEmpty() || request.paperSize.isEmpty())
            return PrintResult::failure("the paper or the picture has no size");

        // The paper as given, turned by the orientation: a landscape sheet is the wider way.
        const QSizeF portrait(std::min(request.paperSize.width(), request.paperSize.height()),
                              std::max(request.paperSize.width(), request.paperSize.height()));
        const QPageSize pageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch);
        const QPageLayout::Orientation orientation = request.orientation == PaperOrientation::Landscape
                                                         ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait;
        const QPageLayout layout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        if (pdfPath_)
            return printToPdfFile(*pdfPath_, layout, request);

        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(layout);
        if (!request.jobName.empty())
            printer.setDocName(QString::fromStdString(request.jobName));
        QPrintDialog dialog(&printer);
        if (execAtLevel(dialog, WindowLevel::Maximum) != QDialog::Accepted)
            return {PrintResult::Status::Cancelled, {}};
        // The dialog hands the printer the chosen device's own default paper: the job keeps
        // the paper and orientation asked for, on whatever device was chosen. The device may
        // keep margins it cannot print in.
        printer.setPageLayout(layout);
        printer.setPageOrientation(orientation);
        // "Print to file" in the panel: the file is ours to write like any other.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            QPageLayout chosen = printer.pageLayout();
            return printToPdfFile(printer.outputFileName().toStdString(), chosen, request);
        }
        return paintPage(printer, printer.resolution(), printer.fullPage(), request,
                         "the printer failed while printing");
    }

private:
    std::optional<std::string> pdfPath_;
};

} // namespace

std::unique_ptr<Printer> Printer::makeDefault() { return std::make_unique<QtPrinter>(std::nullopt); }

std::unique_ptr<Printer> Printer::makePdfPrinter(std::string path)
{
    return std::make_unique<QtPrinter>(std::move(path));
}

} // namespace platform
