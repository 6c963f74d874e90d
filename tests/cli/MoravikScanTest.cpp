// moravik-scan as a user or a script runs it: its summary, its export (read back by the
// program's reader and by ncdu), its one-line JSON, hidden entries, and its errors and exit
// statuses.

#include "TempTree.h"
#include "spacemap/NcduImport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <string>

namespace moravik {
namespace {

using TestSupport::TempTree;

// The code means something only when crashed is false: QProcess gives no valid exit code for a
// process that crashed, so a test that cares has to look at both.
struct Outcome {
    int code = -1;
    bool crashed = false;
    std::string out, err;
};

// Blocks until the program ends and keeps its two output streams apart, which the tests on piping
// and errors depend on. The checks in here are EXPECT because ASSERT returns without a value and
// cannot be used in a function that returns one.
Outcome scan(const QStringList &arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is inherited. LANG names a UTF-8 locale that is not Spanish, so
    // the Spanish texts expected below do not come from it.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MORAVIK_SCAN), arguments);
    EXPECT_TRUE(p.waitForStarted());
    // Gives the child end of file on standard input, so that a read there could not keep it
    // waiting.
    p.closeWriteChannel();
    // The limit is in milliseconds, so 50 seconds. Running past it records a failure and the
    // function still returns what it has.
    EXPECT_TRUE(p.waitForFinished(50000));
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit,
            p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

QString q(const std::string &s) {
    return QString::fromStdString(s);
}

TEST(MoravikScan, AnswersAndFailsInSpanishWithItsExitStatus) {
    TempTree t;
    t.file("a.txt", 10);
    // The two texts are looked for anywhere in their stream, so the wording around them may change
    // without breaking a row.
    struct Case {
        QStringList arguments;
        int code;
        const char *inOut;
        const char *inErr;
    };
    // Status 2 goes with a command line that cannot be accepted, 1 with a well-formed one that
    // fails on the file system, and 0 with an answer. /dev/full opens normally and refuses the
    // data, so its row reaches the write error, not the opening error of the row before it.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Uso: moravik-scan", ""},
        {{QStringLiteral("--version")}, 0, "moravik-scan (Moravik) 2.1", ""},
        {{}, 2, "", "falta la carpeta"},
        {{QStringLiteral("--nada")}, 2, "", "opci\u00f3n desconocida"},
        {{QStringLiteral("-o")}, 2, "", "falta el archivo"},
        {{q(t.root()), q(t.root())}, 2, "", "solo se puede analizar una carpeta"},
        {{QStringLiteral("--workers"), QStringLiteral("x"), q(t.root())}, 2, "", "--workers"},
        {{q(t.path("no-existe"))}, 1, "", "no existe"},
        {{QStringLiteral("--json"), q(t.path("no-existe"))}, 1, "", "no existe"},
        {{q(t.path("a.txt"))}, 1, "", "no es una carpeta"},
        {{QStringLiteral("-o"), q(t.path("no-existe/x.json")), q(t.root())},
         1,
         "",
         "la carpeta no existe"},
        {{QStringLiteral("-o"), QStringLiteral("/dev/full"), q(t.root())},
         1,
         "",
         "no se pudo escribir"},
    };
    for (const Case &c : cases) {
        // Names the failing row by its arguments. The checks are EXPECT, so one bad row does not
        // hide the rest.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome o = scan(c.arguments);
        EXPECT_FALSE(o.crashed);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.out.find(c.inOut), std::string::npos) << o.out;
        EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
    }
}

TEST(MoravikScan, SummarisesExportsAndCountsHiddenEntriesUnlessAsked) {
    TempTree t;
    t.file("visible.bin", 4096);
    t.file(".oculto/dentro.bin", 8192);
    // Sizes are compared as allocated on disk, which depends on the file system, so the expected
    // value is measured instead of assuming 4096.
    const std::int64_t visible = TestSupport::allocatedBytes(t.path("visible.bin"));

    const Outcome summary = scan({q(t.root())});
    EXPECT_EQ(summary.code, 0) << summary.err;
    // The two folders are the root itself and .oculto, so hidden entries count by default.
    EXPECT_NE(summary.out.find("Archivos: 2 en 2 carpetas"), std::string::npos) << summary.out;
    EXPECT_NE(summary.out.find("Elementos inaccesibles: 0"), std::string::npos) << summary.out;
    EXPECT_TRUE(summary.err.empty()) << summary.err; // no progress off a terminal

    // Standard output carries the export alone; the summary goes to standard error.
    const Outcome piped = scan({QStringLiteral("-o"), QStringLiteral("-"), q(t.root())});
    ASSERT_EQ(piped.code, 0) << piped.err;
    // rfind from position 0 can match only at the start, so any summary text ahead of the JSON
    // fails here.
    EXPECT_EQ(piped.out.rfind("[1,2,{\"progname\":\"moravik-scan\"", 0), 0u) << piped.out;
    EXPECT_NE(piped.err.find("Archivos: 2"), std::string::npos);
    // The stream reads straight from piped.out, which must outlive it. Mode "r" never writes,
    // which makes the const_cast acceptable.
    std::FILE *in = fmemopen(const_cast<char *>(piped.out.data()), piped.out.size(), "r");
    const NcduImport::Result all = NcduImport::read(in);
    std::fclose(in);
    ASSERT_FALSE(all.error) << *all.error;
    EXPECT_EQ(all.scan.files.size(), 2u);

    TempTree elsewhere; // not inside the tree it describes
    const std::string file = elsewhere.path("sin-ocultos.json");
    // An existing, longer file is replaced whole.
    elsewhere.file("sin-ocultos.json", 1 << 20);
    // The old file holds 1 << 20 = 1,048,576 bytes, far more than an export of one file. Without
    // truncation its tail would follow the new JSON.
    const Outcome skipping =
        scan({QStringLiteral("--sin-ocultos"), QStringLiteral("-o"), q(file), q(t.root())});
    ASSERT_EQ(skipping.code, 0) << skipping.err;
    const NcduImport::Result some = NcduImport::readPath(file);
    ASSERT_FALSE(some.error) << *some.error;
    // ASSERT, because sizeAt(0) needs an entry to read.
    ASSERT_EQ(some.scan.files.size(), 1u);
    EXPECT_EQ(some.scan.files.sizeAt(0), visible);

    // --json: the window's scan, hidden entries left out as the window leaves them.
    const Outcome json = scan({QStringLiteral("--json"), q(t.root())});
    ASSERT_EQ(json.code, 0) << json.err;
    // The compared prefix stops at the seconds key because the time taken differs from run to run.
    EXPECT_EQ(json.out.rfind("{\"files\":1,\"skipped\":0,\"totalSize\":" + std::to_string(visible) +
                                 ",\"seconds\":",
                             0),
              0u)
        << json.out;
    EXPECT_NE(json.out.find("\"peakRssBytes\":"), std::string::npos);
    // With -o: the export's counts, hidden entries in.
    const Outcome exportJson = scan(
        {QStringLiteral("--json"), QStringLiteral("-o"), QStringLiteral("/dev/null"), q(t.root())});
    ASSERT_EQ(exportJson.code, 0) << exportJson.err;
    // Two files here against one in the plain --json run above: adding -o brings
    // .oculto/dentro.bin back into the count.
    EXPECT_EQ(exportJson.out.rfind("{\"files\":2,\"skipped\":0,", 0), 0u) << exportJson.out;
}

} // namespace
} // namespace moravik
