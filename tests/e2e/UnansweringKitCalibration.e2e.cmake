# The calibration entries on a kit that goes silent and one that answers garbage: the popup of
# a device that does not answer, and no targets.
pkg_check_modules(E2E_UNANSWERING_KIT_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_unanswering_kit_calibration_driver
    ${E2E_DIR}/UnansweringKitCalibrationE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_unanswering_kit_calibration_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_UNANSWERING_KIT_X11)
target_include_directories(e2e_unanswering_kit_calibration_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_unanswering_kit_calibration_driver)
e2e_add_command(e2e_unanswering_kit_calibration $<TARGET_FILE:e2e_unanswering_kit_calibration_driver>)
