// Analyses exported in ncdu's JSON format: round trips with the real ncdu (its export opens with
// the tree's files and totals; ncdu reads Moravik's export back), the variants other writers
// produce, and bad files, which end with a message that says where, never a partial result.

#include "TempTree.h"
#include "Unprivileged.h"
#include "spacemap/FileScanner.h"
#include "spacemap/NcduImport.h"
#include "spacemap/TreeExport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace moravik {
namespace {

using TestSupport::TempTree;

NcduImport::Result readText(const std::string &text) {
    std::FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (text.empty())
        in = std::tmpfile();
    NcduImport::Result r = NcduImport::read(in);
    std::fclose(in);
    return r;
}

// The program's exit status, or -1 when it could not run; started with an argument list.
int runProgram(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool haveNcdu() {
    return runProgram({"sh", "-c", "command -v ncdu >/dev/null"}) == 0;
}

// What the window shows of a result: every row (path, size, how many names its file has),
// the total that counts each file once, every folder's total and what could not be read.
std::string shownOf(const FileTable &t, std::int64_t skipped) {
    std::set<std::string> rows, folders;
    for (std::size_t i = 0; i < t.size(); ++i)
        rows.insert(t.pathAt(i) + " " + std::to_string(t.sizeAt(i)) + " x" +
                    std::to_string(t.linkCountAt(i)));
    for (std::uint32_t f = 0; f < t.folderCount(); ++f) {
        const FileTable::FolderTotal &total = t.folderTotal(f);
        folders.insert(t.folderPathOf(f) + " " + std::to_string(total.size) + " " +
                       std::to_string(total.files) + " " +
                       std::to_string(total.flags & (FileTable::kUnreadableBelow |
                                                     FileTable::kUnreadableItself)));
    }
    std::string out = "total " + std::to_string(t.countedSize()) + ", unread " +
                      std::to_string(skipped) + "\nfiles:\n";
    for (const auto &r : rows)
        out += "  " + r + "\n";
    out += "folders:\n";
    for (const auto &f : folders)
        out += "  " + f + "\n";
    return out;
}

std::string shownOf(const NcduImport::Result &r) {
    return shownOf(r.scan.files, r.scan.skipped);
}

// Moravik's own scan of `root` as the unprivileged user, as the window would show it.
std::string scannedAsNobody(const std::string &root) {
    return TestSupport::runUnprivileged([&] {
        const ScanResult scan = FileScanner::scan(root);
        return shownOf(scan.files, scan.skipped);
    });
}

// A tree with what trips exports up: a file with three names in three folders and one whose
// other name lies in a folder nobody may read, names that are not UTF-8 or hold a newline and
// quotes, a link, a FIFO and a folder its reader may not open.
struct Fixture {
    TempTree tree;
    TempTree out;

    Fixture() {
        const std::string a = tree.file("a.bin", 10000);
        tree.hardLink("sub/otro-enlace.bin", a);
        tree.hardLink("ok/z-tercero.bin", a);
        tree.file("\xff\xfe nombre.txt", 500);
        tree.file("nueva\nl\xc3\xadnea \"entre comillas\\\".txt", 700);
        const std::string b = tree.file("ok/b.txt", 3000);
        tree.file("control\x01\x1f\x7f\t.txt", 200);
        tree.file("cerrada/secreto.txt", 100);
        tree.hardLink("cerrada/b-escondido.txt", b);
        tree.symlink("enlace", a);
        tree.fifo("tuberia");
        tree.setMode("cerrada", 0700);
        ::chmod(out.root().c_str(), 0777);
    }
};

TEST(NcduImport, NcdusExportOfATreeOpensWithItsFilesAndTotals) {
    if (!haveNcdu())
        GTEST_SKIP() << "ncdu is missing (scripts/install-deps.sh test installs it)";
    Fixture f;
    const std::string exported = f.out.path("ncdu.json");
    // As nobody, so that the locked folder is one ncdu cannot read.
    const std::string status = TestSupport::runUnprivileged([&] {
        return std::to_string(runProgram({"ncdu", "-0", "-o", exported, f.tree.root()}));
    });
    ASSERT_EQ(status, "0");
    const NcduImport::Result r = NcduImport::readPath(exported);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.program, "ncdu");
    EXPECT_EQ(r.root, f.tree.root());
    // Every name a row, each file counted once, the locked folder unread: as the scan shows it.
    EXPECT_EQ(shownOf(r), scannedAsNobody(f.tree.root()));
    EXPECT_EQ(r.scan.files.size(), 7u);
    EXPECT_EQ(r.scan.skipped, 1);
    EXPECT_EQ(r.sharedLinks, 2);
    EXPECT_EQ(r.others, 2);
}

TEST(NcduImport, MoraviksExportReadsBackHereAndInNcdu) {
    Fixture f;
    const std::string exported = f.out.path("moravik.json");
    const std::string status = TestSupport::runUnprivileged([&] {
        std::FILE *out = std::fopen(exported.c_str(), "w");
        const TreeExport::Summary s = TreeExport::run(f.tree.root(), out, {});
        const bool closed = std::fclose(out) == 0;
        return std::to_string(s.files) + " " + std::to_string(s.unreadable) + " " +
               std::to_string(s.writeFailed || !closed);
    });
    ASSERT_EQ(status, "7 1 0"); // every link of a file listed; the locked folder unread
    const std::string scanned = scannedAsNobody(f.tree.root());
    const NcduImport::Result mine = NcduImport::readPath(exported);
    ASSERT_FALSE(mine.error) << *mine.error;
    EXPECT_EQ(shownOf(mine), scanned);

    if (!haveNcdu())
        GTEST_SKIP() << "ncdu is missing (scripts/install-deps.sh test installs it)";
    const std::string again = f.out.path("again.json");
    ASSERT_EQ(runProgram({"ncdu", "-0", "-f", exported, "-o", again}), 0);
    const NcduImport::Result theirs = NcduImport::readPath(again);
    ASSERT_FALSE(theirs.error) << *theirs.error;
    EXPECT_EQ(shownOf(theirs), scanned);
    EXPECT_EQ(theirs.root, f.tree.root());
}

TEST(NcduImport, ALargeTreeExportedInPiecesReadsBackWhole) {
    // The export is formatted in pieces on several threads: folders too large for one piece,
    // one inside another, and a chain of them 300 deep, with a file linked across pieces.
    TempTree t;
    for (int i = 0; i < 5000; ++i) {
        t.file("grande/" + TestSupport::numbered("a", i), 1);
        t.file("grande/dentro/" + TestSupport::numbered("b", i), 1);
    }
    std::string chain = "cadena";
    for (int level = 0; level < 300; ++level) {
        t.file(chain + "/hoja.txt", 1);
        chain += "/c";
    }
    // Made from the folder itself: 4,200 lookups of a path 300 deep would take long.
    const int folder = ::open(t.folder(chain).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    for (int i = 0; i < 4200; ++i) {
        const int f = ::openat(folder, TestSupport::numbered("f", i).c_str(),
                               O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(f, 0);
        ASSERT_EQ(::write(f, "x", 1), 1);
        ::close(f);
    }
    ::close(folder);
    t.hardLink(chain + "/otro-nombre", t.path("grande/dentro/b0"));
    TempTree out;
    const std::string exported = out.path("export.json");
    std::FILE *file = std::fopen(exported.c_str(), "w");
    TreeExport::Options options;
    options.workers = 4;
    const TreeExport::Summary s = TreeExport::run(t.root(), file, options);
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(s.files, 14501);
    EXPECT_EQ(s.folders, 1 + 2 + 301);
    const NcduImport::Result r = NcduImport::readPath(exported);
    ASSERT_FALSE(r.error) << *r.error;
    const ScanResult scanned = FileScanner::scan(t.root());
    EXPECT_EQ(shownOf(r), shownOf(scanned.files, scanned.skipped));
    if (!haveNcdu())
        GTEST_SKIP() << "ncdu is missing (scripts/install-deps.sh test installs it)";
    const std::string again = out.path("again.json");
    ASSERT_EQ(runProgram({"ncdu", "-0", "-f", exported, "-o", again}), 0);
    const NcduImport::Result theirs = NcduImport::readPath(again);
    ASSERT_FALSE(theirs.error) << *theirs.error;
    EXPECT_EQ(shownOf(theirs), shownOf(r));
}

TEST(NcduImport, ReadsAnExportCompressedWithZstdAsNcdu2Writes) {
    if (runProgram({"sh", "-c", "command -v zstd >/dev/null"}) != 0)
        GTEST_SKIP() << "zstd is missing";
    TempTree t;
    t.file("a.bin", 3000);
    const std::string plain = t.path("export.json");
    std::FILE *out = std::fopen(plain.c_str(), "w");
    TreeExport::run(t.root(), out, {});
    std::fclose(out);
    ASSERT_EQ(runProgram({"zstd", "-q", "-19", plain, "-o", plain + ".zst"}), 0);
    const NcduImport::Result r = NcduImport::readPath(plain + ".zst");
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.scan.files.size(), 2u); // a.bin and the export itself, written inside
    // Cut short: a message, not a partial result.
    ASSERT_EQ(runProgram({"sh", "-c", "head -c 40 \"$0\" > \"$0.cut\"", plain + ".zst"}), 0);
    const NcduImport::Result cut = NcduImport::readPath(plain + ".zst.cut");
    ASSERT_TRUE(cut.error);
    EXPECT_NE(cut.error->find("comprimido"), std::string::npos) << *cut.error;
    EXPECT_TRUE(cut.scan.files.empty());
}

TEST(NcduImport, ReadsWhatOtherWritersWrite) {
    struct Case {
        const char *what;
        std::string text;
        std::int64_t rows, bytes, skipped; // bytes: each file once
    };
    const Case cases[] = {
        {"ncdu 1.9: minor 0, no metadata keys, extended fields",
         R"([1,0,{},[{"name":"/r","asize":1,"dsize":4096,"dev":5},
            {"name":"a","asize":10,"dsize":512,"uid":0,"gid":0,"mode":33188,"mtime":1.5}]])",
         1, 512, 0},
        {"ncdu 2: excluded items, otherfs folders and unknown keys skipped",
         R"([1,2,{"progname":"ncdu","progver":"2.3","timestamp":1,"x":{"y":[1,{}]}},
            [{"name":"/r","dev":1,"future":[1,2,{"a":null}]},
             {"name":"p","excluded":"pattern"},
             [{"name":"m","excluded":"othfs"}],
             [{"name":"k","excluded":"kernfs"}],
             {"name":"e","read_error":true},
             [{"name":"d","read_error":true},{"name":"f","dsize":1024}]],
            "trailing",{"elements":true}])",
         1, 1024, 2},
        {"gdu: cumulative folder sizes and items are not counted again",
         R"([1,2,{"progname":"gdu","progver":"v5"},
            [{"name":"/r","asize":99999,"dsize":999424,"items":3},
             {"name":"a","asize":10,"dsize":4096,"mtime":1},
             [{"name":"d","asize":8000,"dsize":8192,"items":1},
              {"name":"b","asize":5,"dsize":4096,"ino":7,"hlnkc":true}],
             {"name":"c","asize":5,"dsize":4096,"ino":7,"hlnkc":true}]])",
         3, 8192, 0},
        {"hard links on two devices are two files",
         R"([1,2,{},[{"name":"/r","dev":1},{"name":"a","dsize":512,"ino":3,"nlink":2},
            [{"name":"m","dev":2},{"name":"b","dsize":512,"ino":3,"nlink":2}]]])",
         2, 1024, 0},
        {"escapes and raw bytes in names",
         "[1,2,{},[{\"name\":\"/r\"},{\"name\":\"a\\u00e9\\ud83d\\ude00\\n\\\"\",\"dsize\":512},"
         "{\"name\":\"\xff\xfe\",\"dsize\":512}]]\n",
         2, 1024, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const NcduImport::Result r = readText(c.text);
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(static_cast<std::int64_t>(r.scan.files.size()), c.rows);
        EXPECT_EQ(r.scan.files.countedSize(), c.bytes);
        EXPECT_EQ(r.scan.skipped, c.skipped);
    }
    const NcduImport::Result named = readText(cases[4].text);
    std::set<std::string> paths;
    for (std::size_t i = 0; i < named.scan.files.size(); ++i)
        paths.insert(named.scan.files.pathAt(i));
    EXPECT_EQ(paths, (std::set<std::string>{"/r/a\xc3\xa9\xf0\x9f\x98\x80\n\"", "/r/\xff\xfe"}));
}

