# The annotation program's shell: Qt Widgets (and Print Support for printing the screen).
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
target_link_libraries(${TARGET} PUBLIC Qt6::Widgets Qt6::PrintSupport)
# The version the About panel shows: the project's.
target_compile_definitions(${TARGET} PRIVATE QUILLRAY3_VERSION="${PROJECT_VERSION}")
