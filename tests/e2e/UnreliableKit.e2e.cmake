# The setup program with a kit that answers garbage, is silent or answers late: start-up, the
# recovery, each calibration entry and a re-plug hold the main loop for less than a second;
# also with a kit faulty from its very first command, at start-up and at a re-plug.
pkg_check_modules(E2E_UNRELIABLE_KIT_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_unreliable_kit_driver
    ${E2E_DIR}/UnreliableKitE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_unreliable_kit_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_UNRELIABLE_KIT_X11)
target_include_directories(e2e_unreliable_kit_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_unreliable_kit_driver)
e2e_add_command(e2e_unreliable_kit $<TARGET_FILE:e2e_unreliable_kit_driver>)
e2e_add_command(e2e_unreliable_kit_garbage_from_start $<TARGET_FILE:e2e_unreliable_kit_driver> garbage-from-start)
e2e_add_command(e2e_unreliable_kit_silent_from_start $<TARGET_FILE:e2e_unreliable_kit_driver> silent-from-start)
