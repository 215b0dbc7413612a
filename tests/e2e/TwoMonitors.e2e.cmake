# Two monitors made with xrandr --setmonitor on the one X screen of the test desktop: the
# overlay follows the mouse and each monitor keeps its page.
if(TARGET quillray_app)
  find_program(XRANDR_PROGRAM xrandr REQUIRED)
  e2e_add_gtest(e2e_two_monitors
      SOURCES ${E2E_DIR}/TwoMonitorsE2E.cpp
      LIBS quillray_app)
endif()
