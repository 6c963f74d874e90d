// moravik-scan: the space map's scan without a window, for servers and scripts. It prints a
// short summary, or writes the whole tree in ncdu's JSON export format for Moravik's window (or
// ncdu) to open elsewhere; --json prints one line for scripts and the benchmarks.

#include "common/Formatters.h"
#include "common/Saturating.h"
#include "platform/FileAttributes.h"
#include "spacemap/FileScanner.h"
#include "spacemap/TreeExport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char *kVersion = MORAVIK_VERSION;

const char *const kHelp =
    "Uso: moravik-scan [OPCIONES] CARPETA\n"
    "\n"
    "Analiza CARPETA como el mapa de espacio de Moravik y muestra un resumen: archivos,\n"
    "espacio en disco, elementos inaccesibles y tiempo. Con -o escribe el an\u00e1lisis entero\n"
    "en el formato JSON de exportaci\u00f3n de ncdu, que Moravik (\u00abmoravik ARCHIVO\u00bb o\n"
    "\u00abArchivo \u203a Abrir an\u00e1lisis\u2026\u00bb) y ncdu (\u00abncdu -f ARCHIVO\u00bb) "
    "abren en otro equipo.\n"
    "\n"
    "Opciones:\n"
    "  -o ARCHIVO        escribe la exportaci\u00f3n en ARCHIVO (\u00ab-o -\u00bb: en la salida\n"
    "                    est\u00e1ndar; el resumen va entonces a la salida de errores)\n"
    "      --sin-ocultos no incluye los elementos ocultos (nombres que empiezan por un\n"
    "                    punto), como hace la ventana; por omisi\u00f3n se incluyen, como en ncdu\n"
    "      --json        en lugar del resumen, una l\u00ednea JSON: files, skipped,\n"
    "                    totalSize, seconds, peakRssBytes (sin -o, con la regla de la\n"
    "                    ventana: sin ocultos)\n"
    "      --list        lista los archivos como los ve la ventana (TAMA\u00d1O, CATEGOR\u00cdA,\n"
    "                    RUTA separados por tabuladores, cada uno terminado en NUL)\n"
    "      --workers N   usa N hilos para recorrer las carpetas\n"
    "  -h, --help        muestra esta ayuda y termina\n"
    "  -v, --version     muestra la versi\u00f3n y termina\n"
    "\n"
    "Muestra el progreso en la salida de errores cuando es un terminal. Sale con 0 si el\n"
    "an\u00e1lisis se complet\u00f3 (aunque hubiera elementos inaccesibles), 1 si no se pudo\n"
    "analizar o escribir, 2 si la orden no es v\u00e1lida.\n";

// Linux gives ru_maxrss in KiB, so 51200 becomes 52428800 bytes. If getrusage fails, the zeroed
// struct makes the result 0.
long long peakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// Returns the exit code for a bad command line, so main can print and leave in one statement;
// failure() does the same with 1.
int usageError(const std::string &why) {
    std::fprintf(stderr,
                 "moravik-scan: %s\nPruebe \u00abmoravik-scan --help\u00bb para m\u00e1s "
                 "informaci\u00f3n.\n",
                 why.c_str());
    return 2;
}

int failure(const std::string &why) {
    std::fprintf(stderr, "moravik-scan: %s\n", why.c_str());
    return 1;
}

// The system's error texts are English: the common causes in Spanish.
std::string reason(int error) {
    switch (error) {
    case ENOENT:
        return "la carpeta no existe";
    case EACCES:
        return "permiso denegado";
    case ENOSPC:
        return "no queda espacio en el disco";
    case EROFS:
        return "el sistema de archivos es de solo lectura";
    case EISDIR:
        return "es una carpeta";
    default:
        return "error " + std::to_string(error);
    }
}

std::string text(const QString &s) {
    return s.toStdString();
}

