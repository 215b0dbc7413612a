# The automatic calibration of the setup program with a simulated kit and a camera that
# photographs the screen (AutoCalibrationE2E): popup 10's OK, the pattern panel's states on the
# screen, the record in the device. The pictures it keeps go to e2e-output/e2e_auto_calibration.
pkg_check_modules(E2E_AUTO_CALIBRATION_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_auto_calibration_driver
    ${E2E_DIR}/AutoCalibrationE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_auto_calibration_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_AUTO_CALIBRATION_X11)
target_include_directories(e2e_auto_calibration_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_auto_calibration_driver)
e2e_add_command(e2e_auto_calibration $<TARGET_FILE:e2e_auto_calibration_driver>)
set_property(TEST e2e_auto_calibration APPEND PROPERTY ENVIRONMENT
    "E2E_OUTPUT_DIR=${CMAKE_BINARY_DIR}/e2e-output/e2e_auto_calibration")
