/*
 * Turns the arguments into a Request: a text to print with its exit code, or a folder, file or
 * stream to open. parse() has split() set the toolkit's options and the positional arguments
 * aside, gives the rest to QCommandLineParser, and then checks the one target on disk. Errors come
 * back as a Request with code 2; nothing is printed here. displayReachable() is independent of
 * that and looks for a usable display from the environment.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace moravik::CommandLine {

namespace {

constexpr const char *kVersion = MORAVIK_VERSION;

std::string helpText() {
    return "Uso: moravik [OPCIONES] [CARPETA | ARCHIVO | -]\n"
           "\n"
           "Muestra qu\u00e9 ocupa espacio en los discos y ayuda a liberarlo.\n"
           "\n"
           "  CARPETA           abre el mapa de espacio y analiza la carpeta\n"
           "  ARCHIVO           abre un an\u00e1lisis exportado en el formato JSON de ncdu\n"
           "                    (por ejemplo con \u00abmoravik-scan -o ARCHIVO CARPETA\u00bb)\n"
           "  -                 lee ese an\u00e1lisis de la entrada est\u00e1ndar\n"
           "\n"
           "Opciones:\n"
           "  -h, --help        muestra esta ayuda y termina\n"
           "  -v, --version     muestra la versi\u00f3n y termina\n"
           "\n"
           "Si Moravik ya est\u00e1 abierto en esta sesi\u00f3n, la carpeta o el archivo se abren "
           "en\n"
           "esa ventana.\n";
}

Request printed(std::string text, int code) {
    Request r;
    r.action = Action::PrintAndExit;
    r.text = std::move(text);
    r.exitCode = code;
    return r;
}

Request failed(const std::string &why) {
    return printed("moravik: " + why +
                       "\nPruebe \u00abmoravik --help\u00bb para m\u00e1s informaci\u00f3n.\n",
                   2);
}

// Qt's own options (-platform wayland, -style ...) stay for the toolkit, which reads them when
// the window's application starts.
int qtOptionLength(const char *arg, const char *next) {
    // These take a value, either as the next argument or joined with "=".
    static const char *const withValue[] = {"platform",        "platformpluginpath",
                                            "platformtheme",   "plugin",
                                            "qwindowgeometry", "qwindowtitle",
                                            "qwindowicon",     "display",
                                            "geometry",        "style",
                                            "stylesheet",      "name",
                                            "title",           "session",
                                            "qmljsdebugger"};
    static const char *const alone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    if (arg[0] != '-')
        return 0;
    // Qt accepts one or two dashes: "-style" and "--style" both give "style". A lone "-" gives an
    // empty name, which matches nothing.
    std::string_view name(arg + (arg[1] == '-' ? 2 : 1));
    const bool joined = name.find('=') != std::string_view::npos;
    name = name.substr(0, name.find('='));
    // "-platform wayland" takes up 2 arguments; "-platform=wayland", or "-platform" at the very
    // end, takes 1.
    for (const char *o : withValue)
        if (name == o)
            return joined || next == nullptr ? 1 : 2;
    for (const char *o : alone)
        if (name == o)
            return 1;
    return 0;
}

// The arguments for the parser, and the positional ones as the bytes the caller gave: QString
// would turn a name that is not UTF-8 into replacement characters.
void split(int argc, char **argv, QStringList &forParser, std::vector<std::string> &positional) {
    bool onlyPositional = false;
    // The parser skips the first element as the program's name, so it has to be there.
    forParser << QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!onlyPositional) {
            if (const int n = qtOptionLength(a, i + 1 < argc ? argv[i + 1] : nullptr)) {
                // The loop adds the other one: for a length of 2, i moves on by 1 here.
                i += n - 1;
                continue;
            }
            if (std::strcmp(a, "--") == 0) {
                onlyPositional = true;
                continue;
            }
        }
        // A lone "-" is a target, not an option, and so is anything after "--".
        if (onlyPositional || a[0] != '-' || a[1] == '\0')
            positional.emplace_back(a);
        else
            forParser << QString::fromLocal8Bit(a);
    }
}

// The target may be opened by a window that is already running, whose working folder can be
// another one. Only the prefix is added: ".." and links stay as they are.
std::string absolute(const std::string &path) {
    if (path.empty() || path[0] == '/')
        return path;
    std::string cwd(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles: 4096, 8192 and so on. On any other
    // error the path stays relative.
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    // In the root folder a plain join would give "//datos" instead of "/datos".
    return cwd == "/" ? "/" + path : cwd + "/" + path;
}

// For messages only, as bytes that are not valid text are lost here; the target keeps its own.
std::string quoted(const std::string &bytes) {
    return "\u00ab" + QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size())).toStdString() +
           "\u00bb";
}

} // namespace

Request parse(int argc, char **argv) {
    QStringList arguments;
    std::vector<std::string> positional;
    split(argc, argv, arguments, positional);
    QCommandLineParser parser;
    // Makes "-help" mean "--help" rather than the letters h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versi\u00f3n"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("carpeta"), QStringLiteral("Carpeta o archivo"));
    // parse() only reports an error, where process() would print it and exit by itself.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return failed("opci\u00f3n desconocida \u00ab" + unknown.first().toStdString() +
                          "\u00bb");
        return failed("la orden no es v\u00e1lida");
    }
    // Help and version come before the checks on the target, so they work even with a wrong one.
    if (parser.isSet(help))
        return printed(helpText(), 0);
    if (parser.isSet(version))
        return printed(std::string("Moravik ") + kVersion + "\n", 0);

    if (positional.size() > 1)
        return failed("solo se puede abrir una carpeta o un archivo a la vez");
    Request request;
    if (positional.empty())
        return request;
    std::string target = positional.front();
    // Taken before stat(), so a file really named "-" has to be given as "./-".
    if (target == "-") {
        request.target = target;
        request.targetIsStream = true;
        return request;
    }
    if (target.rfind("file://", 0) == 0) {
        gchar *path = g_filename_from_uri(target.c_str(), nullptr, nullptr);
        if (path == nullptr)
            return failed("la direcci\u00f3n " + quoted(target) + " no es la de un archivo local");
        target = path;
        g_free(path);
    } else if (target.find("://") != std::string::npos && target.find('/') > target.find(':')) {
        return failed("solo se abren carpetas y archivos de este equipo, no " + quoted(target));
    }
    struct stat st {};
    // stat() follows links, so a link to a folder counts as a folder.
    if (::stat(target.c_str(), &st) != 0) {
        // Kept before the messages are built, which could change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return failed("no existe " + quoted(target));
        if (error == EACCES)
            return failed("no hay permiso para llegar a " + quoted(target));
        return failed("no se puede abrir " + quoted(target));
    }
    // A FIFO is accepted so that the shell's <(...) works; sockets and devices are refused.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
        return failed(quoted(target) + " no es una carpeta ni un archivo");
    request.target = absolute(target);
    request.targetIsFolder = S_ISDIR(st.st_mode);
    request.targetIsStream = S_ISFIFO(st.st_mode);
    return request;
}

// Only looks for the sockets' files and doesn't connect; why is set just when the result is false.
bool displayReachable(std::string &why) {
    const auto env = [](const char *name) {
        const char *v = std::getenv(name);
        return std::string(v ? v : "");
    };
    if (!env("QT_QPA_PLATFORM").empty())
        return true; // chosen by the caller: the toolkit reports what fails
    const std::string wayland = env("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        // A relative name lives in the runtime folder: "wayland-0" may become
        // "/run/user/1000/wayland-0".
        const std::string socket =
            wayland[0] == '/' ? wayland : env("XDG_RUNTIME_DIR") + "/" + wayland;
        if (::access(socket.c_str(), F_OK) == 0)
            return true;
    }
    const std::string x = env("DISPLAY");
    if (!x.empty()) {
        if (x[0] != ':')
            return true; // a remote display: only the toolkit can try it
        // Drops the screen: ":10.0" has its dot at 3, so 2 characters from index 1 give "10".
        // Without a dot the count is huge and the rest is taken.
        const std::string number = x.substr(1, x.find('.') - 1);
        if (::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0)
            return true;
        why = "no se puede llegar a la pantalla \u00ab" + x + "\u00bb";
        return false;
    }
    // Reached only with DISPLAY unset or empty, so the message depends on WAYLAND_DISPLAY alone.
    why = wayland.empty() ? "no hay ninguna pantalla (ni DISPLAY ni WAYLAND_DISPLAY)"
                          : "no se puede llegar a la pantalla \u00ab" + wayland + "\u00bb";
    return false;
}

} // namespace moravik::CommandLine
