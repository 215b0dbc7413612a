# Checks over the source tree itself.
add_test(NAME source_file_writes_go_through_the_atomic_helper
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-file-writes.sh ${PROJECT_SOURCE_DIR})
add_test(NAME source_udev_rule_grants_the_kits_own_nodes
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-udev-rule.sh ${PROJECT_SOURCE_DIR})
