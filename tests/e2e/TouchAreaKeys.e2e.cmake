# The touch-area window's keys and point marks on the test desktop with a simulated kit and
# camera (TouchAreaKeysE2E): one mark of the chosen point from the opening on, and the keyboard
# back with the editor after the exposure field, by a click elsewhere or by Enter.
pkg_check_modules(E2E_TOUCH_AREA_KEYS_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_touch_area_keys_driver
    ${E2E_DIR}/TouchAreaKeysE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_touch_area_keys_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_TOUCH_AREA_KEYS_X11)
target_include_directories(e2e_touch_area_keys_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_touch_area_keys_driver)
e2e_add_command(e2e_touch_area_keys $<TARGET_FILE:e2e_touch_area_keys_driver>)
