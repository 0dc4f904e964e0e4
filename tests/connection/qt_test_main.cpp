// The main of the connection tests: GoogleTest inside a QCoreApplication, so
// that timers, socket notifiers and queued signals work.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Test discovery runs the program outside CTest's environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
