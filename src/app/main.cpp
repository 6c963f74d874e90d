#include "app/MoravikApp.h"
#include "platform/ui/LinuxDesktopServices.h"
#include "platform/ui/WaylandInput.h"
#include "platform/ui/WorkQueues.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[]) {
    moravik::MoravikApp::prepareProcess();
    if (const std::string note = moravik::prepareWaylandInput(); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    QApplication app(argc, argv); // the chooser and the alerts are Qt Widgets dialogs
    moravik::MoravikApp::prepareApplication();
    moravik::LinuxDesktopServices desktop;
    moravik::MoravikApp moravik({desktop, moravik::HomeStore::systemScanner()});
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
