# Quitting at moments of every flow that talks to the device, on a kit whose replies come
# 85 ms late and on a healthy one, through Exit, the hidden Escape command, the removal path
# and SIGTERM: the program ends within 5 s each time (one child run per moment and way).
pkg_check_modules(E2E_SLOW_KIT_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_slow_kit_quit_driver
    ${E2E_DIR}/SlowKitQuitE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_slow_kit_quit_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_SLOW_KIT_X11)
target_include_directories(e2e_slow_kit_quit_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_slow_kit_quit_driver)
# Each test runs its moments one after the other, each in a program of its own.
math(EXPR _slow_kit_quit_timeout "600 * ${E2E_TIME_FACTOR}")
foreach(_kit slow healthy)
  # The manual calibration has six moments: one test per way.
  foreach(_way exit escape removal sigterm)
    e2e_add_command(e2e_slow_kit_quit_calibration_${_kit}_${_way}
        $<TARGET_FILE:e2e_slow_kit_quit_driver> calibration ${_kit} ${_way})
    set_tests_properties(e2e_slow_kit_quit_calibration_${_kit}_${_way} PROPERTIES TIMEOUT ${_slow_kit_quit_timeout})
  endforeach()
  foreach(_flow startup autocalibration autotoucharea mounting dump touchareaexit touchpen)
    e2e_add_command(e2e_slow_kit_quit_${_flow}_${_kit}
        $<TARGET_FILE:e2e_slow_kit_quit_driver> ${_flow} ${_kit} exit escape removal sigterm)
    set_tests_properties(e2e_slow_kit_quit_${_flow}_${_kit} PROPERTIES TIMEOUT ${_slow_kit_quit_timeout})
  endforeach()
endforeach()
