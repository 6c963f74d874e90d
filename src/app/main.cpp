#include "app/MoravikApp.h"
#include "platform/LinuxDesktopServices.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv); // the chooser and the alerts are Qt Widgets dialogs
    moravik::MoravikApp::prepareApplication();
    moravik::LinuxDesktopServices desktop;
    moravik::MoravikApp moravik(desktop);
    if (!moravik.load())
        return 1;
    moravik.activate();
    return app.exec();
}
