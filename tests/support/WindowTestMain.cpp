// The main of test binaries that load the window or its views.

#include "IsolatedAccount.h"
#include "app/GuardedApplication.h"
#include "app/MoravikApp.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // Headless always: also when the build lists the tests, where no display is set.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    moravik::MoravikApp::prepareProcess();
    // The program's application object: the window's dialogs are Qt Widgets.
    moravik::GuardedApplication app(argc, argv);
    moravik::MoravikApp::prepareApplication();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(moravik::TestSupport::isolatedAccount());
    return RUN_ALL_TESTS();
}
