/*
 * Runs GoogleTest in the isolated account, without creating a Qt application.
 */
#include "IsolatedAccount.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(moravik::TestSupport::isolatedAccount());
    return RUN_ALL_TESTS();
}
