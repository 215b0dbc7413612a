# The camera's picture in the touch-area window and the trouble-shooting viewer on the three
# kinds of model (TouchAreaModelsE2E): an eight-point model (edition 0), an older four-corner
# model (edition 8) and a newer four-corner model of hardware variant 3 (edition 13), each
# window opened again and again, and the mask saved read back from the device.
pkg_check_modules(E2E_TOUCH_AREA_MODELS_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_touch_area_models_driver
    ${E2E_DIR}/TouchAreaModelsE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_touch_area_models_driver PRIVATE tessivane_app platform_testing
                      PkgConfig::E2E_TOUCH_AREA_MODELS_X11)
target_include_directories(e2e_touch_area_models_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_touch_area_models_driver)
foreach(_edition 0 8 13)
  e2e_add_command(e2e_touch_area_edition_${_edition} $<TARGET_FILE:e2e_touch_area_models_driver> --edition ${_edition})
endforeach()
