# Where the installed setup application lives (the relaunch after a removal looks for it).
target_compile_definitions(${TARGET} PRIVATE TESSIVANE_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}")
