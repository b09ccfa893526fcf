#include "skin_fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

// ctest runs every test in a process of its own: the main window and the SIP
// stack exist once per process.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSkinFontSubstitutes();
    return RUN_ALL_TESTS();
}
