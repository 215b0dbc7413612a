#pragma once
// Printing a picture: the print panel, then one page of the paper size and orientation asked
// for (whatever device the panel chose), with the picture drawn at the size of the view that
// shows it, centred in the page's printable area (scaled down to fit it when it is larger).
#include <QImage>
#include <QSizeF>

#include <memory>
#include <string>

namespace platform {

enum class PaperOrientation { Portrait, Landscape };

struct PrintRequest {
    QImage image;                 // the picture to print
    QSizeF viewSize;              // the size the picture is shown at, in points
    QSizeF paperSize;             // the paper, in points (1/72 inch)
    PaperOrientation orientation = PaperOrientation::Portrait;
    std::string jobName;          // shown by the print system; may be empty
};

struct PrintResult {
    enum class Status { Printed, Cancelled, Failed };
    Status status = Status::Failed;
    std::string error; // why it failed; empty otherwise

    bool printed() const { return status == Status::Printed; }
    static PrintResult failure(std::string why) { return {Status::Failed, std::move(why)}; }
};

class Printer {
public:
    virtual ~Printer() = default;

    // Runs the print panel modally (a cancelled panel prints nothing) and prints. A null
    // picture, an empty view or paper size is an error. Main thread only.
    virtual PrintResult print(const PrintRequest& request) = 0;

    // QPrinter with QPrintDialog, the dialog kept above the program's overlay.
    static std::unique_ptr<Printer> makeDefault();
    // QPrinter writing a PDF file at `path`, without a panel (for tests and exports).
    static std::unique_ptr<Printer> makePdfPrinter(std::string path);
};

} // namespace platform
