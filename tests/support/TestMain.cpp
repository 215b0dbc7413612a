// Entry of every test binary: an offscreen Qt application unless told otherwise, then the tests.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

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
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
