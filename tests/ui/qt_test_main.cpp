#include <QApplication>
#include <gtest/gtest.h>

// Window tests run without a display. CTest sets the platform too; test
// discovery runs the binary outside CTest, hence the default here.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Windows open and close in every test; the last one closing must not
    // post a quit that ends a later test's wait early.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
