#include "setup/app/PanelWiring.h"

#include <array>
#include <string>

namespace tessivane {

namespace {

std::vector<PanelWire> makeWiring()
{
    using A = PanelAction;
    std::vector<PanelWire> wires{
        // The settings panel.
        // The calibration group: "Start" for the chosen way, "Manual" for the manual
        // calibration after a fresh read-out, the camera picture for the camera-assisted one.
        {"LightPanel", "StartCalibration", A::CalibrationSelect},
        {"LightPanel", "Start2Calibration", A::ManualCalibration},
        {"LightPanel", "UVCCalibration", A::ManuUVC_Onecalibration},
        {"LightPanel", "TroubleshootingViewer1", A::TroubleshootingViewer},
        {"LightPanel", "TroubleshootingViewer2", A::TroubleshootingViewer},
        {"LightPanel", "win_close_s_r", A::win_close_r_exit},
        {"LightPanel", "win_close_s_l", A::Win_minimize},   // its picture is a minus
        {"LightPanel", "mainScreen_s", A::mainScreen_SW},
        {"LightPanel", "extendedScreen_s", A::extendedScreen_SW},
        {"LightPanel", "HDMI1_SW", A::HDM1_SW},
        {"LightPanel", "HDMI2_SW", A::HDM2_SW},
        {"LightPanel", "VGA1_SW", A::VGA1_SW},
        {"LightPanel", "VGA2_SW", A::VGA2_SW},
        {"LightPanel", "HDMI3_SW", A::Source_HDMI3},
        {"LightPanel", "AboutLogo", A::aboutouch},
        {"LightPanel", "Chelp6", A::Languagetouch},
        // The touch-area group: its heading for the manual setting, "Auto" for the automatic one.
        {"LightPanel", "Chelp2", A::ManualTouchAreaAdjust},
        {"LightPanel", "AutoTouchArea", A::toggleAutoTouchArea, 1},
        {"LightPanel", "RestoreDefaults", A::USBReset},
        {"LightPanel", "InstallerNotice", A::systemsetting},
        {"LightPanel", "TouchType", A::OperationMode},
        {"LightPanel", "PenType", A::OperationMode},
        {"LightPanel", "Chelp_A_8", A::Chelp_A_8_adj},
        // The small window.
        {"minUI", "openMaxUI", A::openMaxUI_SW},
        {"minUI", "Chelp_A_8_1", A::Chelp_A_8_1_adj},
        // The About window.
        {"AboutWindows", "AboutInExit", A::aboutexit},
        // The preview panel's exposure step.
        {"PreviewPanel", "Photo2Exposure", A::Photo2ExposureAdj},
        {"PreviewPanel", "dark32", A::Photo2ExposureAdj_dark32},
        {"PreviewPanel", "light32", A::Photo2ExposureAdj_light32},
        // The touch-area window's copy of it.
        {"TouchAreaWindows", "Photo2Exposure", A::Photo2ExposureAdj},
        {"TouchAreaWindows", "dark32", A::Photo2ExposureAdj_dark32},
        {"TouchAreaWindows", "light32", A::Photo2ExposureAdj_light32},
    };
    // The language buttons, each with its number.
    static const std::array<std::string, 18> names = [] {
        std::array<std::string, 18> n;
        for (int k = 1; k <= 18; ++k)
            n[std::size_t(k - 1)] = "lb_" + std::to_string(k);
        return n;
    }();
    for (int k = 1; k <= 18; ++k)
        wires.push_back({"LanguageWindow", names[std::size_t(k - 1)], A::lb_n, k});
    return wires;
}

} // namespace

const std::vector<PanelWire>& panelWiring()
{
    static const std::vector<PanelWire> wiring = makeWiring();
    return wiring;
}

} // namespace tessivane
