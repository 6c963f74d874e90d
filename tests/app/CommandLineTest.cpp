// The program's command line, run as a child process as a user or a file manager runs it: the
// help and the version without a display, Spanish errors with an exit status instead of an
// abort, a folder scanned at once, and one window per session over a bus of the test's own.

#include "TempTree.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>

namespace moravik::TestSupport {
namespace {

// MORAVIK_PROGRAM has to reach the compiler as a string literal, because QStringLiteral turns it
// into UTF-16 at compile time and cannot take a variable.
const QString kProgram = QStringLiteral(MORAVIK_PROGRAM);

// The code means something only while crashed is false; Qt gives no valid exit code for a process
// that a signal ended.
struct Outcome {
    int code = -1;
    bool crashed = false;
    std::string out, err;
};

// A null input writes nothing, while an empty one counts as given. The checks are EXPECT, since
// ASSERT cannot be used in a function that returns a value. A child that outlasts the 50 seconds
// fails the test and is killed when p is destroyed.
Outcome run(const QStringList &arguments, const QProcessEnvironment &env, QByteArray input = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, arguments);
    EXPECT_TRUE(p.waitForStarted());
    if (!input.isNull())
        p.write(input);
    // Gives a child that reads standard input its end of file, even when nothing was written, so
    // it cannot wait for more.
    p.closeWriteChannel();
    // QProcess goes on reading both output channels during this wait, so a child with much to
    // print does not block on a full pipe.
    EXPECT_TRUE(p.waitForFinished(50000));
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// The caller's environment without any display, bus or Qt platform choice.
QProcessEnvironment bare() {
    // Starting from the caller's environment keeps PATH, HOME and the rest; tests that need a
    // platform or a bus put those variables back themselves.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    return env;
}

TEST(CommandLine, AnswersWithoutADisplayAndFailsInSpanish) {
    TempTree tree;
    const QString folder = QString::fromStdString(tree.folder("carpeta"));
    const QString file = QString::fromStdString(tree.file("nota.txt", 3));
    struct Case {
        QStringList arguments;
        int code;
        const char *inOut;
        const char *inErr;
    };
    // Help and version end with 0, rejected arguments with 2, and good arguments without a display
    // with 1. An empty inOut or inErr matches whatever was printed, because find("") returns 0, so
    // such a column leaves that stream unchecked.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Uso: moravik", ""},
        {{QStringLiteral("-h")}, 0, "CARPETA", ""},
        {{QStringLiteral("--version")}, 0, "Moravik 2.1", ""},
        {{QStringLiteral("--no-existe")}, 2, "", "opci\u00f3n desconocida"},
        {{QStringLiteral("/no/existe/en/ninguna/parte")}, 2, "", "no existe"},
        {{folder, folder}, 2, "", "solo se puede abrir"},
        {{QStringLiteral("http://example.org/")}, 2, "", "solo se abren carpetas"},
        {{folder}, 1, "", "no hay ninguna pantalla"},
        {{file}, 1, "", "no hay ninguna pantalla"},
        {{QStringLiteral("-")}, 1, "", "no hay ninguna pantalla"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome o = run(c.arguments, bare());
        EXPECT_FALSE(o.crashed);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.out.find(c.inOut), std::string::npos) << o.out;
        EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
    }
    // An X display named but not there: a message, not the toolkit's abort.
    QProcessEnvironment env = bare();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":987"));
    const Outcome o = run({folder}, env);
    EXPECT_FALSE(o.crashed);
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("pantalla"), std::string::npos) << o.err;
}

// A session bus of the test's own, ended with the test.
class PrivateBus {
public:
    // With --nofork the daemon stays the direct child of daemon_, so terminate() reaches it. The
    // address is the first line it prints; if it does not start or stays silent for 20 seconds,
    // address_ remains empty, which the tests check before going on.
    PrivateBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(20000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // The connection is kept by Qt under the name "test" for the whole process. Unless it is
    // dropped here, the next PrivateBus would get this one back, still tied to a daemon that has
    // ended.
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        daemon_.terminate();
        daemon_.waitForFinished();
    }
    const QString &address() const { return address_; }

