#pragma once
// Every English text the setup program looks up in its string tables. The English text is
// the key; each language's "<code>.strings" maps it to the translation. The tables are made
// by tools/generate_setup_texts.py, and a test checks that every text here is in all of them.
#include <array>
#include <string_view>

namespace tessivane::texts {

// ---- The status menu and the settings panel --------------------------------------------------
inline constexpr std::string_view Setting = "Setting";
inline constexpr std::string_view Calibration = "Calibration";
inline constexpr std::string_view TouchSensitivity = "Touch Sensitivity";
inline constexpr std::string_view ExtendedDisplay = "Extended display";
inline constexpr std::string_view BuiltInDisplay = "Built-in display";
inline constexpr std::string_view LanguageSetting = "Language Setting";
inline constexpr std::string_view About = "About";
inline constexpr std::string_view Exit = "Exit";
inline constexpr std::string_view OperationMode = "Operation Mode";
inline constexpr std::string_view Auto = "Auto";
inline constexpr std::string_view Manual = "Manual";
inline constexpr std::string_view PenMode = "Pen Mode";
inline constexpr std::string_view TouchMode = "Touch Mode";
inline constexpr std::string_view TouchAreaSetting = "Touch Area Setting";
inline constexpr std::string_view Start = "Start";
inline constexpr std::string_view EnvironmentCheck = "Environment Check";
inline constexpr std::string_view TroubleshootingViewer = "Trouble-shooting Viewer";
// Tool tips of the settings panel's picture buttons.
inline constexpr std::string_view RestoreDefaults = "Restore Defaults";
inline constexpr std::string_view CameraAssistedCalibration = "Camera-assisted calibration";

// ---- The message popup -----------------------------------------------------------------------
inline constexpr std::string_view OK = "OK";
inline constexpr std::string_view Cancel = "Cancel";
inline constexpr std::string_view ResolutionChanged = "The resolution has been changed. Please correct again.";
inline constexpr std::string_view ReduceAmbientLight = "Reduce ambient light.";
inline constexpr std::string_view KeepLensStillTouchArea = "Do not obstruct or shake lens during Touch Area Setting.";
inline constexpr std::string_view KeepLensStillCalibration = "Do not obstruct or shake lens during calibration.";
inline constexpr std::string_view AutoCorrectionFailed = "Automatic correction failed. Please correct manually";
inline constexpr std::string_view InstallationMode = "Installation mode is on, this is for installer use only.";
inline constexpr std::string_view AutoTouchAreaFailed =
    "Auto Touch Area Setting failed .Please reduce ambient light and re-run the Auto Touch Area Setting.";
inline constexpr std::string_view ProcessCompleted = "Process is completed.";
inline constexpr std::string_view TouchTheTargets = "Please use the dummy pen to touch the target marks on the screen.";
inline constexpr std::string_view TouchTheTargetsAndWait =
    "Please use the dummy pen to touch the target marks on the screen.(To exit calibration, please press \u201cESC\u201d)"
    " After the 4th point of calibration is finished, please wait for 2 secs until data is saved.";
inline constexpr std::string_view AmbientLightDetectionFailed = "Ambient light detection fail.";
inline constexpr std::string_view DisplayModeChanged = "The display mode has been changed. Please correct again.";
inline constexpr std::string_view Processing = "Processing\u2026";

// ---- The touch-area window ---------------------------------------------------------------------
inline constexpr std::string_view AmbientLightMode = "Ambient light mode";
inline constexpr std::string_view CheckLaserCurtain =
    "Please refer to \u201cLaser Curtain Adjustment\u201d to check if the laser curtain is parallel to the "
    "projected surface.";

// ---- The About window --------------------------------------------------------------------------
inline constexpr std::string_view Version = "Version";
inline constexpr std::string_view Firmware = "Firmware";

// Every text above, once.
inline constexpr std::array all{
    Setting, Calibration, TouchSensitivity, ExtendedDisplay, BuiltInDisplay, LanguageSetting, About, Exit,
    OperationMode, Auto, Manual, PenMode, TouchMode, TouchAreaSetting, Start, EnvironmentCheck,
    TroubleshootingViewer, OK, Cancel, ResolutionChanged, ReduceAmbientLight, KeepLensStillTouchArea,
    KeepLensStillCalibration, AutoCorrectionFailed, InstallationMode, AutoTouchAreaFailed, ProcessCompleted,
    TouchTheTargets, TouchTheTargetsAndWait, AmbientLightDetectionFailed, DisplayModeChanged, Processing,
    AmbientLightMode, CheckLaserCurtain, Version, Firmware, RestoreDefaults, CameraAssistedCalibration,
};

// Keys of the Localizable table: the menu's title before a newer model is attached, and the
// title of the menu's submenus. (A newer model titles the menu " " + its product name.)
inline constexpr std::string_view MenuTitle = "Glintmesh25";
inline constexpr std::string_view SubMenu = "Sub Menu";

} // namespace tessivane::texts
