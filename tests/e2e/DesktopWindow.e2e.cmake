# The desktop layer on a real X server with a window manager and a compositor: click-through
# across shows, window levels, window-manager states, the compositor check, screen capture of
# translucent windows and the status item's stand-in window.
e2e_add_gtest(e2e_desktop_window
    SOURCES ${E2E_DIR}/DesktopWindowE2E.cpp
    LIBS platform)

# Screen capture with two monitors side by side on one X screen (RandR monitors).
find_program(XRANDR_PROGRAM xrandr REQUIRED)
e2e_add_command(e2e_desktop_window_two_screens sh -c
    "${XRANDR_PROGRAM} --setmonitor left 640/169x1024/271+0+0 screen && ${XRANDR_PROGRAM} --setmonitor right 640/169x1024/271+640+0 none && exec \"$0\" --gtest_filter=DesktopE2E.EachScreen*:DesktopE2E.ScreenPicture*"
    $<TARGET_FILE:e2e_desktop_window>)

# The compositor check on a desktop where none runs.
add_test(NAME e2e_desktop_window_no_compositor
         COMMAND ${E2E_DIR}/run-desktop.sh --no-compositor
                 $<TARGET_FILE:e2e_desktop_window> --gtest_filter=DesktopE2E.BackendIsX11*)
set_tests_properties(e2e_desktop_window_no_compositor PROPERTIES
    LABELS e2e TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=xcb;E2E_EXPECT_COMPOSITOR=0")
