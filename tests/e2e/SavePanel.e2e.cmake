# The real save panel of the annotation program on the test desktop, opened with the Save
# button: its Format list shows each format in full; checked on the widgets and a capture.
e2e_add_gtest(e2e_save_panel
    SOURCES ${E2E_DIR}/SavePanelE2E.cpp
    LIBS quillray_app)