TEST(NcduImport, FoldersGetTheirTotalsAndTheirReadErrors) {
    // gdu's cumulative folder sizes count nothing; a file with two names is two rows and counts
    // once, under its first name in path byte order (as in a scan), not the first one met.
    const NcduImport::Result r = readText(
        R"([1,2,{"progname":"gdu"},
           [{"name":"/r","dsize":999424,"items":4},
            {"name":"a","dsize":4096},
            [{"name":"d","dsize":8192,"items":2},
             {"name":"b","dsize":4096,"ino":7,"hlnkc":true},
             {"name":"x","read_error":true}],
            [{"name":"e","read_error":true}],
            {"name":"c","dsize":4096,"ino":7,"hlnkc":true}]])");
    ASSERT_FALSE(r.error) << *r.error;
    const FileTable &t = r.scan.files;
    const auto root = t.folderOf("/r");
    const auto d = t.folderOf("/r/d");
    const auto e = t.folderOf("/r/e");
    ASSERT_TRUE(root && d && e);
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.countedSize(), 8192);
    EXPECT_EQ(t.folderTotal(*root).size, 8192);
    EXPECT_EQ(t.folderTotal(*root).files, 2u);
    EXPECT_EQ(t.folderTotal(*d).size, 0);
    EXPECT_EQ(t.folderTotal(*d).files, 0u);
    for (std::size_t i = 0; i < t.size(); ++i) {
        SCOPED_TRACE(t.pathAt(i));
        // No link count in gdu's file: the names it holds are the names known.
        EXPECT_EQ(t.linkCountAt(i), t.nameAt(i) == "a" ? 1u : 2u);
        EXPECT_EQ(t.countsAt(i), t.nameAt(i) != "b");
    }
    EXPECT_NE(t.folderTotal(*d).flags & FileTable::kUnreadableBelow, 0u);
    EXPECT_NE(t.folderTotal(*e).flags & FileTable::kUnreadableItself, 0u);
    EXPECT_NE(t.folderTotal(*root).flags & FileTable::kUnreadableBelow, 0u);
}

