# The on-screen keyboard's bus test needs a session bus of its own: it runs under
# dbus-run-session (the plain registration leaves it out; run by hand without a bus it skips).
if(TARGET platform_tests)
  find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME platform_tests.KeyboardViewerBus.dbus-run-session
           COMMAND ${DBUS_RUN_SESSION} -- $<TARGET_FILE:platform_tests> --gtest_filter=KeyboardViewerBus.*)
  set_tests_properties(platform_tests.KeyboardViewerBus.dbus-run-session PROPERTIES TIMEOUT 60 LABELS "dbus")
  # The image file writer's test reads every file it writes with ImageMagick as well.
  find_program(IMAGEMAGICK_IDENTIFY identify REQUIRED)
  find_program(IMAGEMAGICK_CONVERT convert REQUIRED)
endif()

# A program that quits while background picture writes are under way (the image file
# writer's test runs it).
if(TARGET platform_tests)
  add_executable(image_write_at_exit ${CMAKE_CURRENT_SOURCE_DIR}/support/ImageWriteAtExit.cpp)
  target_link_libraries(image_write_at_exit PRIVATE platform)
  target_include_directories(image_write_at_exit PRIVATE ${PROJECT_SOURCE_DIR})
  project_warnings(image_write_at_exit)
  add_dependencies(platform_tests image_write_at_exit)
  target_compile_definitions(platform_tests PRIVATE IMAGE_WRITE_AT_EXIT="$<TARGET_FILE:image_write_at_exit>")
endif()

# The Qt player's tests link the multimedia module's code directly; the programs must not link
# Qt Multimedia at all (it is loaded with the module when first used).
if(TARGET platform_tests)
  target_link_libraries(platform_tests PRIVATE platform_multimedia_code)
  find_program(READELF readelf REQUIRED)
  if(TARGET Quillray3 AND TARGET Tessivane)
    add_test(NAME programs_do_not_link_qt_multimedia
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-programs-without-multimedia.sh ${READELF}
                     $<TARGET_FILE:Quillray3> $<TARGET_FILE:Tessivane>)
  endif()
endif()
