# The automatic calibration started from the settings panel's "Auto"/"Manual" choice
# (AutoCalibrationChoiceE2E) on the panel editions that offer it: an older model (edition 8)
# and a newer model of hardware variant 3 (edition 13). The screenshots go to
# e2e-output/e2e_auto_calibration_choice_edition_<edition>.
pkg_check_modules(E2E_AUTO_CALIBRATION_CHOICE_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(e2e_auto_calibration_choice_driver
    ${E2E_DIR}/AutoCalibrationChoiceE2E.cpp
    ${PROJECT_SOURCE_DIR}/tests/setup/device/SimulatedVQ3Device.cpp)
target_link_libraries(e2e_auto_calibration_choice_driver PRIVATE tessivane_app platform_testing
                      PkgConfig::E2E_AUTO_CALIBRATION_CHOICE_X11)
target_include_directories(e2e_auto_calibration_choice_driver PRIVATE ${PROJECT_SOURCE_DIR})
project_warnings(e2e_auto_calibration_choice_driver)
foreach(_edition 8 13)
  e2e_add_command(e2e_auto_calibration_choice_edition_${_edition}
                  $<TARGET_FILE:e2e_auto_calibration_choice_driver> --edition ${_edition})
  set_property(TEST e2e_auto_calibration_choice_edition_${_edition} APPEND PROPERTY ENVIRONMENT
      "E2E_OUTPUT_DIR=${CMAKE_BINARY_DIR}/e2e-output/e2e_auto_calibration_choice_edition_${_edition}")
endforeach()
