/*
 * Lays out the touch area window by scaling a 1920 by 1080 design to the given size. The
 * constructor creates the controls under fixed names and sets which start hidden; layOut then
 * computes the frames with touchAreaLayout and applies them by those same names, so a renamed
 * control would silently stay unplaced. Frames count y from the bottom, while the cells of the
 * point matrix and the result of imageAreaInWindow count from the top. layOut also remembers the
 * picture's frame for imageAreaInWindow, so it has to run first.
 */
#include "setup/app/TouchAreaWindows.h"

#include "setup/app/CameraImageView.h"

#include <QButtonGroup>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace tessivane {

platform::Rect AreaRect::rect() const
{
    return {{static_cast<float>(x), static_cast<float>(y)}, {static_cast<float>(width), static_cast<float>(height)}};
}

TouchAreaLayout touchAreaLayout(double w, double h)
{
    // Positions and sizes in design pixels are multiplied by these, x and y separately, so another
    // aspect ratio stretches the layout. At 1920 by 1080 both are 1 and the picture is 960 by 540
    // at (576, 324).
    const double kx = w / 1920, ky = h / 1080;
    TouchAreaLayout l;
    l.background = {0, 0, w, h};
    l.imageView = {0.3 * w, 0.3 * h, 0.5 * w, 0.5 * h};
    // Ten design pixels wider than the picture on each side, which makes the visible border: 980
    // by 560 at (566, 314) in the full design.
    l.frame = {0.3 * w - 10 * kx, 0.3 * h - 10 * ky, 0.5 * w + 20 * kx, 0.5 * h + 20 * ky};
    const double buttonH = 112 * ky;
    // The width of 320 is not scaled, so the centring has to use the frame's real width. At full
    // size x is 566 + (980 - 320) / 2 = 896.
    l.ceilingFront = {l.frame.x + (l.frame.width - 320) / 2, l.frame.y - buttonH - 20 * ky, 320, buttonH};
    // Left of the picture, with its top edge level with the picture's: 704 + 160 = 864 = 324 + 540
    // at full size.
    l.pointMatrix = {0.3 * w - 40 * kx - 185 * kx, 0.3 * h + 0.5 * h - 160 * ky, 185 * kx, 160 * ky};
    l.cellWidth = 160 * kx / 3;
    l.cellHeight = 150 * ky / 3;
    // The right column starts 40 design pixels beyond the picture. Minus, field and plus stand
    // side by side, 40 + 80 + 40 wide, which matches the exit button's 160 below them.
    const double right = 0.8 * w + 40 * kx;
    l.exposure = {right + 40 * kx, 0.3 * h + 60 * ky, 80 * kx, 40 * ky};
    l.dark = {right, 0.3 * h + 60 * ky, 40 * kx, 40 * ky};
    l.light = {right + 120 * kx, 0.3 * h + 60 * ky, 40 * kx, 40 * ky};
    l.exitButton = {right, 0.3 * h, 160 * kx, 48 * ky};
    l.settingText = {0.3 * w, 0.8 * h + 60 * ky, 0.5 * w, 50 * ky};
    l.ambientText = {0.3 * w, 0.8 * h + 20 * ky, 0.5 * w, 40 * ky};
    l.curtainText = {0.1 * w, 0.1 * h, 0.8 * w, 60 * ky};
    return l;
}

// The order of the tests matters, because the exact widths 1280 and 1024 have sizes of their own:
// 1281 gives 15, 1280 gives 14 and 1279 gives 13.
int touchAreaFontSize(double w)
{
    if (w >= 1920)
        return 20;
    if (w > 1360)
        return 16;
    if (w > 1280)
        return 15;
    if (w == 1280)
        return 14;
    if (w > 1024)
        return 13;
    if (w == 1024)
        return 12;
    return 9;
}