// A line on the terminal while the walk runs, cleared when it ends.
class ProgressLine {
public:
    // With shown false no thread starts: count can still be written to, and finish() has nothing
    // to do.
    explicit ProgressLine(bool shown) {
        if (!shown)
            return;
        // Started in the body, not in the initializer list: thread_ is declared before the mutex,
        // the condition variable and done_, which the thread uses from its first step.
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!done_) {
                // The wait releases the mutex, so finish() can set done_ meanwhile. Without a
                // notification it times out and redraws about four times a second; a spurious
                // wake-up only redraws early.
                cv_.wait_for(lock, std::chrono::milliseconds(250));
                // Tested again after the wait, so the wake-up sent by finish() doesn't draw one
                // more line.
                if (!done_)
                    std::fprintf(stderr, "\rAnalizando\u2026 %s elementos\x1b[K",
                                 text(moravik::Formatters::count(count.load())).c_str());
            }
        });
    }
    ~ProgressLine() { finish(); }
    void finish() {
        // joinable() tells whether the thread is still to be stopped. That lets main call finish()
        // early and the destructor call it again with no effect.
        if (!thread_.joinable())
            return;
        {
            // Setting done_ under the mutex keeps the notification from falling between the
            // thread's test and its wait, which would delay the end by up to 250 ms.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        // Joined before the line is erased, or the thread could draw it again afterwards.
        thread_.join();
        std::fputs("\r\x1b[K", stderr);
    }
    // Updated by the walk and read by the drawing thread without the mutex, hence atomic.
    std::atomic<std::int64_t> count{0};

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

} // namespace

