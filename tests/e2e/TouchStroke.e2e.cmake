# A touch stroke from device reports through the points thread to XTest on a real X server.
e2e_add_gtest(e2e_touch_stroke
    SOURCES ${E2E_DIR}/TouchStrokeE2E.cpp
    LIBS tessivane_device)
