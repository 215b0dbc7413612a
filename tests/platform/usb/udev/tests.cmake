# The Linux USB backend's tests run against fake sysfs devices, uevents and device nodes made
# with umockdev, which works through its preload library: the whole binary runs under
# umockdev-wrapper as one CTest entry (individual tests: pass --gtest_filter by hand).
if(TARGET platform_udev_tests)
  pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET umockdev-1.0)
  target_link_libraries(platform_udev_tests PRIVATE PkgConfig::UMOCKDEV)
  find_program(UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
  add_test(NAME platform_udev_tests COMMAND ${UMOCKDEV_WRAPPER} $<TARGET_FILE:platform_udev_tests>)
  # Under AddressSanitizer the preload library comes first in the link order.
  set_tests_properties(platform_udev_tests PROPERTIES
      TIMEOUT 120
      LABELS "udev"
      ENVIRONMENT "ASAN_OPTIONS=verify_asan_link_order=0")
endif()
