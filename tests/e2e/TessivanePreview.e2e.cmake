# The camera preview of the setup program with a simulated kit and a simulated camera showing a
# known picture (TessivanePreviewE2E): the trouble-shooting viewer opens the preview panel, the
# screen shows the picture and the touch mask's green outline, and PreviewExit closes it all.
pkg_check_modules(E2E_PREVIEW_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_tessivane_preview_driver
    ${E2E_DIR}/TessivanePreviewE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_tessivane_preview_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_PREVIEW_X11)
target_include_directories(e2e_tessivane_preview_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_tessivane_preview_driver)
e2e_add_command(e2e_tessivane_preview $<TARGET_FILE:e2e_tessivane_preview_driver>)
