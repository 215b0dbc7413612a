# The annotation program on a desktop without a compositing manager: its message about it is
# seen above the overlay.
if(TARGET quillray_app)
  e2e_add_gtest(e2e_no_compositor NO_COMPOSITOR
      SOURCES ${E2E_DIR}/NoCompositorE2E.cpp
      LIBS quillray_app)
endif()
