#include "setup/app/LightPanel.h"

#include "setup/app/RadioMatrix.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace tessivane {

LightPanel::LightPanel() : SetupWindow("LightPanel", QSize(600, 400))
{
    add<QLabel>("Glintmesh");
    // The title buttons and the text field the status menu titles at each build.
    for (const char* title : {"Chelp1", "Chelp2", "Chelp3", "Chelp4", "Chelp4_1", "Chelp6", "StartCalibration",
                              "Start2Calibration", "TroubleshootingViewer1", "TroubleshootingViewer2"})
        add<QPushButton>(title);
    add<QLabel>("Chelp5");
    add<QPushButton>("Chelp8");
    add<QSlider>("Chelp_A_8");
    add<QPushButton>("mainScreen_s");
    add<QPushButton>("extendedScreen_s");
    add<QPushButton>("HDMI1_SW");
    add<QPushButton>("HDMI3_SW");
    add<RadioMatrix>("OperationPnambur");
    add<RadioMatrix>("CalibrationPnambur");
    control<RadioMatrix>("OperationPnambur")->addCell("TouchType");
    control<RadioMatrix>("OperationPnambur")->addCell("PenType");
    control<RadioMatrix>("CalibrationPnambur")->addCell("autoP1");
    control<RadioMatrix>("CalibrationPnambur")->addCell("manualP2");
    control<QSlider>("Chelp_A_8")->setRange(1, 10);
}

} // namespace tessivane
