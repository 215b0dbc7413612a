#pragma once
// Which control of the setup program's windows sends which action of the controller: the
// wiring of the settings panel, the language window, the small window, the About window and
// the preview panel's exposure step. QuillrayVQ3Controller::wirePanels() connects them: a
// button's click, a slider's release, a radio cell's click, a text field's Return.
#include <string_view>
#include <vector>

namespace tessivane {

enum class PanelAction {
    CalibrationSelect,
    TroubleshootingViewer,
    win_close_r_exit,
    mainScreen_SW,
    extendedScreen_SW,
    HDM1_SW,
    HDM2_SW,
    VGA1_SW,
    VGA2_SW,
    Source_HDMI3,
    aboutouch,
    Languagetouch,
    Win_minimize,
    ManualTouchAreaAdjust,
    OperationMode,
    Chelp_A_8_adj,
    Chelp_A_8_1_adj,
    openMaxUI_SW,
    systemsetting,
    lb_n,   // the language button of the wire's argument (1 to 18)
    aboutexit,
    Photo2ExposureAdj,
    Photo2ExposureAdj_dark32,
    Photo2ExposureAdj_light32,
    ManualCalibration,
    ManuUVC_Onecalibration,
    toggleAutoTouchArea,   // with the wire's argument
    USBReset,
};

struct PanelWire {
    std::string_view window;    // the window's outlet name
    std::string_view control;   // the control's outlet name
    PanelAction action;
    int argument = 0;
};

const std::vector<PanelWire>& panelWiring();

} // namespace tessivane
