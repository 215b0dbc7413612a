# End-to-end tests: each runs on its own X server (Xvfb) with a window manager, a
# compositor and a D-Bus session (run-desktop.sh), and carries the CTest label "e2e".
#
# To add one, put its sources in this folder and register it in a file named after it,
# "<Name>.e2e.cmake", which is included below, e.g.
#     e2e_add_gtest(e2e_my_feature SOURCES ${E2E_DIR}/MyFeatureE2E.cpp LIBS quillray_app)
# or, for a script: e2e_add_command(e2e_my_script ${E2E_DIR}/my_script.sh <args>).
set(E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

# What run-desktop.sh starts. Every one is in scripts/debian-packages.txt: a missing one fails
# here rather than leaving a test out or running it on a lesser desktop.
foreach(_tool Xvfb xauth mcookie dbus-run-session openbox xcompmgr xprop)
  string(MAKE_C_IDENTIFIER "E2E_TOOL_${_tool}" _var)
  find_program(${_var} ${_tool} REQUIRED)
endforeach()

# Runs a command line on the test desktop; the Qt programs and tests in it use xcb.
# A sanitizer build runs the programs several times slower: TEST_TIME_FACTOR tells the tests by
# how much to stretch the time bounds they hold the programs to.
# TEST_SANITIZED tells them that the resident peak holds the sanitizer's own memory.
if(SANITIZE)
  set(E2E_TIME_FACTOR 4)
  set(E2E_SANITIZED 1)
else()
  set(E2E_TIME_FACTOR 1)
  set(E2E_SANITIZED 0)
endif()
math(EXPR _e2e_timeout "180 * ${E2E_TIME_FACTOR}")
function(e2e_add_command name)
  add_test(NAME ${name} COMMAND ${E2E_DIR}/run-desktop.sh ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT ${_e2e_timeout}
                       ENVIRONMENT "QT_QPA_PLATFORM=xcb;TEST_TIME_FACTOR=${E2E_TIME_FACTOR};TEST_SANITIZED=${E2E_SANITIZED}")
endfunction()

# A GoogleTest program (with the common test main) registered as one test on the desktop;
# NO_COMPOSITOR runs it on a desktop without a compositing manager.
function(e2e_add_gtest name)
  cmake_parse_arguments(ARG "NO_COMPOSITOR" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} platform_testing test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
      PROJECT_SOURCE_ROOT="${PROJECT_SOURCE_DIR}"
      PROJECT_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  project_warnings(${name})
  if(ARG_NO_COMPOSITOR)
    e2e_add_command(${name} --no-compositor $<TARGET_FILE:${name}>)
  else()
    e2e_add_command(${name} $<TARGET_FILE:${name}>)
  endif()
endfunction()

file(GLOB _e2e_fragments CONFIGURE_DEPENDS ${E2E_DIR}/*.e2e.cmake)
list(SORT _e2e_fragments)
foreach(_e2e_fragment IN LISTS _e2e_fragments)
  include(${_e2e_fragment})
endforeach()
