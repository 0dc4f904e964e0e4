#include <QApplication>
#include <gtest/gtest.h>

// These tests run without a display. CTest sets the platform too; test
// discovery runs the binary outside CTest, hence the default here.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The window must not quit the application when it closes: a later
    // test's wait would end early.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