TouchAreaWindows::TouchAreaWindows() : SetupWindow("TouchAreaWindows", QSize(960, 600))
{
    setBackgroundColour(QColor(0, 0, 0));
    auto* background = add<QLabel>("t1A_image");
    background->setScaledContents(true);
    // Of the three frames only colorWell_2 stays visible; layOut uses it as the picture's white
    // border.
    for (const char* well : {"colorWell_1", "colorWell_2", "colorWell_3"}) {
        auto* f = add<QFrame>(well);
        f->setAutoFillBackground(true);
    }
    control<QFrame>("colorWell_2")->setStyleSheet("background-color: white;");
    control<QFrame>("colorWell_1")->setStyleSheet("background-color: black;");
    control<QFrame>("colorWell_3")->setStyleSheet("background-color: black;");
    control<QFrame>("colorWell_1")->hide();
    control<QFrame>("colorWell_3")->hide();
    add<CameraImageView>("preview2View");
    add<CameraImageView>("ImagePriver")->hide();
    add<CameraImageView>("Mask_Image")->hide();
    add<CameraImageView>("Mask1_Image")->hide();
    add<QWidget>("InfoView")->hide();
    add<QPushButton>("CeilingFront")->setText("Mounting");
    auto* matrix = add<QWidget>("Pnambur");
    // A button group is exclusive by default, so checking one cell unchecks the last. The ids 1 to
    // 8 equal the numbers on the cells.
    auto* group = new QButtonGroup(matrix);
    group->setObjectName("PnamburGroup");
    for (int n = 1; n <= 8; ++n) {
        // The cells are children of the matrix, not of the window, so their geometry is relative
        // to it and they move with it.
        auto* cell = new QPushButton(QString::number(n), matrix);
        cell->setObjectName(QString("P%1").arg(n));
        cell->setCheckable(true);
        group->addButton(cell, n);
    }
    group->button(1)->setChecked(true);
    add<QLabel>("stpText")->setAlignment(Qt::AlignCenter);
    add<QLabel>("stpText_1")->setAlignment(Qt::AlignCenter);
    auto* curtain = add<QLabel>("stpText_2");
    curtain->setAlignment(Qt::AlignCenter);
    curtain->setWordWrap(true);
    curtain->hide();
    for (const char* text : {"stpText", "stpText_1", "stpText_2"})
        control<QLabel>(text)->setStyleSheet("color: white;");
    add<QPushButton>("TouchCancelButton")->setText("Exit");
    auto* step = add<QLineEdit>("Photo2Exposure");
    step->setValidator(new QIntValidator(step));
    step->setAlignment(Qt::AlignCenter);
    add<QPushButton>("dark32")->setText(QStringLiteral("\u2212"));
    add<QPushButton>("light32")->setText(QStringLiteral("+"));
}

void TouchAreaWindows::layOut(double w, double h)
{
    ++layoutPasses_;
    // Must come before the first place call, which converts each frame with the window's height.
    resize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    const TouchAreaLayout l = touchAreaLayout(w, h);
    place("t1A_image", l.background.rect());
    place("preview2View", l.imageView.rect());
    place("ImagePriver", l.imageView.rect());
    place("Mask_Image", l.imageView.rect());
    place("Mask1_Image", l.imageView.rect());
    place("InfoView", l.imageView.rect());
    place("colorWell_2", l.frame.rect());
    place("CeilingFront", l.ceilingFront.rect());
    place("Pnambur", l.pointMatrix.rect());
    if (auto* matrix = control<QWidget>("Pnambur")) {
        // At full size a cell is 53 by 50. With gaps of 4, three columns take 167 of the matrix's
        // 185 and three rows 158 of its 160.
        const int cw = static_cast<int>(std::lround(l.cellWidth));
        const int ch = static_cast<int>(std::lround(l.cellHeight));
        // Three rows of three: P1 P2 P3 / P8 . P4 / P7 P6 P5, as the points lie on the area.
        const int cells[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
        // Each pair is column, then row, counted from the top left. P4 has {2, 1}, so at full size
        // it lies at (114, 54).
        for (int n = 1; n <= 8; ++n)
            if (auto* cell = matrix->findChild<QPushButton*>(QString("P%1").arg(n)))
                cell->setGeometry(cells[n - 1][0] * (cw + 4), cells[n - 1][1] * (ch + 4), cw, ch);
    }
    place("Photo2Exposure", l.exposure.rect());
    place("dark32", l.dark.rect());
    place("light32", l.light.rect());
    place("TouchCancelButton", l.exitButton.rect());
    place("stpText", l.ambientText.rect());
    place("stpText_1", l.settingText.rect());
    place("stpText_2", l.curtainText.rect());
    imageFrame_ = l.imageView;
    // The order counts: the background is lowered last and so ends beneath the border, which would
    // otherwise be covered by it.
    control<QWidget>("colorWell_2")->lower();
    control<QWidget>("t1A_image")->lower();
}

QRect TouchAreaWindows::imageAreaInWindow() const
{
    // Turns the bottom-up frame into a top-down one: at full size 1080 - 324 - 540 = 216.
    const double top = height() - imageFrame_.y - imageFrame_.height;
    return QRect(static_cast<int>(std::lround(imageFrame_.x)), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(imageFrame_.width)), static_cast<int>(std::lround(imageFrame_.height)));
}

void TouchAreaWindows::hideEvent(QHideEvent* event)
{
    // The base class handles the event before the callback runs, and the callback may be left
    // unset.
    SetupWindow::hideEvent(event);
    if (hidden)
        hidden();
}

} // namespace tessivane
