#include <QCoreApplication>
#include <gtest/gtest.h>

// Each test runs in a process of its own (the stack exists once per process
// and a fatal start-up error ends the process), so the stack is created by
// the tests themselves.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
