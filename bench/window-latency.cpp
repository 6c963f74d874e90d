// How long the window's main thread goes without answering while the space map scans a big
// tree: a 5 ms timer on the main thread records the gaps between its ticks, from the click on
// "Elegir carpeta" until the result is on screen (the last list and bubble rebuild included).
//
//   bench-window-latency [--files N] [--tree FOLDER] [--rounds R] [--cli MORAVIK_SCAN]
//                        [--cli-nice N] [--trace FILE]
//
// The tree (N files in folders of 1000, one in 50 with 4-16 KB allocated) is made once in FOLDER
// and reused; without --tree it goes to a temporary folder and is removed afterwards. With
// --files 0 FOLDER is scanned as it is (a tree of moravik-make-tree). The window is real (QML,
// list, bubbles) on whichever Qt platform is set (offscreen for a headless run). Each round
// also reports the frames drawn and the CPU time the process used from the click to the result,
// and the peak RSS above what the process held at the first click (the window's first frames
// drawn), per file. With --cli, every round also runs `MORAVIK_SCAN FOLDER` (output thrown away)
// before or after the window's scan, in turn (under `nice -n N` with --cli-nice), and the ratio
// of the two times and the CLI's CPU time are printed; the last line gives the medians.
// "Result drawn" is the click to the first frame swapped after the result. With --trace, FILE
// gets, per round, every gap over 15 ms and every frame swapped from the click on (times from
// the result), and the process's RSS every 10 ms, to line up what holds the main thread and
// when the memory peaks, and the process's mappings at the click and after the result.

#include "BenchSupport.h"
#include "app/MoravikApp.h"
#include "platform/ui/DesktopServices.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ChooserOnly : public moravik::DesktopServices {
public:
    explicit ChooserOnly(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> chooseFolder(const QString &) override { return folder_; }
    bool confirm(const moravik::AlertRequest &) override { return false; }
    void reveal(const std::string &) override {}
    moravik::TrashOutcome moveToTrash(const std::string &) override { return {}; }

private:
    std::string folder_;
};

long long peakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// Resident bytes now, from /proc/self/statm.
long long rssBytes() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// CPU ms of this process's threads that draw: Qt Quick's render thread and the GL driver's
// (llvmpipe's) own threads. Threads that ended are not counted; these live as long as the window.
double drawingCpuMs() {
    double total = 0;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const auto open = line.indexOf('(');
        const auto close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray comm = line.mid(open + 1, close - open - 1);
        if (!comm.startsWith("QSGRenderThread") && !comm.startsWith("llvmpipe"))
            continue;
        // After the name: state is field 3, utime and stime fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12)
            total += double(fields[11].toLongLong() + fields[12].toLongLong()) * 1e3 /
                     double(::sysconf(_SC_CLK_TCK));
    }
    return total;
}

struct CliRun {
    double ms = -1; // wall time; -1 when it failed
    double cpuMs = 0;
};

// `program folder`, its output thrown away; under `nice -n NICENESS` unless that is 0 (the
// window's walk runs 10 levels below the window: 10 compares the same work at the same level).
CliRun runCli(const std::string &program, const std::string &folder, int niceness) {
    std::vector<std::string> args;
    if (niceness != 0)
        args = {"nice", "-n", std::to_string(niceness)};
    args.push_back(program);
    args.push_back(folder);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = moravik::BenchSupport::spawnQuiet(std::move(args));
    if (pid < 0)
        return {};
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    CliRun run;
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        run.ms = moravik::BenchSupport::seconds(std::chrono::steady_clock::now() - start) * 1e3;
    return run;
}

