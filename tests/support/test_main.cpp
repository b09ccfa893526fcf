#include "default_crash_handling.h"

#include <QApplication>
#include <gtest/gtest.h>

// ctest runs every test in a process of its own: the SIP stack, the database
// connection and the main window exist once per process.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    RestoreDefaultCrashHandling();
    // No test needs a display, test discovery included.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
