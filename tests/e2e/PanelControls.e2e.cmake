# The settings panel's calibration, touch-area and maintenance buttons with a simulated kit and
# camera (PanelControlsE2E): each button clicked with XTest starts its flow (popup 7, the
# automatic touch area's popup 3, the manual and the camera-assisted calibration's first
# target, the restore-defaults commands on the device).
pkg_check_modules(E2E_PANEL_CONTROLS_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_panel_controls_driver
    ${E2E_DIR}/PanelControlsE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_panel_controls_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_PANEL_CONTROLS_X11)
target_include_directories(e2e_panel_controls_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_panel_controls_driver)
e2e_add_command(e2e_panel_controls $<TARGET_FILE:e2e_panel_controls_driver>)
