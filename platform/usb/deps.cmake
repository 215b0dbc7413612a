# The Linux USB backend enumerates and watches devices with libudev.
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
target_link_libraries(${TARGET} PRIVATE PkgConfig::UDEV)
