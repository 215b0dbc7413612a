# Desktop helpers: Qt's xcb connection for window-manager hints and input shapes (libxcb and
# its SHAPE extension), Qt Multimedia for the system sound.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)
find_package(Qt6 REQUIRED COMPONENTS Multimedia)
target_link_libraries(${TARGET} PRIVATE PkgConfig::XCB Qt6::Multimedia)
