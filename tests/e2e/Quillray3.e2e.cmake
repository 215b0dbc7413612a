# The annotation program on the test desktop: its delegate in process (overlay, click-through
# with the mouse tool, a red pen stroke drawn with XTest), and the real executable started,
# kept running and ended with SIGTERM.
e2e_add_gtest(e2e_quillray3
    SOURCES ${E2E_DIR}/Quillray3E2E.cpp
    LIBS quillray_app)
find_program(XDOTOOL_PROGRAM xdotool REQUIRED)
e2e_add_command(e2e_quillray3_program ${E2E_DIR}/Quillray3Program.sh $<TARGET_FILE:Quillray3>)
