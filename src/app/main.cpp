#include "app/GuardedApplication.h"
#include "app/MoravikApp.h"
#include "platform/ui/LinuxDesktopServices.h"
#include "platform/ui/WaylandInput.h"
#include "platform/ui/WorkQueues.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[]) {
    moravik::MoravikApp::prepareProcess();
    if (const std::string note = moravik::prepareWaylandInput(); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    // The chooser and the alerts are Qt Widgets dialogs; memory running out in one ends that
    // event, not the program.
    moravik::GuardedApplication app(argc, argv);
    moravik::MoravikApp::prepareApplication();
    moravik::LinuxDesktopServices desktop;
    moravik::MoravikApp moravik(moravik::Services::ofThisComputer(desktop));
    if (!moravik.load())
        return 1;
    moravik.activate();
    const int code = app.exec();
    // Nothing is saved: quitting must not wait for a scan still walking a large disk, or one
    // stuck on a mount that stopped answering, as the static teardown would.
    if (moravik::WorkQueues::backgroundTasks() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
