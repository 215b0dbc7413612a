# The distributed notification centre's bus tests need a session bus of their own: they run
# under dbus-run-session (the plain registration leaves them out; run by hand without a bus
# they skip with a message).
if(TARGET platform_tests)
  find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME platform_tests.DistributedNotificationCenterBus.dbus-run-session
           COMMAND ${DBUS_RUN_SESSION} -- $<TARGET_FILE:platform_tests>
                   --gtest_filter=DistributedNotificationCenterBus.*)
  set_tests_properties(platform_tests.DistributedNotificationCenterBus.dbus-run-session
      PROPERTIES TIMEOUT 60 LABELS "dbus")
endif()
