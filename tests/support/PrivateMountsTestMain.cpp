// The main of test binaries that mount file systems of their own: a private mount namespace,
// made before any thread starts so that every thread of the process shares it, then a Qt event
// loop for the stores and an isolated account.

#include "IsolatedAccount.h"
#include "StuckMount.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    moravik::TestSupport::enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(moravik::TestSupport::isolatedAccount());
    return RUN_ALL_TESTS();
}
