# A manual calibration with the simulated kit: nine touches at the targets write the record;
# a second run is cancelled with Escape.
pkg_check_modules(E2E_CALIBRATION_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_manual_calibration_driver
    ${E2E_DIR}/ManualCalibrationE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_manual_calibration_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_CALIBRATION_X11)
target_include_directories(e2e_manual_calibration_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_manual_calibration_driver)
e2e_add_command(e2e_manual_calibration $<TARGET_FILE:e2e_manual_calibration_driver>)
