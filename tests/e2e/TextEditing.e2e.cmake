# In-place text editing on the test desktop: a text graphic on the overlay's page edited with
# the select tool chosen, typed into with XTest (xdotool), ended by a click on the canvas, and
# the typing taken back with the tool bar's Undo.
if(TARGET quillray_app)
  find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
  e2e_add_gtest(e2e_text_editing
      SOURCES ${E2E_DIR}/TextEditingE2E.cpp
      LIBS quillray_app)
  target_compile_definitions(e2e_text_editing PRIVATE XDOTOOL_PROGRAM="${XDOTOOL_PROGRAM}")
endif()
