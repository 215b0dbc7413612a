# The annotation program on a desktop without a compositing manager: its message about it is
# seen above the overlay, the bars and the status stand-in stay above the black overlay, and
# the mouse tool gives the desktop back.
if(TARGET quillray_app)
  e2e_add_gtest(e2e_no_compositor NO_COMPOSITOR
      SOURCES ${E2E_DIR}/NoCompositorE2E.cpp
      LIBS quillray_app)
endif()
