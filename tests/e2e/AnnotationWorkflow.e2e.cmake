# A user's session with the annotation program on the test desktop: the tool-bar buttons clicked
# with XTest at their places on the screen (pen and undo, shape, eraser, save as PNG, white
# board, print to PDF, exit), checked on the page and on screen captures.
e2e_add_gtest(e2e_annotation_workflow
    SOURCES ${E2E_DIR}/AnnotationWorkflowE2E.cpp
    LIBS quillray_app)
