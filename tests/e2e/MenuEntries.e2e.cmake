# The status menu's calibration entries of an edition without the settings panel (edition 0)
# with a simulated kit and camera (MenuEntriesE2E): each entry chosen with XTest starts its
# flow (the manual and the camera-assisted calibration's first target, the automatic touch
# area's popup 3, the restore-defaults commands on the device).
pkg_check_modules(E2E_MENU_ENTRIES_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_menu_entries_driver
    ${E2E_DIR}/MenuEntriesE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_menu_entries_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_MENU_ENTRIES_X11)
target_include_directories(e2e_menu_entries_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_menu_entries_driver)
e2e_add_command(e2e_menu_entries $<TARGET_FILE:e2e_menu_entries_driver>)
