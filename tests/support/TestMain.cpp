// Entry of every test binary: an offscreen Qt application unless told otherwise, then the tests.
#include "platform/foundation/InterfaceThread.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The programs find their resources beside their executable; tests (and the programs they
    // start) read the source tree's, unless told otherwise.
#ifdef PROJECT_SOURCE_ROOT
    setenv("TESSIVANE_RESOURCES", PROJECT_SOURCE_ROOT "/setup/resources", 0);
    setenv("QUILLRAY3_RESOURCES", PROJECT_SOURCE_ROOT "/annotation/resources", 0);
#endif
    testing::InitGoogleTest(&argc, argv);
    // Work that waits for a device, asked on the interface thread, fails the test that asked.
    // INTERFACE_THREAD_WORK_FAILS=0 only logs it, for a developer's experiment.
    const char* fails = std::getenv("INTERFACE_THREAD_WORK_FAILS");
    if (!fails || std::string_view(fails) != "0")
        platform::failInterfaceThreadWork([](const std::string& what) { ADD_FAILURE() << what; });
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
