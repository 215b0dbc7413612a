# Foreign content on the test desktop: text and a picture offered on the clipboard by xclip
# and pasted with Ctrl+V (xdotool) after a click of the select tool, and a picture file dragged
# with XTest from a window of the test onto the overlay; each checked on a screen capture.
if(TARGET quillray_app)
  find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
  find_program(XCLIP_PROGRAM xclip REQUIRED)
  e2e_add_gtest(e2e_foreign_content
      SOURCES ${E2E_DIR}/ForeignContentE2E.cpp
      LIBS quillray_app)
  target_compile_definitions(e2e_foreign_content PRIVATE
      XDOTOOL_PROGRAM="${XDOTOOL_PROGRAM}" XCLIP_PROGRAM="${XCLIP_PROGRAM}")
endif()
