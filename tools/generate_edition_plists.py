#!/usr/bin/env python3
"""Writes the setup program's edition property lists.

    tools/generate_edition_plists.py [output folder]

The default output folder is setup/resources/icon/Tessivane/ of this tree. Every list is an
XML property list whose root is a dictionary; every per-edition array has exactly one entry
per edition (EDITIONS of them). Data entries hold UTF-8 text whose UTF-16 code units are the
table's values ("text tables"); they are written base64-encoded, as property lists store data.

The values are placeholders for a development build: the product ids, FPGA versions and
camera profiles of real hardware must come from whoever owns the product. Re-run this script
after changing it and commit its output together with it.
"""
import os
import plistlib
import sys

EDITIONS = 19                     # editions 0..18 (17 and 18 are the special menu editions)
CONTROL_NUMBER_TYPE = 0           # the edition this build starts as
VENDOR_ID = 0x1C4D
PID_RANGE = 1296                  # newer models: 1280 <= product id <= PID_RANGE

# Product id per edition. Editions 6 and 12 share their hardware (the FPGA main version tells
# them apart), so they carry one product id.
PRODUCT_IDS = [1280, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 1286, 0x0107, 0x0108, 0x0109,
               1281, 1282, 1286, 1283, 1284, 1285, 0x0110, 0x0111, 0x0112]
HARDWARE_VARIANT = [0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 0, 1, 6, 3, 4, 5, 0, 0, 0]
FPGA_MAIN = [3, 2, 2, 2, 2, 2, 4, 2, 2, 2, 3, 3, 5, 3, 3, 3, 2, 2, 2]
CALIBRATION_NUMBER = [9] * EDITIONS
CALIBRATION_NUMBER[16] = 25

LANGUAGES = ["en", "de", "fr", "it", "es", "pl", "sv", "nl", "pt-PT", "ja", "zh-Hant",
             "zh-Hans", "ko", "ru", "ar", "nb", "tr", "th"]

PANEL_WIDGETS = ["LightPanel", "TroubleshootingViewer1", "TroubleshootingViewer2",
                 "calibration_imag", "S1_3_1", "Chelp3", "CalibrationPnambur",
                 "StartCalibration", "StartCalibration2", "Chelp5", "S2_2", "Chelp1", "S2_2_1",
                 "OperationPnambur", "S4_2", "S4_2_1", "Chelp4", "Chelp_A_8", "Chelp8", "S3_2",
                 "S3_2_1", "Chelp6", "S5_3", "S5_3_1", "Chelp2", "win_close_s_r"]

# Mounting-dependent (index 0: ceiling, 1: other) per-target values of "AutoCalibView.plist".
TARGETS = 25


def per_edition(value):
    """One entry per edition: a callable gets the edition index, anything else is repeated."""
    if callable(value):
        return [value(e) for e in range(EDITIONS)]
    return [value for _ in range(EDITIONS)]


def is_new(e):
    return 1280 <= PRODUCT_IDS[e] <= PID_RANGE


def sensor_size(e):
    """The camera's still size. Hardware variants 3 and 5 send two half-frames of 240 rows one
    above the other, which the program de-interleaves into 640 x 480 on every model of theirs;
    the other newer models send 1280 x 720."""
    if HARDWARE_VARIANT[e] in (3, 5):
        return 640, 480
    return (1280, 720) if is_new(e) else (640, 480)


def text_table(values):
    """Data holding UTF-8 text whose UTF-16 code units are the given values."""
    for v in values:
        if not (0 < v < 0xD800):
            raise ValueError("text table value out of range: %d" % v)
    return "".join(chr(v) for v in values).encode("utf-8")