    // What the window that owns the application's name shows, or nothing while none answers.
    std::optional<std::string> root() {
        // The first call opens the connection; later polls get the same one by its name.
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("test"));
        const QString name = QStringLiteral("io.github.moravik.Moravik");
        // With no owner for the name the reply is an error message, which becomes nullopt. That
        // compares unequal to any path, so a caller polling with eventually() simply tries again.
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall(name, QStringLiteral("/io/github/moravik/Moravik"), name,
                                           QStringLiteral("Root")),
            QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments().constFirst().toByteArray().toStdString();
    }

private:
    QProcess daemon_;
    QString address_;
};

// Asks once more after the deadline, so a condition that comes true during the last 50 ms sleep
// still counts. A done() that blocks, as root() may for 5 seconds, can carry the total past the 50
// seconds.
bool eventually(const std::function<bool()> &done) {
    QDeadlineTimer deadline(50000);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QThread::msleep(50);
    }
    return done();
}

// The desktop entry's Exec line with its field code replaced, as a file manager expands it.
QStringList desktopEntryCommand(const QString &folder) {
    QFile entry(QStringLiteral(MORAVIK_DESKTOP_ENTRY));
    EXPECT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    const auto match =
        QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption)
            .match(text);
    EXPECT_TRUE(match.hasMatch());
    QStringList words = match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &w : words)
        if (w == QStringLiteral("%F") || w == QStringLiteral("%U"))
            w = w == QStringLiteral("%U") ? QStringLiteral("file://") + folder : folder;
    return words;
}

// A small analysis in ncdu's JSON export format. The name of its top folder, /srv/datos, is what
// root() must report; the folder need not exist on this computer.
const QByteArray kExport = R"([1,2,{"progname":"ncdu"},[{"name":"/srv/datos"},
    {"name":"copia.tar","asize":100,"dsize":4096}]])";

TEST(CommandLine, StandardInputOpensAsAnAnalysis) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is missing (scripts/install-deps.sh test installs it)";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment env = bare();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // Declared after bus, so on an early return the window is ended before the daemon it talks to.
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(kProgram, {QStringLiteral("-")});
    ASSERT_TRUE(window.waitForStarted());
    window.write(kExport);
    // No event loop runs in this test and eventually() only sleeps and calls the bus, so this wait
    // is what moves the bytes into the pipe. Closing the channel then marks the end of the
    // analysis.
    window.waitForBytesWritten(20000);
    window.closeWriteChannel();
    EXPECT_TRUE(eventually([&] { return bus.root() == "/srv/datos"; }));
    window.terminate();
    window.waitForFinished(20000);
}

TEST(CommandLine, AFolderIsScannedAndASecondStartHandsItToTheOpenWindow) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is missing (scripts/install-deps.sh test installs it)";
    TempTree tree;
    tree.file("uno/a.bin", 10);
    tree.file("dos/b.bin", 20);
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment env = bare();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(kProgram, {QString::fromStdString(tree.path("uno"))});
    ASSERT_TRUE(first.waitForStarted());
    // The first window must own the name before the next start, which otherwise would find nobody
    // to hand its folder to.
    EXPECT_TRUE(eventually([&] { return bus.root() == tree.path("uno"); }));

    // Started by a file manager through the desktop entry: the open window takes the folder.
    const QStringList command = desktopEntryCommand(QString::fromStdString(tree.path("dos")));
    ASSERT_FALSE(command.isEmpty());
    EXPECT_EQ(command.front(), QStringLiteral("moravik"));
    // run() supplies the program itself, so the entry's first word is checked above and left out
    // here.
    const Outcome second = run(command.mid(1), env);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_TRUE(eventually([&] { return bus.root() == tree.path("dos"); }));
    EXPECT_EQ(first.state(), QProcess::Running);

    // An exported analysis is handed over too, and opens as the result of its folder.
    const std::string exported = tree.path("servidor.json");
    {
        // The block destroys the QFile at its end, which flushes and closes it before the program
        // is started to read it.
        QFile file(QString::fromStdString(exported));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kExport);
    }
    const Outcome third = run({QString::fromStdString(exported)}, env);
    EXPECT_EQ(third.code, 0) << third.err;
    EXPECT_TRUE(eventually([&] { return bus.root() == "/srv/datos"; }));

    first.terminate();
    first.waitForFinished(20000);
}

} // namespace
} // namespace moravik::TestSupport
