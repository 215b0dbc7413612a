# The SVG export's render test draws the exported page with librsvg's rsvg-convert: without it
# the build is not configured, rather than the test being dropped.
if(TARGET quillray_tests)
  find_program(RSVG_CONVERT_PROGRAM rsvg-convert REQUIRED)
  target_compile_definitions(quillray_tests PRIVATE RSVG_CONVERT_PROGRAM="${RSVG_CONVERT_PROGRAM}")
endif()