def split_pairs(sums):
    """Each value as the sum of two code units (the readers add consecutive units)."""
    units = []
    for s in sums:
        units += [s // 2, s - s // 2]
    return units


def frame(x, y, width, height):
    return {"origin": {"x": x, "y": y}, "size": {"width": width, "height": height}}


def profile(pen, touch_jx, touch_zan):
    """A camera-profile entry: by "pen" and "touch" ("touch" further by "JX" and "ZAN")."""
    return {"pen": per_edition(pen),
            "touch": {"JX": per_edition(touch_jx), "ZAN": per_edition(touch_zan)}}


def fixed_threshold(base):
    # Ten sensitivity levels, two code units each: the threshold falls as the level rises.
    return lambda e: text_table(split_pairs([base + 12 * (9 - level) for level in range(10)]))


def vq_plist():
    offsets = {"x": "0,0,0,0,0,0,0,0,0,", "y": "0,0,0,0,0,0,0,0,0,"}
    return {
        "ControlNumberType": CONTROL_NUMBER_TYPE,
        "AppNameType": per_edition(lambda e: "Tessivane E%02d" % e),
        "pidTypesum": list(PRODUCT_IDS),
        "PIDrange": PID_RANGE,
        "TessivaneType": list(HARDWARE_VARIANT),
        "fpgaVerMain": list(FPGA_MAIN),
        "AutoCalibrationNo": per_edition(lambda e: e not in (17, 18)),
        "LogMessage": 0,
        "ThisIsMarrowfen?": per_edition(lambda e: e in (7, 17)),
        "ThisCurtainForJX?": per_edition(lambda e: e in (1, 10)),
        "ThisCurtainForZAN?": per_edition(lambda e: e in (2, 11)),
        "Projector_with_HDMI3": per_edition(lambda e: e == 8),
        "HDMI2JXProjector": per_edition(lambda e: e == 9),
        "ThisIsLcdProjector?": per_edition(lambda e: e in (4, 14)),
        "ThisIsShortFocalProject?": per_edition(lambda e: e in (3, 13)),
        "DeviceModeOS10": per_edition(True),
        "ImageSize": {"IMAGE_WIDTH": per_edition(lambda e: sensor_size(e)[0]),
                      "IMAGE_HEIGHT": per_edition(lambda e: sensor_size(e)[1])},
        "Calibration_Number": list(CALIBRATION_NUMBER),
        "manuPatternXY": per_edition(MANUAL_PATTERN_INSET),
        "autoPatternXY": per_edition(AUTO_PATTERN_INSET),
        "manucalibrationOffset": per_edition([dict(offsets), dict(offsets)]),
        "MaskManucalOffset": per_edition({"x": 20.0, "y": 20.0}),
        "calibrationToMask": per_edition({"x": [0.0] * 8, "y": [0.0] * 8}),
        "calibrationToMask2": per_edition({"x": [0.0] * 8, "y": [0.0] * 8}),
        # False shows the touch area's outline, its points and the point buttons in the
        # touch-area window; every edition of this build is one for users.
        "MaskLineShow": per_edition(False),
        "CeilibgFrontIco": per_edition(lambda e: e not in (17, 18)),
        # Only the kit camera's own name: a prefix shared by ordinary webcams would take a
        # laptop camera for it.
        "CameraName": ["Tessivane Camera"],
        "ThreeInOneToSW_INFO": per_edition(lambda e: 1 if e in (13, 14, 15) else 0),
        "checkPoints": 4,
        "RangeGainMaxData": per_edition(text_table(split_pairs([160] * 24))),
        "Smooth": per_edition(text_table([2, 2, 2, 2])),
        "AutoCalibrationData": per_edition(text_table([64, 32])),
        "UpdateExposureTime": profile(160, 96, 112),
        "ADGADC": profile(160, 128, 136),
        "AWB": profile(32, 24, 28),
        "SNRgain": profile(0, 2, 2),
        "GainMain": profile(0, 1, 1),
        "BackgroundRenoval": {"pen": per_edition(4), "touch": per_edition(8)},
        "QuantizerSetting": {
            "FixedQuantizerEnable": profile(1, 1, 1),
            "FixedThreshold": {"pen": per_edition(fixed_threshold(60)),
                               "touch": {"JX": per_edition(fixed_threshold(40)),
                                         "ZAN": per_edition(fixed_threshold(48))}},
            "DynamicQuantizerPercentage": profile(50, 40, 40),
            "DynamicMinimumAverage": profile(16, 12, 12),
        },
        "VQversions": per_edition(lambda e: "1.0.%d" % e),
        "Build Date": "2026-12-15",
    }


# The settings panel, 540 x 400, origin at the bottom left, y up. Two columns of groups: on
# the left the calibration picture, the trouble-shooting viewer and the touch-area group; on
# the right the operation-mode, sensitivity and language groups. Relative entries are offsets
# from their anchor's origin (Chelp1, S2_2_1 and OperationPnambur from S2_2; S4_2_1 from S4_2;
# S3_2_1 and Chelp6 from S3_2; S5_3_1 and Chelp2 from S5_3). Inside calibration_imag: S1_3_1
# takes only its size, Chelp3 is offset by its entry plus (46, 20) and 100 wider,
# CalibrationPnambur is offset from the picture's vertical middle, the start buttons are
# measured from its right edge. win_close_s_r is measured from the panel's top right corner.
PANEL_SIZE = (540, 400)
PANEL_FRAMES = {
    "LightPanel": (0, 0) + PANEL_SIZE,
    "calibration_imag": (16, 212, 246, 124),
    "S1_3_1": (0, 0, 24, 24),
    "Chelp3": (-16, 76, 80, 24),
    "CalibrationPnambur": (12, 26, 150, 48),
    "StartCalibration": (6, 10, 92, 30),
    "StartCalibration2": (102, 10, 92, 30),
    "Chelp5": (16, 175, 160, 22),
    "TroubleshootingViewer1": (184, 172, 78, 28),
    "TroubleshootingViewer2": (16, 172, 160, 28),
    "S5_3": (16, 64, 246, 96),
    "S5_3_1": (8, 64, 24, 24),
    "Chelp2": (40, 64, 190, 24),
    "S2_2": (278, 240, 246, 96),
    "Chelp1": (40, 64, 190, 24),
    "S2_2_1": (8, 64, 24, 24),
    "OperationPnambur": (40, 10, 190, 48),
    "S4_2": (278, 148, 246, 80),
    "S4_2_1": (8, 48, 24, 24),
    "Chelp4": (318, 196, 170, 24),
    "Chelp_A_8": (318, 170, 150, 24),
    "Chelp8": (474, 168, 40, 28),
    "S3_2": (278, 64, 246, 72),
    "S3_2_1": (8, 40, 24, 24),
    "Chelp6": (40, 40, 190, 24),
    "win_close_s_r": (8, 8, 24, 24),
}


def panel_layout_plist():
    assert sorted(PANEL_FRAMES) == sorted(PANEL_WIDGETS)
    plist = {name: per_edition(frame(*PANEL_FRAMES[name])) for name in PANEL_WIDGETS}
    # The logo at the panel's top left (its entry measured from the top), the product label
    # beside it, 12 to the right and raised 6 above the logo's bottom.
    plist["AboutLogo"] = {k: frame(16, 8, 40, 40) for k in ("a", "b", "c")}
    plist["AboutName"] = {k: frame(12, -6, 280, 28) for k in ("a", "b", "c")}
    plist["MainPanel"] = {"a": {"Background": 2}, "b": {"Background": 8}, "c": {"Background": 5}}
    return plist


def system_setting_plist():
    def languages(e):
        return list(LANGUAGES) if e not in (17, 18) else ["en"]

    # Two columns read top-down, the first language at the top left (y counts up from the
    # window's bottom edge).
    def buttons(e):
        rows = (len(languages(e)) + 1) // 2
        return [{"x": 20.0 + 180.0 * (i % 2), "y": 20.0 + 36.0 * (rows - 1 - i // 2),
                 "width": 160.0, "Heigth": 30.0} for i in range(len(languages(e)))]

    return {
        "Supported Language": per_edition(languages),
        "Language - 2": per_edition(lambda e: {code: code for code in languages(e)}),
        "Klanguage": per_edition(buttons),
        "LanguagePanelHight": per_edition(lambda e: 40.0 + 36.0 * ((len(languages(e)) + 1) // 2)),
        # The registered user defaults.
        "Language Setting": 0,
        "Touch Sensitivity": 3,
        "Operation Mode": 1,
        "Touch Mode": 0,
        "Calibration": 0,
        "Touch Area Setting": 0,
        "StartMode": 0,
        "Extended": 0,
        "Trouble-shooting Viewer": 4,
        "touchAndPen": 1,
        "CurtainType": 192,
        "Debug Window": False,
        "LogMessage": 0,
        "OS8Type": 0,
        "OS9Type": 0,
        "OS10Type": 0,
        "DeviceModeOS89": 0,
    }


def per_target(value):
    """[edition][mounting][target]."""
    return per_edition([[value for _ in range(TARGETS)] for _ in range(2)])


# The automatic pattern's dots and the manual targets lie this many percent of the screen in
# from its edges, in x and in y ("autoPatternXY", "manuPatternXY" of VQ.plist).
AUTO_PATTERN_INSET = 10
MANUAL_PATTERN_INSET = 10


def edge_factor(e):
    """The factor that carries the automatic touch area from an outer dot to the screen's edge.

    The newer models push each measured dot P away from the centre dot C by
    K x (P - C) x s, where s = T0.x / (T4.x - T0.x) comes from the manual targets (inset m):
    s = m / (50 - m). A dot at inset a lies (50 - a) percent from the centre and a percent
    from the edge, so it reaches the edge when K x s = a / (50 - a). The dots are drawn at
    their targets (no "Irsffall" offset)."""
    a, m = AUTO_PATTERN_INSET, MANUAL_PATTERN_INSET
    return (a / (50.0 - a)) / (m / (50.0 - m))


def edge_factors(axis):
    """[edition][mounting][target] factors of one axis: the outer dots in the grid order 0 1 2 /
    3 4 5 / 6 7 8 go out across the edge they face; the middles of the top and bottom edges keep
    their x, those of the left and right edges their y, and the centre stays."""
    def for_edition(e):
        k = edge_factor(e)
        across = {"x": (0, 2, 3, 5, 6, 8), "y": (0, 1, 2, 6, 7, 8)}[axis]
        row = [k if i in across else 0.0 for i in range(9)] + [0.0] * (TARGETS - 9)
        return [list(row), list(row)]
    return per_edition(for_edition)


def auto_calib_view_plist():
    return {
        "CalibrationCDSize": per_target(1.0),
        "Irsffall": per_target({"x": 0.0, "y": 0.0}),
        "OffsetCalibrationX": edge_factors("x"),
        "OffsetCalibrationY": edge_factors("y"),
    }


def check_image_points_plist():
    plist = {
        "stT0": per_edition(40), "st1T0": per_edition(360), "Trunm1T0": per_edition(3),
        "st2T0": per_edition(360), "st3T0": per_edition(2), "nteT0": per_edition(0.6),
        "sd1T0": per_edition(0.6), "rtenvalueT1": per_edition(10),
        "divisorT1": per_edition({"x": 640.0, "y": 360.0}),
        "MultiplyByT1": per_edition({"x": 1.0, "y": 1.0}),
        "nsAdjvalueT1": per_edition(0.5), "TvalueT1": per_edition(64),
    }
    for mounting in (1, 3):
        for k in range(8):
            plist["Am%dT%d" % (k, mounting)] = per_edition({"x": 0.0, "y": 0.0})
    return plist


def calibration_and_curtain_energy_plist():
    return {
        "eXposuretime1": per_edition(160), "potgain1": per_edition(4), "yte1": per_edition(3),
        "overValue1": per_edition(200), "eXposuretime2": per_edition(96),
        "overValue2": per_edition(200),
    }


def auto_form_9_plist():
    return {
        "yte1": per_edition(3), "vuen1": per_edition(1.2), "nte1": per_edition(4),
        "ton1": per_edition(2), "ton2": per_edition(4), "pTurn1": per_edition(12),
    }


LISTS = {
    "VQ.plist": vq_plist,
    "PanelLayout.plist": panel_layout_plist,
    "System Setting.plist": system_setting_plist,
    "AutoCalibView.plist": auto_calib_view_plist,
    "checkImagePoints.plist": check_image_points_plist,
    "CalibrationAndCurtainEnergy.plist": calibration_and_curtain_energy_plist,
    "AutoForm_9.plist": auto_form_9_plist,
}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "..", "setup", "resources", "icon",
                                                     "Tessivane")
    os.makedirs(out, exist_ok=True)
    for name, make in LISTS.items():
        with open(os.path.join(out, name), "wb") as f:
            plistlib.dump(make(), f, fmt=plistlib.FMT_XML, sort_keys=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
