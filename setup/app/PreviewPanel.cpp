#include "setup/app/PreviewPanel.h"

#include "setup/app/CameraImageView.h"
#include "setup/app/SetupTexts.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace tessivane {

PreviewPanel::PreviewPanel() : SetupWindow("PreviewPanel", QSize(660, 420))
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(40, 40, 40));
    setPalette(p);
    auto* background = add<QLabel>("t2A_image");
    background->setScaledContents(true);
    background->hide();
    maskImage_ = add<CameraImageView>("Mask_Image");
    outlineImage_ = add<CameraImageView>("Mask1_Image");
    // Titled in the current language at every language change, however the panel is opened.
    setTitle(add<QPushButton>("Stop_Start"), texts::Start);
    setTitle(add<QPushButton>("PreviewExit"), texts::Exit);
    auto* help = add<QLabel>("Chelp4_1");
    help->setAlignment(Qt::AlignCenter);
    auto* slider = add<QSlider>("Chelp_A_8_1");
    slider->setOrientation(Qt::Horizontal);
    slider->hide();
    add<QPushButton>("Chelp8_1")->hide();
    // Empty until the panel is connected: it then shows the stored step.
    auto* step = add<QLineEdit>("Photo2Exposure");
    step->setValidator(new QIntValidator(step));
    step->setAlignment(Qt::AlignCenter);
    add<QPushButton>("dark32")->setText(QStringLiteral("\u2212"));
    add<QPushButton>("light32")->setText(QStringLiteral("+"));
    add<QLabel>("DigitalGain")->hide();
    placeFixedControls();
}

} // namespace tessivane
