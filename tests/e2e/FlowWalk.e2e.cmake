# Every flow a user can start in the setup program, with a kit that is silent, answers garbage
# or answers 85 ms late (FlowWalkE2E): each flow holds the main loop for less than a second and
# writes no command on the interface thread; every control and menu entry has a flow. One run
# per fault and group of flows, and one per flow that ends the program.
pkg_check_modules(E2E_FLOW_WALK_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_flow_walk_driver
    ${E2E_DIR}/FlowWalkE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_flow_walk_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_FLOW_WALK_X11)
target_include_directories(e2e_flow_walk_driver PRIVATE ${PROJECT_SOURCE_DIR})
# The callers of a command written on the interface thread are named from the exported symbols.
set_target_properties(e2e_flow_walk_driver PROPERTIES ENABLE_EXPORTS ON)
project_warnings(e2e_flow_walk_driver)
target_compile_definitions(e2e_flow_walk_driver PRIVATE FLOW_WALK_LEFTOVERS="${E2E_DIR}/FlowWalkLeftovers.txt")
math(EXPR _flow_walk_timeout "600 * ${E2E_TIME_FACTOR}")
foreach(_fault silent garbage late)
  foreach(_group menu panel forms touch-area viewer debug dump keys plug)
    e2e_add_command(e2e_flow_walk_${_fault}_${_group} $<TARGET_FILE:e2e_flow_walk_driver> ${_fault} ${_group})
    set_tests_properties(e2e_flow_walk_${_fault}_${_group} PROPERTIES TIMEOUT ${_flow_walk_timeout})
  endforeach()
  # Each as "case name|flow name".
  foreach(_quit "exit|menu Exit" "key|prefix Escape: quit" "factory|prefix R: the factory settings"
                "touch-and-pen-on|prefix I: touch and pen on" "touch-and-pen-off|prefix U: touch and pen off")
    string(REPLACE "|" ";" _quit "${_quit}")
    list(GET _quit 0 _name)
    list(GET _quit 1 _flow)
    e2e_add_command(e2e_flow_walk_${_fault}_quit_${_name} $<TARGET_FILE:e2e_flow_walk_driver> ${_fault} quit "${_flow}")
    set_tests_properties(e2e_flow_walk_${_fault}_quit_${_name} PROPERTIES TIMEOUT ${_flow_walk_timeout})
  endforeach()
  # The touch-area editor's reset, on the settings panel's edition.
  e2e_add_command(e2e_flow_walk_${_fault}_quit_editor_reset $<TARGET_FILE:e2e_flow_walk_driver> ${_fault} quit-panel)
  set_tests_properties(e2e_flow_walk_${_fault}_quit_editor_reset PROPERTIES TIMEOUT ${_flow_walk_timeout})
endforeach()
