# The annotation program's shell: Qt Widgets (and Print Support for printing the screen).
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
target_link_libraries(${TARGET} PUBLIC Qt6::Widgets Qt6::PrintSupport)
