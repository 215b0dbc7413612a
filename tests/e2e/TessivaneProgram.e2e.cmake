# The setup program on the test desktop. With a simulated kit (TessivaneProgramE2E, which runs
# the program as shipped with the kit swapped in): in the tray that trayer provides, and in the
# stand-in window where there is no tray. The shipped executable without a kit: it waits with
# its "disconn" picture and ends on SIGTERM; with a tray its item goes there with its icon (no
# warning of an item shown without one).
pkg_check_modules(E2E_SETUP_X11 REQUIRED IMPORTED_TARGET x11 xtst)
find_program(E2E_TRAYER trayer REQUIRED)
add_executable(e2e_tessivane_program_driver
    ${E2E_DIR}/TessivaneProgramE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_tessivane_program_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_SETUP_X11)
target_include_directories(e2e_tessivane_program_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_tessivane_program_driver)
e2e_add_command(e2e_tessivane_program_tray $<TARGET_FILE:e2e_tessivane_program_driver>)
set_property(TEST e2e_tessivane_program_tray APPEND PROPERTY ENVIRONMENT "E2E_TRAY=1")
e2e_add_command(e2e_tessivane_program_stand_in $<TARGET_FILE:e2e_tessivane_program_driver>)

find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
find_program(IMPORT_PROGRAM import REQUIRED)
e2e_add_command(e2e_tessivane_shipped ${E2E_DIR}/TessivaneProgram.sh $<TARGET_FILE:Tessivane>)
e2e_add_command(e2e_tessivane_shipped_tray ${E2E_DIR}/TessivaneTrayStart.sh $<TARGET_FILE:Tessivane>)
set_property(TEST e2e_tessivane_shipped_tray APPEND PROPERTY ENVIRONMENT "E2E_TRAY=1")
# The shipped executable with a broken edition list, and without its resource folder.
e2e_add_command(e2e_tessivane_resource_faults ${E2E_DIR}/TessivaneResourceFaults.sh $<TARGET_FILE:Tessivane>)
