# Quitting at every moment of a manual calibration on a kit whose replies come 85 ms late: the
# program ends within 5 s each time (one run per moment).
pkg_check_modules(E2E_SLOW_KIT_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_slow_kit_quit_driver
    ${E2E_DIR}/SlowKitQuitE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_slow_kit_quit_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_SLOW_KIT_X11)
target_include_directories(e2e_slow_kit_quit_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_slow_kit_quit_driver)
foreach(_moment readout taps after-0 after-50 after-100 after-200)
  e2e_add_command(e2e_slow_kit_quit_${_moment} $<TARGET_FILE:e2e_slow_kit_quit_driver> ${_moment})
endforeach()
