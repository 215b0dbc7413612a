# The manual touch-area setting of the setup program with a simulated kit and camera
# (TouchAreaE2E): the touch-area window with the camera image and the editor's outline, a drag
# of P1 through XTest, F2 saving the moved point into the device, and no camera.
pkg_check_modules(E2E_TOUCH_AREA_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_touch_area_driver
    ${E2E_DIR}/TouchAreaE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_touch_area_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_TOUCH_AREA_X11)
target_include_directories(e2e_touch_area_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_touch_area_driver)
e2e_add_command(e2e_touch_area $<TARGET_FILE:e2e_touch_area_driver>)
