# Source lists are gathered per folder, so that adding a class never needs an edit of a
# shared CMake file. A folder may hold a "deps.cmake" that adds what its sources need
# (libraries, definitions); it is included with TARGET set to the owning target.

function(project_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Includes <dir>/deps.cmake of each folder with TARGET set.
macro(project_include_deps target)
  foreach(_dir ${ARGN})
    set(TARGET ${target})
    include(${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/deps.cmake OPTIONAL)
  endforeach()
endmacro()

function(project_warnings target)
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
endfunction()

# Adds a GoogleTest binary built from the given folders (recursively) and registers its tests.
function(project_add_test_binary name)
  cmake_parse_arguments(ARG "NO_DISCOVER" "DISCOVER_FILTER" "DIRS;LIBS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
      PROJECT_SOURCE_ROOT="${PROJECT_SOURCE_DIR}"
      PROJECT_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  project_warnings(${name})
  # NO_DISCOVER: the folder's tests.cmake registers the binary itself (e.g. under a wrapper).
  # Under the sanitizers a case runs up to tens of times slower (the image analysis most).
  if(SANITIZE)
    set(_case_timeout 600)
  else()
    set(_case_timeout 120)
  endif()
  # DISCOVER_FILTER: a GoogleTest filter of the cases registered one by one (others run
  # under a wrapper of the folder's tests.cmake).
  if(NOT ARG_NO_DISCOVER)
    if(ARG_DISCOVER_FILTER)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER ${ARG_DISCOVER_FILTER}
                           PROPERTIES TIMEOUT ${_case_timeout})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${_case_timeout})
    endif()
  endif()
endfunction()

# A static library of the program code in the given folders of this directory (main.cpp of
# app/ left out), with their deps.cmake. A listed folder that is missing fails the configure
# step.
function(project_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
  foreach(dir IN LISTS ARG_DIRS)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      message(FATAL_ERROR "${name}: the folder ${CMAKE_CURRENT_SOURCE_DIR}/${dir} is missing")
    endif()
  endforeach()
  project_collect_sources(srcs ${ARG_DIRS})
  list(FILTER srcs EXCLUDE REGEX "/app/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  project_warnings(${name})
  project_include_deps(${name} ${ARG_DIRS})
endfunction()

# A program: app/main.cpp of this directory over its library, installed into bin/ with the
# resource folder under share/<dest>.
function(project_add_program name lib resources dest)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(${name} PRIVATE ${lib})
  project_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${resources}/ DESTINATION share/${dest})
  # The program finds its resources at ../share/<dest> of its own folder, as installed; the
  # build's <build>/share/<dest> links to the source folder, so a built program runs in place.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share)
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${resources} ${CMAKE_BINARY_DIR}/share/${dest} SYMBOLIC)
endfunction()
