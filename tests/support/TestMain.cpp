#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Tests run without a display unless they were started inside one on purpose (x11 tests).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
