# The engineering debug window of the setup program with a simulated kit (DebugWindowE2E): § then B,
# typed with XTest, arm and open it and the screen shows its version line, a stepper click sends its
# register to the device, and the curtain test's window shows its markers.
pkg_check_modules(E2E_DEBUG_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_debug_window_driver
    ${E2E_DIR}/DebugWindowE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_debug_window_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_DEBUG_X11)
target_include_directories(e2e_debug_window_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_debug_window_driver)
e2e_add_command(e2e_debug_window $<TARGET_FILE:e2e_debug_window_driver>)
