# The XTest event poster against a real X server: pointer position, a window's clicks and keys.
e2e_add_gtest(e2e_xtest_event_poster
    SOURCES ${E2E_DIR}/XTestEventPosterE2E.cpp
    LIBS platform)

# The same with Qt scaling by 2: logical positions must land on the right pixels.
e2e_add_command(e2e_xtest_event_poster_scaled $<TARGET_FILE:e2e_xtest_event_poster>)
set_tests_properties(e2e_xtest_event_poster_scaled PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=2")
