# The automatic forms' pattern panel with a simulated kit (PatternPanelE2E): full screen on the
# selected screen, the dots where the pattern model puts them, the bottom band, and Escape
# through XTest closing it with the camera's close sequence reaching the device.
pkg_check_modules(E2E_PATTERN_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_pattern_panel_driver
    ${E2E_DIR}/PatternPanelE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_pattern_panel_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_PATTERN_X11)
target_include_directories(e2e_pattern_panel_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_pattern_panel_driver)
e2e_add_command(e2e_pattern_panel $<TARGET_FILE:e2e_pattern_panel_driver>)
