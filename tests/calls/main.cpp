#include <QCoreApplication>
#include <gtest/gtest.h>

// ctest runs every test in a process of its own: the stack exists once per
// process, so each end-to-end test brings it up itself.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
