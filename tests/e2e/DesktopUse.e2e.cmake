# A new user's faults on a real desktop: colour panel, print dialog, screen follower, page keys,
# Alt+drag, tool tips, cursors (shape crosshair, eraser ring), the About panel and edit keys,
# each checked on screen captures. The test drives
# keys and reads the cursor through Xlib, XTest and XFixes of its own.
if(TARGET quillray_app)
  pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11 xtst xfixes)
  find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
  find_program(PDFTOPPM_PROGRAM pdftoppm REQUIRED)
  e2e_add_gtest(e2e_desktop_use
      SOURCES ${E2E_DIR}/DesktopUseE2E.cpp
      LIBS quillray_app PkgConfig::E2E_X11 Qt6::PrintSupport)
  target_compile_definitions(e2e_desktop_use PRIVATE QUILLRAY3_VERSION="${PROJECT_VERSION}")
endif()
