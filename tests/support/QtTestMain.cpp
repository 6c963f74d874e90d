// The main of test binaries whose stores need a Qt event loop but no window.

#include "IsolatedAccount.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(moravik::TestSupport::isolatedAccount());
    return RUN_ALL_TESTS();
}
