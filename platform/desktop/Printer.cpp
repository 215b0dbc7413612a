#include "platform/desktop/Printer.h"

#include "platform/desktop/Alert.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <optional>

namespace platform {

namespace {

class QtPrinter final : public Printer {
public:
    explicit QtPrinter(std::optional<std::string> pdfPath) : pdfPath_(std::move(pdfPath)) {}

    PrintResult print(const PrintRequest& request) override
    {
        if (request.image.isNull())
            return PrintResult::failure("there is no picture to print");
        if (request.viewSize.isEmpty() || request.paperSize.isEmpty())
            return PrintResult::failure("the paper or the picture has no size");

        QPrinter printer(QPrinter::HighResolution);
        // The paper as given, turned by the orientation: a landscape sheet is the wider way.
        const QSizeF portrait(std::min(request.paperSize.width(), request.paperSize.height()),
                              std::max(request.paperSize.width(), request.paperSize.height()));
        const QPageSize pageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch);
        const QPageLayout::Orientation orientation = request.orientation == PaperOrientation::Landscape
                                                         ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait;
        const QPageLayout layout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        printer.setPageLayout(layout);
        if (!request.jobName.empty())
            printer.setDocName(QString::fromStdString(request.jobName));

        if (pdfPath_) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(*pdfPath_));
        } else {
            QPrintDialog dialog(&printer);
            if (execAtLevel(dialog, WindowLevel::Maximum) != QDialog::Accepted)
                return {PrintResult::Status::Cancelled, {}};
            // The dialog hands the printer the chosen device's own default paper: the job
            // keeps the paper and orientation asked for, on whatever device was chosen. The
            // device may keep margins it cannot print in.
            printer.setPageLayout(layout);
            printer.setPageOrientation(orientation);
        }

        QPainter painter;
        if (!painter.begin(&printer))
            return PrintResult::failure("the printer could not be started");
        // In points on the sheet: the picture at its view's size, centred in the printable
        // area; a picture larger than that area is scaled down to fit it whole.
        const QPageLayout used = printer.pageLayout();
        const QRectF printable = used.paintRectPoints();
        const double scale = printer.resolution() / 72.0;
        painter.scale(scale, scale);
        // The painter's origin is the printable area's top left unless the printer prints
        // the full page.
        const QPointF origin = printer.fullPage() ? printable.topLeft() : QPointF(0, 0);
        QSizeF size = request.viewSize;
        if (size.width() > printable.width() || size.height() > printable.height())
            size = size.scaled(printable.size(), Qt::KeepAspectRatio);
        const QRectF target(origin.x() + (printable.width() - size.width()) / 2,
                            origin.y() + (printable.height() - size.height()) / 2, size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, request.image);
        if (!painter.end())
            return PrintResult::failure("the printer failed while printing");
        return {PrintResult::Status::Printed, {}};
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
