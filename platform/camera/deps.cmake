# The camera backend: video4linux nodes found with libudev, JPEG stills decoded with libturbojpeg.
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(CAMERA_UDEV REQUIRED IMPORTED_TARGET libudev)
target_link_libraries(${TARGET} PRIVATE PkgConfig::TURBOJPEG PkgConfig::CAMERA_UDEV)
