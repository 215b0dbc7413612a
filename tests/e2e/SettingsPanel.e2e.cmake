# The settings panel of a panel edition with a simulated kit (SettingsPanelE2E): opened from
# the status menu, its skin on screen where the layout puts it, the About window, the language
# window's German and the close button. On the desktop without a tray (the stand-in window).
pkg_check_modules(E2E_PANEL_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_settings_panel_driver
    ${E2E_DIR}/SettingsPanelE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_settings_panel_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_PANEL_X11)
target_include_directories(e2e_settings_panel_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_settings_panel_driver)
e2e_add_command(e2e_settings_panel $<TARGET_FILE:e2e_settings_panel_driver>)
