# Desktop helpers: Qt's xcb connection for window-manager hints and input shapes (libxcb and
# its SHAPE extension). Qt Multimedia, for the system sound and the media player, is linked
# only by the multimedia module (platform/CMakeLists.txt), which is loaded when first used.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-shape)
target_link_libraries(${TARGET} PRIVATE PkgConfig::XCB)
# Picture files: giflib writes GIF, OpenJPEG writes and reads JPEG 2000; Qt Print Support prints.
pkg_check_modules(GIFLIB REQUIRED IMPORTED_TARGET libgif)
pkg_check_modules(OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
# zlib counts what a PNG's packed text chunks unpack to before a reader keeps them.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
target_link_libraries(${TARGET} PRIVATE PkgConfig::GIFLIB PkgConfig::OPENJPEG PkgConfig::ZLIB Qt6::PrintSupport)
# Edit keys over the overlay: passive key grabs through Qt's xcb connection, keycodes from Xlib.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${TARGET} PRIVATE PkgConfig::X11)
