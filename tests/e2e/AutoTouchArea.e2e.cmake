# The automatic touch area on a newer model of hardware variant 3 with the settings panel
# (AutoTouchAreaE2E, edition 13): the hint on the pattern's plain dark and white fields while the
# run works, and the failure's popup after a run whose camera sees nothing. The screenshots go to
# e2e-output/e2e_auto_touch_area.
pkg_check_modules(E2E_AUTO_TOUCH_AREA_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_auto_touch_area_driver
    ${E2E_DIR}/AutoTouchAreaE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_auto_touch_area_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_AUTO_TOUCH_AREA_X11)
target_include_directories(e2e_auto_touch_area_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_auto_touch_area_driver)
e2e_add_command(e2e_auto_touch_area $<TARGET_FILE:e2e_auto_touch_area_driver>)
set_property(TEST e2e_auto_touch_area APPEND PROPERTY ENVIRONMENT
    "E2E_OUTPUT_DIR=${CMAKE_BINARY_DIR}/e2e-output/e2e_auto_touch_area")
