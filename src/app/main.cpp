#include "app/CommandLine.h"
#include "app/GuardedApplication.h"
#include "app/MoravikApp.h"
#include "platform/ui/LinuxDesktopServices.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/WaylandInput.h"
#include "platform/ui/WorkQueues.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

QtMessageHandler toolkitHandler = nullptr;

// The toolkit ends the process with an abort and an English text when it cannot start (a
// display that refuses the connection, a platform plugin that will not load): a Spanish message
// and an exit status instead.
void fatalInSpanish(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "moravik: no se pudo abrir la ventana (%s)\n",
                     qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (toolkitHandler)
        toolkitHandler(type, context, message);
}

// A folder is scanned; anything else is an exported analysis.
void openTarget(moravik::MoravikApp &app, const std::string &target) {
    if (target.empty())
        return;
    app.screens().shell().setMode(moravik::ShellStore::Mode::Space);
    struct stat st {};
    if (target != "-" && ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        app.screens().scanStore().scanFolder(target);
    else
        app.screens().scanStore().openAnalysis(target);
}

} // namespace

int main(int argc, char *argv[]) {
    const moravik::CommandLine::Request request = moravik::CommandLine::parse(argc, argv);
    if (request.action == moravik::CommandLine::Action::PrintAndExit) {
        std::fputs(request.text.c_str(), request.exitCode == 0 ? stdout : stderr);
        return request.exitCode;
    }
    if (std::string why; !moravik::CommandLine::displayReachable(why)) {
        std::fprintf(stderr, "moravik: %s; Moravik necesita un escritorio gr\u00e1fico.\n",
                     why.c_str());
        return 1;
    }
    moravik::MoravikApp::prepareProcess();
    if (const std::string note = moravik::prepareWaylandInput(); !note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());
    toolkitHandler = qInstallMessageHandler(fatalInSpanish);
    // The chooser and the alerts are Qt Widgets dialogs; memory running out in one ends that
    // event, not the program.
    moravik::GuardedApplication app(argc, argv);
    moravik::MoravikApp::prepareApplication();

    // Standard input or a pipe cannot be handed to another process's window.
    moravik::SingleInstance instance;
    const auto claim = instance.claim(request.target, !request.targetIsStream);
    if (claim == moravik::SingleInstance::Claim::HandedOver)
        return 0;

    moravik::LinuxDesktopServices desktop;
    moravik::MoravikApp moravik(moravik::Services::ofThisComputer(desktop));
    if (!moravik.load())
        return 1;
    if (claim == moravik::SingleInstance::Claim::First)
        instance.serve(
            [&moravik](const std::string &target) {
                openTarget(moravik, target);
                moravik.activate();
            },
            [&moravik] { return moravik.screens().scanStore().rootPath().value_or(""); });
    openTarget(moravik, request.target);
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
