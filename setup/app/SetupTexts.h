/*
 * Defines the setup program's texts as compile-time constants whose content doubles as the lookup
 * key. Changing a letter, space or punctuation mark here changes the key, so the entry in each
 * language's table has to change with it. The array named all repeats the constants for code that
 * must visit the whole set; it is written by hand, so a new constant has to be added there as
 * well. The views point at string literals, which live as long as the program, so they can be kept
 * and copied freely.
 */
#pragma once
// Every English text the setup program looks up in its string tables. The English text is
// the key; each language's "<code>.strings" maps it to the translation. The tables are made
// by tools/generate_setup_texts.py, and a test checks that every text here is in all of them.
#include <array>
#include <string_view>

namespace tessivane::texts {

// ---- The status menu and the settings panel --------------------------------------------------
inline constexpr std::string_view Setting = "Setting";
// The word also occurs inside longer texts such as CameraAssistedCalibration, but those are keys
// of their own: a translation of this one does not reach them.
inline constexpr std::string_view Calibration = "Calibration";
inline constexpr std::string_view TouchSensitivity = "Touch Sensitivity";
// Capitals are part of the key. This text and the next capitalise only their first word, unlike
// "Touch Sensitivity" above.
inline constexpr std::string_view ExtendedDisplay = "Extended display";
inline constexpr std::string_view BuiltInDisplay = "Built-in display";
inline constexpr std::string_view LanguageSetting = "Language Setting";
// SetupImages.h also lists a skin picture called "About". That is a file name and not a text to
// translate, so either can change without the other.
inline constexpr std::string_view About = "About";
inline constexpr std::string_view Exit = "Exit";
inline constexpr std::string_view OperationMode = "Operation Mode";
inline constexpr std::string_view Auto = "Auto";
inline constexpr std::string_view Manual = "Manual";
inline constexpr std::string_view PenMode = "Pen Mode";
inline constexpr std::string_view TouchMode = "Touch Mode";
inline constexpr std::string_view TouchAreaSetting = "Touch Area Setting";
// Its counterpart Stop is declared with the maintenance windows. The groups only sort the
// constants; a window may use one from another group, and declaring the same text twice would only
// add a second name for one key.
inline constexpr std::string_view Start = "Start";
inline constexpr std::string_view EnvironmentCheck = "Environment Check";
// The key has a hyphen that the constant's name lacks, so the key cannot be worked out from the
// name.
inline constexpr std::string_view TroubleshootingViewer = "Trouble-shooting Viewer";
// Tool tips of the settings panel's picture buttons, and entries of the status menu.
inline constexpr std::string_view RestoreDefaults = "Restore Defaults";
inline constexpr std::string_view CameraAssistedCalibration = "Camera-assisted calibration";
// The status menu's entry of the automatic touch area (editions without the settings panel).
inline constexpr std::string_view AutomaticTouchArea = "Automatic touch area";

// ---- The message popup -----------------------------------------------------------------------
inline constexpr std::string_view OK = "OK";
inline constexpr std::string_view Cancel = "Cancel";
// Shares its second sentence with DisplayModeChanged. Each message is looked up whole, so
// rewording that sentence means changing two keys and their translations.
inline constexpr std::string_view ResolutionChanged = "The resolution has been changed. Please correct again.";
inline constexpr std::string_view ReduceAmbientLight = "Reduce ambient light.";
// Differs from the next text only in the activity it names. They are kept as two full sentences,
// not one with a gap to fill, so each language can word them freely.
inline constexpr std::string_view KeepLensStillTouchArea = "Do not obstruct or shake lens during Touch Area Setting.";
inline constexpr std::string_view KeepLensStillCalibration = "Do not obstruct or shake lens during calibration.";
inline constexpr std::string_view AutoCorrectionFailed = "Automatic correction failed. Please correct manually";
inline constexpr std::string_view InstallationMode = "Installation mode is on, this is for installer use only.";
inline constexpr std::string_view AutoTouchAreaFailed =
    "Auto Touch Area Setting failed .Please reduce ambient light and re-run the Auto Touch Area Setting.";
inline constexpr std::string_view ProcessCompleted = "Process is completed.";
// The next text opens with this same sentence but is a separate key; neither is built from the
// other.
inline constexpr std::string_view TouchTheTargets = "Please use the dummy pen to touch the target marks on the screen.";
// The compiler joins the two literals with nothing between them, so the space that opens the
// second one is needed. The escapes are curly quotation marks, and a table entry with straight
// ones would not match. The point number and the seconds are plain words in the text, so they do
// not follow a change in the calibration itself.
inline constexpr std::string_view TouchTheTargetsAndWait =
    "Please use the dummy pen to touch the target marks on the screen.(To exit calibration, please press \u201cESC\u201d)"
    " After the 4th point of calibration is finished, please wait for 2 secs until data is saved.";
inline constexpr std::string_view AmbientLightDetectionFailed = "Ambient light detection fail.";
inline constexpr std::string_view DisplayModeChanged = "The display mode has been changed. Please correct again.";
// The escape is the single ellipsis character, not three full stops, which would be a different
// key. It also makes the byte length differ from the visible one: in UTF-8 the text is 11
// characters but 13 bytes.
inline constexpr std::string_view Processing = "Processing\u2026";

// ---- The touch-area window ---------------------------------------------------------------------
inline constexpr std::string_view Mounting = "Mounting";
inline constexpr std::string_view AmbientLightMode = "Ambient light mode";
// The space before the break in the literal separates "the" from "projected". The quoted title is
// part of this sentence and is not taken from LaserCurtain, so changing that constant leaves this
// one alone.
inline constexpr std::string_view CheckLaserCurtain =
    "Please refer to \u201cLaser Curtain Adjustment\u201d to check if the laser curtain is parallel to the "
    "projected surface.";

// ---- The About window --------------------------------------------------------------------------
inline constexpr std::string_view Version = "Version";
inline constexpr std::string_view Firmware = "Firmware";

// ---- The maintenance windows: mounting panel, laser-curtain window, debug window and its tools ----
inline constexpr std::string_view Ceiling = "Ceiling";
inline constexpr std::string_view Desktop = "Desktop";
inline constexpr std::string_view ZanCurtain = "ZAN curtain";
inline constexpr std::string_view VellitraCurtain = "Vellitra curtain";
inline constexpr std::string_view Registers = "Registers";
inline constexpr std::string_view Switches = "Switches";
// Only the final letter sets this apart from RegionGain below. Both are valid keys, so picking the
// wrong constant compiles and simply shows the other text.
inline constexpr std::string_view RegionGains = "Region gains";
inline constexpr std::string_view Command = "Command";
// From here to PixelThreshold the texts run in the same order as the rows of kRules in
// RegisterSteppers.cpp. Nothing connects the two lists, so reordering these has no effect on the
// steppers.
inline constexpr std::string_view ExposureTime = "Exposure time";
inline constexpr std::string_view ADGain = "AD gain";
inline constexpr std::string_view AWB = "AWB";
inline constexpr std::string_view SNR = "SNR";
inline constexpr std::string_view MainGain = "Main gain";
inline constexpr std::string_view FixedThreshold = "Fixed threshold";
inline constexpr std::string_view DynamicPercentage = "Dynamic percentage";
inline constexpr std::string_view PixelThreshold = "Pixel threshold";
inline constexpr std::string_view DynamicMinimum = "Dynamic minimum";
inline constexpr std::string_view BackgroundFrames = "Background frames";
inline constexpr std::string_view PhotoExposure = "Photo exposure";
inline constexpr std::string_view PhotoGain = "Photo gain";
inline constexpr std::string_view Smoothing = "Smoothing";
inline constexpr std::string_view AntiIR = "Anti-IR";
inline constexpr std::string_view Quantizer = "Quantizer";
inline constexpr std::string_view BackgroundRemoval = "Background removal";
inline constexpr std::string_view PhotoMode = "Photo mode";
inline constexpr std::string_view LensCalibration = "Lens calibration";
inline constexpr std::string_view Shutter = "Shutter";
inline constexpr std::string_view ExposureTrigger = "Exposure trigger";
inline constexpr std::string_view RegionGain = "Region gain";
inline constexpr std::string_view Front = "Front";
inline constexpr std::string_view Mask = "Mask";
// The digit belongs to the key, so each mode has its own entry in the tables. There is no key for
// a mode 2.
inline constexpr std::string_view LensMode0 = "Lens mode 0";
inline constexpr std::string_view LensMode1 = "Lens mode 1";
inline constexpr std::string_view LensMode3 = "Lens mode 3";
// A key separate from Send, which is declared further down; neither translation is derived from
// the other.
inline constexpr std::string_view SendAll = "Send All";
inline constexpr std::string_view Save = "Save";
inline constexpr std::string_view Reset = "Reset";
inline constexpr std::string_view Preview = "Preview";
inline constexpr std::string_view Regular = "Regular";
inline constexpr std::string_view Camera = "Camera";
inline constexpr std::string_view ReadGainTable = "Read Gain Table";
// Ends in a colon and has no placeholder, so the code that shows it has to add the destination
// after the translated text.
inline constexpr std::string_view GainTableRead = "Gain table read into:";
inline constexpr std::string_view GainTableNotRead = "Gain table not read; no file was written.";
inline constexpr std::string_view WriteRegionGain = "Write Region Gain";
inline constexpr std::string_view WriteGainTable = "Write Gain Table";
// The short caption; LogLabelPrompt below is the longer explanation and has its own key.
inline constexpr std::string_view LogLabel = "Log Label";
inline constexpr std::string_view LaserCurtain = "Laser Curtain";
inline constexpr std::string_view CurtainTest = "Curtain Test";
inline constexpr std::string_view Send = "Send";
inline constexpr std::string_view Stop = "Stop";
inline constexpr std::string_view LogLabelPrompt = "Label of the next calibration-log rows";
// Reports neither success nor failure, so it suits only a write whose result could not be learned,
// not one known to have failed. The literal's first part ends with the space that separates "new"
// from "settings".
inline constexpr std::string_view WriteOutcomeUnknown =
    "Outcome unknown: the device's replies could not be read while it was written to, so whether it took the new "
    "settings is not known. Please check them and try again.";

// Every text above, once.
inline constexpr std::array all{
    Setting, Calibration, TouchSensitivity, ExtendedDisplay, BuiltInDisplay, LanguageSetting, About, Exit,
    OperationMode, Auto, Manual, PenMode, TouchMode, TouchAreaSetting, Start, EnvironmentCheck,
    TroubleshootingViewer, OK, Cancel, ResolutionChanged, ReduceAmbientLight, KeepLensStillTouchArea,
    KeepLensStillCalibration, AutoCorrectionFailed, InstallationMode, AutoTouchAreaFailed, ProcessCompleted,
    TouchTheTargets, TouchTheTargetsAndWait, AmbientLightDetectionFailed, DisplayModeChanged, Processing,
    Mounting, AmbientLightMode, CheckLaserCurtain, Version, Firmware, RestoreDefaults, CameraAssistedCalibration,
    AutomaticTouchArea,
    Ceiling, Desktop, ZanCurtain, VellitraCurtain, Registers, Switches, RegionGains, Command, ExposureTime,
    ADGain, AWB, SNR, MainGain, FixedThreshold, DynamicPercentage, PixelThreshold, DynamicMinimum,
    BackgroundFrames, PhotoExposure, PhotoGain, Smoothing, AntiIR, Quantizer, BackgroundRemoval, PhotoMode,
    LensCalibration, Shutter, ExposureTrigger, RegionGain, Front, Mask, LensMode0, LensMode1, LensMode3, SendAll,
    Save, Reset, Preview, Regular, Camera, ReadGainTable, GainTableRead, GainTableNotRead, WriteRegionGain,
    WriteGainTable, LogLabel, LaserCurtain, CurtainTest, Send, Stop, LogLabelPrompt, WriteOutcomeUnknown,
};

// Keys of the Localizable table: the menu's title before a newer model is attached, and the
// title of the menu's submenus. (A newer model titles the menu " " + its product name.)
inline constexpr std::string_view MenuTitle = "Glintmesh25";
// Like MenuTitle, this is not listed in all, because it belongs to a different table. Code that
// walks that array does not reach these two keys, so a change to either has to be carried into the
// Localizable table separately.
inline constexpr std::string_view SubMenu = "Sub Menu";

} // namespace tessivane::texts
