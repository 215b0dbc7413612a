# Foreign content on the test desktop: text and a picture offered on the clipboard by xclip
# and pasted with Ctrl+V (xdotool) after a click of the select tool, and a picture file dragged
# with XTest from a window of the test onto the overlay; each checked on a screen capture.
# Drops from another process: e2e_drag_source drags what the test gives it through XDND.
# e2e_clipboard_owner owns the clipboard and answers it badly (never, or with a huge transfer).
if(TARGET quillray_app)
  find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
  find_program(XCLIP_PROGRAM xclip REQUIRED)
  add_executable(e2e_drag_source ${E2E_DIR}/DragSourceProgram.cpp)
  pkg_check_modules(E2E_CLIPBOARD_XCB REQUIRED IMPORTED_TARGET xcb)
  add_executable(e2e_clipboard_owner ${E2E_DIR}/ClipboardOwnerProgram.cpp)
  target_link_libraries(e2e_clipboard_owner PRIVATE PkgConfig::E2E_CLIPBOARD_XCB)
  target_include_directories(e2e_clipboard_owner PRIVATE ${PROJECT_SOURCE_DIR})
  project_warnings(e2e_clipboard_owner)
  target_link_libraries(e2e_drag_source PRIVATE platform Qt6::Widgets)
  project_warnings(e2e_drag_source)
  e2e_add_gtest(e2e_foreign_content
      SOURCES ${E2E_DIR}/ForeignContentE2E.cpp
      LIBS quillray_app)
  target_compile_definitions(e2e_foreign_content PRIVATE
      XDOTOOL_PROGRAM="${XDOTOOL_PROGRAM}" XCLIP_PROGRAM="${XCLIP_PROGRAM}"
      DRAG_SOURCE_PROGRAM="$<TARGET_FILE:e2e_drag_source>"
      CLIPBOARD_OWNER_PROGRAM="$<TARGET_FILE:e2e_clipboard_owner>")
  add_dependencies(e2e_foreign_content e2e_drag_source e2e_clipboard_owner)
endif()
