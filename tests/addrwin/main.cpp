/*
 * Runs the registered tests inside one QApplication that stays alive when windows close, offscreen
 * unless another platform is set, with skin fonts substituted.
 */
#include "skin_fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No test needs a display, test discovery included.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSkinFontSubstitutes();
    return RUN_ALL_TESTS();
}
