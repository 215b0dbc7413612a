# The gain-table upload after a touch-area save, in the setup program as shipped with a
# simulated kit on the test desktop: the device gets the table, the writable data folder the
# tables, and the bundle's copies stay as shipped.
add_executable(e2e_gain_table_upload_driver
    ${E2E_DIR}/GainTableUploadE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_gain_table_upload_driver PRIVATE tessivane_app platform_testing)
target_include_directories(e2e_gain_table_upload_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_gain_table_upload_driver)
e2e_add_command(e2e_gain_table_upload $<TARGET_FILE:e2e_gain_table_upload_driver>)
