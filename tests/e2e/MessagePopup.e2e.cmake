# The message popup and the key panel of the setup program with a simulated kit
# (MessagePopupE2E): popup 7 on screen at its place, closed by Escape; popup 301 without a
# camera; § then O typed into the key panel, and the status menu that follows.
pkg_check_modules(E2E_POPUP_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_message_popup_driver
    ${E2E_DIR}/MessagePopupE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_message_popup_driver PRIVATE tessivane_app platform_testing PkgConfig::E2E_POPUP_X11)
target_include_directories(e2e_message_popup_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_message_popup_driver)
e2e_add_command(e2e_message_popup $<TARGET_FILE:e2e_message_popup_driver>)