TEST(NcduImport, LargeFilesReadTheSameWhateverTheirLineBreaks) {
    // Several of the reader's blocks, laid out as ncdu does, on one line as gdu writes it, and
    // with line breaks inside items; every name holds escapes.
    const auto exportText = [](const std::string &between, const std::string &inside) {
        std::string t = "[1,2,{}," + between + "[{\"name\":\"/r\"}";
        for (int i = 0; i < 60000; ++i) {
            if (i % 1000 == 0)
                t += "," + between + "[{\"name\":\"d" + std::to_string(i) + "\"}";
            t += "," + between + "{\"name\":" + inside + "\"f\\u00e9\\n" + std::to_string(i) +
                 std::string(40, 'x') + "\"," + inside + "\"dsize\":512}";
            if (i % 1000 == 999)
                t += "]";
        }
        return t + "]]\n";
    };
    const std::string layouts[] = {exportText("\n", ""), exportText("", ""),
                                   exportText("\r\n", "\n  ")};
    std::set<std::string> first;
    for (const std::string &text : layouts) {
        SCOPED_TRACE(text.substr(0, 60));
        ASSERT_GT(text.size(), 4u << 20);
        const NcduImport::Result r = readText(text);
        ASSERT_FALSE(r.error) << *r.error;
        ASSERT_EQ(r.scan.files.size(), 60000u);
        EXPECT_EQ(r.scan.files.countedSize(), 60000 * 512);
        EXPECT_EQ(r.folders, 61);
        std::set<std::string> paths;
        for (std::size_t i = 0; i < r.scan.files.size(); ++i)
            paths.insert(r.scan.files.pathAt(i));
        if (first.empty())
            first = paths;
        EXPECT_EQ(paths, first);
    }
    EXPECT_EQ(first.count("/r/d59000/f\xc3\xa9\n59999" + std::string(40, 'x')), 1u);

    // Compressed, as ncdu 2 writes it: the same, decompressed block by block.
    if (runProgram({"sh", "-c", "command -v zstd >/dev/null"}) == 0) {
        TempTree t;
        const std::string plain = t.path("export.json");
        std::FILE *out = std::fopen(plain.c_str(), "w");
        std::fwrite(layouts[2].data(), 1, layouts[2].size(), out);
        std::fclose(out);
        ASSERT_EQ(runProgram({"zstd", "-q", plain, "-o", plain + ".zst"}), 0);
        const NcduImport::Result r = NcduImport::readPath(plain + ".zst");
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(r.scan.files.size(), 60000u);
    }

    // A fault far into the file names its line.
    std::string bad = layouts[0];
    const std::size_t at = bad.rfind("512");
    bad.replace(at, 3, "-1");
    const auto line =
        1 + std::count(bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    const NcduImport::Result r = readText(bad);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("l\u00ednea " + std::to_string(line) + " "), std::string::npos)
        << *r.error;
}

