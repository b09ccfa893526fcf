#include <gtest/gtest.h>
#include <pjlib.h>

// The cipher logs through pjlib, which must be initialised first.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (pj_init() != PJ_SUCCESS)
        return 1;
    const int result = RUN_ALL_TESTS();
    pj_shutdown();
    return result;
}
