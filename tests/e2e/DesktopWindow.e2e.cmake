# The desktop layer on a real X server with a window manager and a compositor: click-through
# across shows, window levels, window-manager states, the compositor check, screen capture of
# translucent windows and the status item's stand-in window.
e2e_add_gtest(e2e_desktop_window
    SOURCES ${E2E_DIR}/DesktopWindowE2E.cpp
    LIBS platform)