TEST(NcduImport, BadFilesSayWhereAndGiveNothing) {
    std::string deep = "[1,2,{},[{\"name\":\"/r\"}";
    for (int i = 0; i < 100000; ++i)
        deep += ",[{\"name\":\"d\"}";
    std::string deepTruncated = deep;
    deep += ",{\"name\":\"f\",\"dsize\":512}";
    for (int i = 0; i < 100000; ++i)
        deep += "]";
    deep += "]]";
    const std::string head = "[1,2,{},[{\"name\":\"/r\"},";
    struct Case {
        std::string text;
        const char *says;
    };
    const Case cases[] = {
        {"", "vac\u00edo"},
        {"no es json", "no es JSON"},
        {"{\"a\":1}", "no empieza por"},
        {"[2,0,{},[{\"name\":\"/r\"}]]", "versi\u00f3n 2"},
        {"[\"1\",2,{},[{\"name\":\"/r\"}]]", "n\u00famero de versi\u00f3n"},
        {"[1,2,{}]", "falta la carpeta"},
        {"[1,2,{},{\"name\":\"/r\"}]", "no es una lista"},
        {"[1,2,{},[]]", "sin su descripci\u00f3n"},
        {"[1,2,{},[{\"name\":\"/r\",\"excluded\":\"otherfs\"}]]", "excluida"},
        {"[1,2,{},[[{\"name\":\"x\"}]]]", "no empieza por su descripci\u00f3n"},
        {head + "{\"name\":\"a\",\"dsize\":512", "termina antes de tiempo"},
        {head + "{\"name\":\"a\",\"dsize\":-1}]]", "negativo"},
        {head + "{\"name\":\"a\",\"dsize\":1e3}]]", "no es entero"},
        {head + "{\"name\":\"a\",\"dsize\":99999999999999999999}]]", "no es entero"},
        {head + "{\"name\":\"a\",\"dsize\":9223372036854775808}]]", "demasiado grande"},
        {head + "{\"name\":\"a\",\"nlink\":4294967296}]]", "demasiado grande"},
        {head + "{\"name\":\"a\",\"name\":\"b\"}]]", "repetida"},
        {head + "{\"name\":\"a\",\"dsize\":1,\"dsize\":2}]]", "repetida"},
        {head + "{\"dsize\":1}]]", "sin nombre"},
        {head + "{\"name\":\"\"}]]", "vac\u00edo"},
        {head + "{\"name\":\"a/b\"}]]", "no es el de un elemento"},
        {head + "{\"name\":\"..\"}]]", "no es el de un elemento"},
        {head + "{\"name\":\"a\\u0000b\"}]]", "nulo"},
        {head + "{\"name\":\"a\nb\"}]]", "car\u00e1cter de control"},
        {head + "{\"name\":\"\\ud800\"}]]", "escape"},
        {head + "{\"name\":5}]]", "no es un texto"},
        {head + "{\"name\":\"a\",\"hlnkc\":1}]]", "true o false"},
        {head + "{\"name\":\"a\",\"asize\":{}}]]", "valor simple"},
        {head + "[{\"name\":\"x\",\"excluded\":\"otherfs\"},{\"name\":\"y\"}]]]", "excluida"},
        {head + "5]]", "valor suelto"},
        {head + "{\"name\":\"a\"}]] x", "despu\u00e9s del final"},
        {head + "{\"name\":\"" + std::string(70000, 'n') + "\"}]]", "65.535"},
        {head + "{\"name\":\"" + std::string(65 << 20, 'n'), "64 MiB"},
        {deepTruncated, "termina antes de tiempo"},
        {std::string("\x28\xb5\x2f\xfd\0\0", 6), "comprimido"},
        {std::string("\xbf"
                     "ncduEX1"),
         "binaria"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        const NcduImport::Result r = readText(c.text);
        ASSERT_TRUE(r.error);
        EXPECT_NE(r.error->find(c.says), std::string::npos) << *r.error;
        EXPECT_TRUE(r.scan.files.empty());
    }
    // Where: the line and byte of the fault.
    const NcduImport::Result r =
        readText("[1,2,{},\n[{\"name\":\"/r\"},\n{\"name\":\"a\",\"asize\":-4}]]");
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->find("l\u00ednea 3"), std::string::npos) << *r.error;

    // 100,000 levels deep is a tree like any other.
    const NcduImport::Result d = readText(deep);
    ASSERT_FALSE(d.error) << *d.error;
    ASSERT_EQ(d.scan.files.size(), 1u);
    EXPECT_EQ(d.folders, 100001);
    EXPECT_EQ(d.scan.files.pathAt(0).size(), std::string("/r").size() + 100000 * 2 + 2);
}

} // namespace
} // namespace moravik
