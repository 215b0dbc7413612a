# The annotation program's shell: Qt Widgets (and Print Support for printing the screen), and
# the USB matching server class of the device link, which this program compiles too.
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
target_link_libraries(${TARGET} PUBLIC Qt6::Widgets Qt6::PrintSupport)
target_sources(${TARGET} PRIVATE ${PROJECT_SOURCE_DIR}/setup/device/ZQIOServiceMatchingServer.cpp)
