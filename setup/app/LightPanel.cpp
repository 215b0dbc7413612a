#include "setup/app/LightPanel.h"

#include "setup/app/PictureButton.h"

#include "setup/app/RadioMatrix.h"
#include "setup/app/SetupImages.h"

#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

namespace tessivane {

namespace {

// A button that shows only its picture or its title, over the panel's pictures.
QPushButton* flat(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

LightPanel::LightPanel() : SetupWindow("LightPanel", QSize(540, 400))
{
    // Pictures first: they lie under the titles and buttons of their group.
    for (const char* picture : {"calibration_imag", "S1_3", "S2_2", "S3_2", "S4_2", "S5_3", "S1_3_1", "S2_2_1",
                                "S3_2_1", "S4_2_1", "S5_3_1"})
        add<QLabel>(picture)->setScaledContents(true);
    add<QLabel>("Glintmesh");
    add<QLabel>("Chelp5");
    // The title buttons and the text field the status menu titles at each build.
    for (const char* title : {"Chelp1", "Chelp2", "Chelp3", "Chelp4", "Chelp4_1", "Chelp6", "Chelp8"})
        flat(add<QPushButton>(title));
    // The calibration group's heading starts nothing: its buttons do.
    control<QPushButton>("Chelp3")->setCursor(Qt::ArrowCursor);
    control<QPushButton>("Chelp3")->setFocusPolicy(Qt::NoFocus);
    // Picture buttons draw their picture under their title. The last four start the automatic
    // touch area, the camera-assisted calibration, restore the defaults and show the
    // installer's notice.
    for (const char* button : {"StartCalibration", "Start2Calibration", "TroubleshootingViewer1",
                               "TroubleshootingViewer2", "win_close_s_r", "win_close_s_l", "mainScreen_s",
                               "extendedScreen_s", "HDMI1_SW", "HDMI2_SW", "VGA1_SW", "VGA2_SW", "HDMI3_SW",
                               "AboutLogo", "AutoTouchArea", "UVCCalibration", "RestoreDefaults", "InstallerNotice"})
        add<PictureButton>(button);
    add<QSlider>("Chelp_A_8");
    control<QSlider>("Chelp_A_8")->setOrientation(Qt::Horizontal);
    control<QSlider>("Chelp_A_8")->setRange(1, 10);
    add<RadioMatrix>("OperationPnambur");
    add<RadioMatrix>("CalibrationPnambur");
    control<RadioMatrix>("OperationPnambur")->addCell("TouchType");
    control<RadioMatrix>("OperationPnambur")->addCell("PenType");
    control<RadioMatrix>("CalibrationPnambur")->addCell("autoP1");
    control<RadioMatrix>("CalibrationPnambur")->addCell("manualP2");
    // "Start" runs the chosen way, and one way is always chosen: the manual one until the user
    // chooses.
    control<RadioMatrix>("CalibrationPnambur")->selectCellAtRow(1);
    auto* progress = add<QProgressBar>("progress");
    progress->setTextVisible(false);
    progress->hide();
    // The input buttons are titled with their sources' names; the display buttons and the
    // viewer's start button show named pictures.
    for (const auto& [button, title] : {std::pair{"HDMI1_SW", "HDMI 1"}, std::pair{"HDMI2_SW", "HDMI 2"},
                                        std::pair{"VGA1_SW", "VGA 1"}, std::pair{"VGA2_SW", "VGA 2"},
                                        std::pair{"HDMI3_SW", "HDMI 3"}})
        control<QPushButton>(button)->setText(QString::fromLatin1(title));
    for (const auto& [button, picture] : {std::pair{"mainScreen_s", "mainScreen"},
                                          std::pair{"extendedScreen_s", "extendedScreen"},
                                          std::pair{"TroubleshootingViewer1", "ins-popup-ico-start-h"},
                                          std::pair{"UVCCalibration", "ins-ico-camera-calibrate"},
                                          std::pair{"RestoreDefaults", "ico-restore-defaults"},
                                          std::pair{"InstallerNotice", "ico-installer"}})
        if (const std::string path = images::namedImagePath(picture); !path.empty()) {
            control<QPushButton>(button)->setIcon(QIcon(QString::fromStdString(path)));
            control<QPushButton>(button)->setProperty("imageName", QString::fromLatin1(picture));
        }
    placeFixedControls();
}

} // namespace tessivane
