# Posted events: uinput needs only the kernel headers; XTest needs Xlib and the extension.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
target_link_libraries(${TARGET} PRIVATE PkgConfig::X11 PkgConfig::XTST)