int main(int argc, char **argv) {
    bool list = false;
    bool json = false;
    bool includeHidden = true;
    // 0 means that --workers was not given; the option itself refuses 0.
    unsigned workers = 0;
    std::optional<std::string> output;
    std::optional<std::string> root;
    bool onlyPositional = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone "-" and an empty argument count as the folder; the empty one is refused after the
        // loop with its own message.
        if (onlyPositional || a.empty() || a[0] != '-' || a == "-") {
            if (root)
                return usageError("solo se puede analizar una carpeta a la vez");
            root = a;
        } else if (a == "--") {
            onlyPositional = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "-v" || a == "--version") {
            std::printf("moravik-scan (Moravik) %s\n", kVersion);
            return 0;
        } else if (a == "--list") {
            list = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--sin-ocultos") {
            includeHidden = false;
        } else if (a == "-o" || a == "--output" || a.rfind("-o", 0) == 0) {
            // The value may be joined or separate: "-omapa.json" gives "mapa.json", while
            // "--output" has a dash at index 1 and takes the next argument. That argument is taken
            // even if it starts with a dash, which is what makes "-o -" work.
            if (a.size() > 2 && a[1] == 'o')
                output = a.substr(2);
            else if (i + 1 < argc)
                output = argv[++i];
            else
                return usageError("falta el archivo tras \u00ab" + a + "\u00bb");
        } else if (a == "--workers") {
            char *end = nullptr;
            // With no argument left n is 0 and end stays null; the n == 0 test catches it first.
            // "8x" is refused because end stops at the x, and "-1" because strtoul wraps it to a
            // huge number.
            const unsigned long n = i + 1 < argc ? std::strtoul(argv[++i], &end, 10) : 0;
            if (n == 0 || n > 4096 || !end || *end)
                return usageError("--workers necesita un n\u00famero de 1 a 4096");
            workers = static_cast<unsigned>(n);
        } else {
            return usageError("opci\u00f3n desconocida \u00ab" + a + "\u00bb");
        }
    }
    if (!root)
        return usageError("falta la carpeta que analizar");
    if (list && output)
        return usageError("--list y -o no se pueden usar juntos");
    if (root->empty())
        return usageError("la carpeta no puede ser un nombre vac\u00edo");
    // The message below depends on the errno this call leaves, so nothing else may run between the
    // two.
    const auto attributes = moravik::FileSystem::readAttributes(*root);
    if (!attributes)
        return failure(errno == EACCES ? "no hay permiso para llegar a \u00ab" + *root + "\u00bb"
                                       : "no existe \u00ab" + *root + "\u00bb");
    // Falls back to the path as typed if it can't be resolved. Error messages quote *root as
    // typed, while the scan and the summary use this one.
    const std::string absolute = moravik::FileSystem::canonicalPath(*root).value_or(*root);

    const auto start = std::chrono::steady_clock::now();
    // Measures up to the moment of the call, so the time printed also includes writing the list or
    // the export.
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    // The window's scan, as the benchmarks measure it.
    if (list || (json && !output)) {
        // No progress with --list, even on a terminal. This branch doesn't pass includeHidden on,
        // so --sin-ocultos changes nothing here.
        ProgressLine progress(::isatty(2) && !list);
        const moravik::FileScanner::Progress onProgress = [&](std::int64_t n) {
            progress.count.store(n);
        };
        const moravik::ScanResult result =
            workers ? moravik::FileScanner::scan(absolute, onProgress, workers)
                    : moravik::FileScanner::scan(absolute, onProgress);
        // Stopped before anything is printed, so that the progress line doesn't mix with the
        // result or an error.
        progress.finish();
        if (result.outOfMemory)
            return failure("no hay memoria suficiente para terminar el an\u00e1lisis");
        // All three conditions are needed: a folder that yields no files and one skipped element
        // still gets its result, because isDirectory is true for it.
        if (result.files.empty() && result.skipped == 1 && !attributes->isDirectory)
            return failure("\u00ab" + *root + "\u00bb no es una carpeta");
        // Each file once, as the window counts it (a file with several names under its first).
        const std::int64_t totalSize = result.files.countedSize();
        if (list) {
            std::string line;
            for (std::size_t i = 0; i < result.files.size(); ++i) {
                line.clear();
                line += std::to_string(result.files.sizeAt(i));
                line += '\t';
                line += moravik::caseName(result.files.categoryAt(i));
                line += '\t';
                line += result.files.pathAt(i);
                // NUL ends each record because a file name may contain a newline. The path comes
                // last, so a reader who splits at the first two tabs gets it whole even if it
                // contains tabs.
                line += '\0';
                std::fwrite(line.data(), 1, line.size(), stdout);
            }
            // Part of the list may still be in the stdio buffer; flushing now lets a failed write
            // change the exit code.
            if (std::fflush(stdout) != 0)
                return failure("no se pudo escribir la lista");
        }
        // With --list the figures go to standard error, with or without --json, which leaves only
        // the records on standard output.
        std::fprintf(list ? stderr : stdout,
                     "{\"files\":%zu,\"skipped\":%lld,\"totalSize\":%lld,\"seconds\":%.4f,"
                     "\"peakRssBytes\":%lld}\n",
                     result.files.size(), static_cast<long long>(result.skipped),
                     static_cast<long long>(totalSize), seconds(), peakRssBytes());
        return 0;
    }

    // A symbolic link passes this test, unlike a plain file; whether it could be opened as a
    // folder is known from s.started after the run.
    if (!attributes->isDirectory && !attributes->isSymbolicLink)
        return failure("\u00ab" + *root + "\u00bb no es una carpeta");
    // Stays null without -o, and the run then only feeds the summary.
    std::FILE *out = nullptr;
    // An existing file's old content is cut away on a helper thread while the walk runs (on a
    // large file that takes a while); nothing is written before the walk ends.
    std::thread cutting;
    // Written by the helper thread and read only after the join, so a plain int is enough.
    int cutError = 0;
    if (output) {
        if (*output == "-") {
            out = stdout;
        } else {
            // Opened without O_TRUNC, which would do the slow cutting right here and hold up the
            // walk.
            const int fd = ::open(output->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0 || !(out = ::fdopen(fd, "w"))) {
                // Saved first, because close() may change errno. Once fdopen succeeds the FILE
                // owns the descriptor, and fclose closes both.
                const int error = errno;
                if (fd >= 0)
                    ::close(fd);
                return failure("no se puede escribir \u00ab" + *output +
                               "\u00bb: " + reason(error));
            }
            const auto cut = [fd, &cutError] {
                if (::ftruncate(fd, 0) != 0)
                    cutError = errno;
            };
            // Only a regular file with content is cut: ftruncate fails on a pipe or a device, and
            // cutError would then turn a good export into a failure.
            if (struct stat st{}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
                try {
                    cutting = std::thread(cut);
                } catch (const std::system_error &) {
                    // If no thread can be created, the cut is done here and the walk starts later.
                    cut();
                }
            }
        }
    }
    ProgressLine progress(::isatty(2) != 0);
    moravik::TreeExport::Options options;
    options.includeHidden = includeHidden;
    options.workers = workers;
    // The run counts straight into the progress line, which must therefore outlive it.
    options.entriesSoFar = &progress.count;
    options.version = kVersion;
    // The cut must be over before the first byte is written, or it would remove new output
    // together with the old content.
    options.beforeWriting = [&cutting] {
        if (cutting.joinable())
            cutting.join();
    };
    const moravik::TreeExport::Summary s = moravik::TreeExport::run(absolute, out, options);
    // Needed when the run ends without calling beforeWriting: destroying a joinable std::thread
    // ends the program, and cutError can't be read until the helper is done.
    if (cutting.joinable())
        cutting.join();
    progress.finish();
    bool writeFailed = s.writeFailed || cutError != 0;
    // fclose writes out what is still buffered, so a full disk may show up only here. Standard
    // output is flushed instead and stays open.
    if (out && out != stdout && std::fclose(out) != 0)
        writeFailed = true;
    if (out == stdout && std::fflush(stdout) != 0)
        writeFailed = true;
    // Tested before the other failures, so a folder that didn't open is named as the cause even if
    // writing failed too.
    if (!s.started)
        return failure("no se puede abrir la carpeta \u00ab" + *root + "\u00bb");
    if (s.outOfMemory)
        return failure("no hay memoria suficiente para terminar el an\u00e1lisis; no se ha "
                       "escrito nada completo");
    if (writeFailed)
        return failure("no se pudo escribir la exportaci\u00f3n completa en \u00ab" + *output +
                       "\u00bb (\u00bfdisco lleno?)");

    // With "-o -" standard output carries the export, and a summary in it would break the JSON.
    std::FILE *report = out == stdout ? stderr : stdout;
    if (json) {
        // Same keys as the line of the window's scan, filled from the export's summary: skipped is
        // s.unreadable and totalSize is s.diskBytes.
        std::fprintf(report,
                     "{\"files\":%lld,\"skipped\":%lld,\"totalSize\":%lld,\"seconds\":%.4f,"
                     "\"peakRssBytes\":%lld}\n",
                     static_cast<long long>(s.files), static_cast<long long>(s.unreadable),
                     static_cast<long long>(s.diskBytes), seconds(), peakRssBytes());
        return 0;
    }
    std::fprintf(report, "Carpeta: %s\n", absolute.c_str());
    // No newline yet, because the clause on other elements may follow; the next line printed
    // begins with it.
    std::fprintf(report, "Archivos: %s en %s carpetas",
                 text(moravik::Formatters::count(s.files)).c_str(),
                 text(moravik::Formatters::count(s.folders)).c_str());
    if (s.others)
        std::fprintf(report, " (y %s enlaces y otros elementos especiales)",
                     text(moravik::Formatters::count(s.others)).c_str());
    std::fprintf(report, "\nEspacio en disco: %s (tama\u00f1o aparente %s)\n",
                 text(moravik::Formatters::size(s.diskBytes)).c_str(),
                 text(moravik::Formatters::size(s.apparentBytes)).c_str());
    std::fprintf(report, "Elementos inaccesibles: %s\n",
                 text(moravik::Formatters::count(s.unreadable)).c_str());
    if (s.excluded)
        std::fprintf(report, "Sistemas de archivos del n\u00facleo no analizados: %s\n",
                     text(moravik::Formatters::count(s.excluded)).c_str());
    // QLocale() writes the decimal separator of the user's locale, such as 1,25 in Spanish.
    std::fprintf(report, "Tiempo: %s s\n", text(QLocale().toString(seconds(), 'f', 2)).c_str());
    if (output && *output != "-")
        std::fprintf(report, "Exportado a: %s\n", output->c_str());
    return 0;
}
