# The annotation program's login item, started as a Wayland login starts it: the program comes
# up on the X desktop.
if(TARGET Quillray3)
  e2e_add_gtest(e2e_login_item
      SOURCES ${E2E_DIR}/LoginItemE2E.cpp
      LIBS platform)
  target_compile_definitions(e2e_login_item PRIVATE QUILLRAY3_PROGRAM="$<TARGET_FILE:Quillray3>")
  add_dependencies(e2e_login_item Quillray3)
endif()