bool makeTree(const std::string &root, long files) {
    if (files == 0)
        return true;
    const std::string marker = root + "/.complete-" + std::to_string(files);
    if (::access(marker.c_str(), F_OK) == 0)
        return true;
    std::fprintf(stderr, "making %ld files in %s ...\n", files, root.c_str());
    static const char block[16384] = {};
    for (long i = 0; i < files; ++i) {
        const std::string dir = root + "/d" + std::to_string(i / 1000);
        if (i % 1000 == 0 && ::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        const std::string path = dir + "/f" + std::to_string(i) + (i % 3 ? ".txt" : ".jpg");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (i % 50 == 0 && ::write(fd, block, 4096 * (1 + i % 4)) < 0) {
            ::close(fd);
            return false;
        }
        ::close(fd);
    }
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    return true;
}

struct Round {
    double scanMs = 0;
    long ticks = 0;
    double maxGapMs = 0;
    double p99GapMs = 0;
    long over50 = 0;
    double resultGapMs = 0; // the gap in which the result was published
    double longestAtMs = 0; // when the longest gap ended, from the click
    long frames = 0;        // frames swapped from the click to the result
    double cpuMs = 0;       // the whole process's CPU time from the click to the result
    double mainCpuMs = 0;   // the main thread's share of it
    double drawCpuMs = 0;   // the render thread's and the GL driver's threads' share
    long long rssAtClick = 0;
    long idleFrames = 0;       // frames in half a second of the idle window after the result
    double drawnMs = 0;        // the click to the first frame swapped after the result
    long long rssAtResult = 0; // resident bytes half a second after the result, and at the click
    long long rssNowAtClick = 0;
};

// The process's mappings as they are now, appended to `trace` under `title`: what holds the
// memory, mapping by mapping.
void traceMappings(std::FILE *trace, const char *title) {
    if (!trace)
        return;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    std::fprintf(trace, "mappings %s\n%s", title, smaps.readAll().constData());
}

Round measure(moravik::MoravikApp &app, std::FILE *trace) {
    moravik::ScanStore &store = app.screens().scanStore();
    std::vector<double> gaps;
    std::vector<qint64> ticks;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(static_cast<double>(now - last) / 1e6);
        ticks.push_back(now);
        last = now;
    });

    std::atomic<long> frames{0};
    std::mutex swapsMutex;
    std::vector<qint64> swaps; // when each frame was swapped, on the render thread
    const auto swapped = QObject::connect(
        app.window(), &QQuickWindow::frameSwapped, app.window(),
        [&] {
            frames.fetch_add(1, std::memory_order_relaxed);
            const std::lock_guard lock(swapsMutex);
            swaps.push_back(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    // The RSS every 10 ms on a thread of its own, for the trace.
    std::atomic<bool> sampling{trace != nullptr};
    std::vector<std::pair<qint64, long long>> rss;
    std::thread sampler([&] {
        while (sampling.load()) {
            rss.emplace_back(clock.nsecsElapsed(), rssBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    QEventLoop loop;
    QElapsedTimer scan;
    long framesAtClick = 0;
    double cpuAtClick = 0;
    double mainCpuAtClick = 0;
    double drawCpuAtClick = 0;
    Round round;
    qint64 clickAt = 0;
    qint64 resultAt = 0;
    QObject::connect(&store, &moravik::ScanStore::isScanningChanged, &loop, [&] {
        if (store.isScanning())
            return;
        round.scanMs = static_cast<double>(scan.nsecsElapsed()) / 1e6;
        resultAt = clock.nsecsElapsed();
        round.frames = frames.load() - framesAtClick;
        round.cpuMs = cpuMs(RUSAGE_SELF) - cpuAtClick;
        round.mainCpuMs = cpuMs(RUSAGE_THREAD) - mainCpuAtClick;
        round.drawCpuMs = drawingCpuMs() - drawCpuAtClick;
        // Half a second more: the result's rebuild and the frames that draw it; then half a
        // second of the idle window, which should draw nothing.
        QTimer::singleShot(500, &loop, [&] {
            round.rssAtResult = rssBytes();
            traceMappings(trace, "after the result");
            const long before = frames.load();
            QTimer::singleShot(500, &loop, [&, before] {
                round.idleFrames = frames.load() - before;
                loop.quit();
            });
        });
    });
    probe.start();
    // The window's first frames (shaders, glyphs) come before the click and are not counted.
    QTimer::singleShot(300, &store, [&] {
        round.rssAtClick = peakRssBytes();
        round.rssNowAtClick = rssBytes();
        traceMappings(trace, "at the click");
        framesAtClick = frames.load();
        cpuAtClick = cpuMs(RUSAGE_SELF);
        mainCpuAtClick = cpuMs(RUSAGE_THREAD);
        drawCpuAtClick = drawingCpuMs();
        scan.start();
        clickAt = clock.nsecsElapsed();
        store.chooseFolder();
    });
    loop.exec();
    probe.stop();
    QObject::disconnect(swapped);
    sampling = false;
    sampler.join();
    {
        const std::lock_guard lock(swapsMutex);
        const auto drawn =
            std::find_if(swaps.begin(), swaps.end(), [&](qint64 t) { return t > resultAt; });
        if (drawn != swaps.end())
            round.drawnMs = static_cast<double>(*drawn - clickAt) / 1e6;
    }
    if (trace) {
        const auto fromResult = [&](qint64 t) { return static_cast<double>(t - resultAt) / 1e6; };
        std::fprintf(trace, "round: click at %.1f ms, result at 0\n", fromResult(clickAt));
        for (std::size_t i = 0; i < ticks.size(); ++i)
            if (ticks[i] > clickAt && gaps[i] > 15)
                std::fprintf(trace, "gap %.1f ms ending at %.1f ms\n", gaps[i],
                             fromResult(ticks[i]));
        for (const qint64 t : swaps)
            if (t > clickAt)
                std::fprintf(trace, "frame swapped at %.1f ms\n", fromResult(t));
        long long most = 0;
        qint64 mostAt = 0;
        for (const auto &[t, bytes] : rss) {
            if (t > clickAt && bytes > most)
                most = bytes, mostAt = t;
            if (t > clickAt)
                std::fprintf(trace, "rss %.1f ms %.1f MB\n", fromResult(t), double(bytes) / 1e6);
        }
        std::fprintf(trace, "rss at the click %.1f MB, highest %.1f MB at %.1f ms\n",
                     double(round.rssNowAtClick) / 1e6, double(most) / 1e6, fromResult(mostAt));
        std::fflush(trace);
    }

    // Only what follows the click, up to half a second after the result, counts.
    const auto end = std::find_if(ticks.begin(), ticks.end(),
                                  [&](qint64 t) { return t > resultAt + 500'000'000; }) -
                     ticks.begin();
    gaps.erase(gaps.begin() + end, gaps.end());
    ticks.erase(ticks.begin() + end, ticks.end());
    const auto firstAfterClick =
        std::find_if(ticks.begin(), ticks.end(), [&](qint64 t) { return t > clickAt; }) -
        ticks.begin();
    gaps.erase(gaps.begin(), gaps.begin() + firstAfterClick + 1);
    ticks.erase(ticks.begin(), ticks.begin() + firstAfterClick + 1);
    round.ticks = static_cast<long>(gaps.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i] >= resultAt) {
            round.resultGapMs = gaps[i];
            break;
        }
    }
    const auto longest = std::max_element(gaps.begin(), gaps.end()) - gaps.begin();
    if (!gaps.empty())
        round.longestAtMs =
            static_cast<double>(ticks[static_cast<std::size_t>(longest)] - clickAt) / 1e6;
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        round.maxGapMs = gaps.back();
        round.p99GapMs =
            gaps[static_cast<std::size_t>(0.99 * static_cast<double>(gaps.size() - 1))];
        round.over50 = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; });
    }
    return round;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication qapp(argc, argv);
    moravik::MoravikApp::prepareApplication();
    long files = 1000000;
    int rounds = 3;
    std::string treeArg;
    std::string cli;
    int cliNice = 0;
    std::FILE *trace = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--files") == 0)
            files = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--tree") == 0)
            treeArg = argv[i + 1];
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cli") == 0)
            cli = argv[i + 1];
        else if (std::strcmp(argv[i], "--cli-nice") == 0)
            cliNice = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--trace") == 0)
            trace = std::fopen(argv[i + 1], "a");
    }
    QTemporaryDir temp;
    const std::string tree =
        treeArg.empty() ? QFile::encodeName(temp.path()).toStdString() : treeArg;
    ::mkdir(tree.c_str(), 0755);
    if (!makeTree(tree, files)) {
        std::fprintf(stderr, "could not make the tree: %s\n", std::strerror(errno));
        return 1;
    }

    std::printf(
        "| round | files found | scan | CLI | ratio | frames | idle frames | CPU | main thread CPU "
        "| drawing CPU "
        "| "
        "timer ticks | longest gap | 99th percentile gap | gaps over 50 ms | "
        "gap holding the result | longest gap ended at | peak RSS per file | CLI CPU | "
        "result drawn | RSS held per file |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
        "---:|---:|\n");
    std::vector<double> windowMs;
    std::vector<double> cliMs;
    std::vector<double> ratios;
    for (int r = 1; r <= rounds; ++r) {
        // Rotated: the CLI first in odd rounds, second in even ones.
        CliRun cliRun;
        if (!cli.empty() && r % 2 == 1)
            cliRun = runCli(cli, tree, cliNice);
        ChooserOnly desktop(tree);
        moravik::MoravikApp app(moravik::Services::ofThisComputer(desktop));
        if (!app.load())
            return 1;
        app.window()->resize(1280, 800);
        app.activate();
        app.screens().shell().setMode(moravik::ShellStore::Mode::Space);
        const Round m = measure(app, trace);
        if (!cli.empty() && r % 2 == 0)
            cliRun = runCli(cli, tree, cliNice);
        const auto found = static_cast<long long>(app.screens().scanStore().fileCount());
        const double ratio = cliRun.ms > 0 ? m.scanMs / cliRun.ms : 0;
        windowMs.push_back(m.scanMs);
        if (cliRun.ms > 0) {
            cliMs.push_back(cliRun.ms);
            ratios.push_back(ratio);
        }
        std::printf(
            "| %d | %lld | %.0f ms | %.0f ms | %.2f | %ld | %ld | %.0f ms | %.0f ms | %.0f ms | "
            "%ld | "
            "%.1f ms | %.1f ms | %ld | %.1f ms | %.0f ms | %.1f B | %.0f ms | %.0f ms | %.1f B |\n",
            r, found, m.scanMs, std::max(cliRun.ms, 0.0), ratio, m.frames, m.idleFrames, m.cpuMs,
            m.mainCpuMs, m.drawCpuMs, m.ticks, m.maxGapMs, m.p99GapMs, m.over50, m.resultGapMs,
            m.longestAtMs,
            found ? static_cast<double>(peakRssBytes() - m.rssAtClick) / double(found) : 0.0,
            cliRun.cpuMs, m.drawnMs,
            found ? static_cast<double>(m.rssAtResult - m.rssNowAtClick) / double(found) : 0.0);
        std::fflush(stdout);
    }
    using moravik::BenchSupport::median;
    std::printf("medians: window %.0f ms, CLI %.0f ms, ratio %.2f (of %zu rounds)\n",
                median(windowMs), cliMs.empty() ? 0.0 : median(cliMs),
                ratios.empty() ? 0.0 : median(ratios), windowMs.size());
    return 0;
}
