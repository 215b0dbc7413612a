# Outside content pasted into the real annotation program within one budget of memory and
# interface-thread time, measured from outside the program.
if(TARGET Quillray3)
  find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
  find_program(XCLIP_PROGRAM xclip REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  pkg_check_modules(E2E_XCB REQUIRED IMPORTED_TARGET xcb)
  add_executable(e2e_stall_probe ${E2E_DIR}/StallProbe.cpp)
  target_link_libraries(e2e_stall_probe PRIVATE PkgConfig::E2E_XCB)
  target_include_directories(e2e_stall_probe PRIVATE ${PROJECT_SOURCE_DIR})
  project_warnings(e2e_stall_probe)
  e2e_add_command(e2e_outside_content_budget ${E2E_DIR}/OutsideContentBudget.sh
      $<TARGET_FILE:Quillray3> $<TARGET_FILE:e2e_stall_probe> ${E2E_DIR}/outside_content.py)
  set_tests_properties(e2e_outside_content_budget PROPERTIES TIMEOUT 900)
endif()
