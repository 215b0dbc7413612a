# The camera-assisted calibration with the simulated kit and camera (UvcCalibrationE2E): the
# form's window with the first target's picture, a spot in each target's window measured and
# its stage picture on the target, the pen's taps moving on, the region gains and the record
# in the device.
pkg_check_modules(E2E_UVC_CALIBRATION_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_uvc_calibration_driver
    ${E2E_DIR}/UvcCalibrationE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_uvc_calibration_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_UVC_CALIBRATION_X11)
target_include_directories(e2e_uvc_calibration_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_uvc_calibration_driver)
e2e_add_command(e2e_uvc_calibration $<TARGET_FILE:e2e_uvc_calibration_driver>)
