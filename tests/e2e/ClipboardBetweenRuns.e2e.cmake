# Graphics copied in one run of the annotation program and pasted in another, through the
# desktop's clipboard: the bytes checked with the program's reader, the paste on a screenshot.
if(TARGET Quillray3)
  find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
  find_program(XCLIP_PROGRAM xclip REQUIRED)
  find_program(IMPORT_PROGRAM import REQUIRED)
  find_program(CONVERT_PROGRAM convert REQUIRED)
  add_executable(e2e_graphic_pboard_probe ${E2E_DIR}/GraphicPboardProbe.cpp)
  target_link_libraries(e2e_graphic_pboard_probe PRIVATE quillray_editor)
  project_warnings(e2e_graphic_pboard_probe)
  e2e_add_command(e2e_clipboard_between_runs ${E2E_DIR}/ClipboardBetweenRuns.sh
      $<TARGET_FILE:Quillray3> $<TARGET_FILE:e2e_graphic_pboard_probe>)
endif()
