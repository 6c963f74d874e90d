// Moving to the real freedesktop Trash of the test's own account (XDG_DATA_HOME in a temp
// folder), through the store as the user meets it.
#include "platform/ui/LinuxDesktopServices.h"
#include "platform/TrashOrphans.h"
#include "spacemap/ui/FolderListModel.h"
#include "spacemap/ui/ScanStore.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "IsolatedAccount.h"
#include "TempTree.h"
#include "TrashInspection.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik {
namespace {

using TestSupport::exists;
using TestSupport::gioTrash;
using TestSupport::recordedPath;
using TestSupport::TempTree;
using TestSupport::trashFolder;

// Scripted answers, the real Trash; optionally moved as an unprivileged user.
class RealTrash : public TestSupport::FakeDesktopServices {
public:
    // The path is recorded before anything is tried, so an empty `trashed` proves that the store
    // never asked for a move, not merely that a move failed.
    TrashOutcome moveToTrash(const std::string &path) override {
        trashed.push_back(path);
        if (!asNobody)
            return real.moveToTrash(path);
        // The outcome comes back from the callback as one string: "1" or "0" for `moved`, then the
        // error text. The callback builds its own LinuxDesktopServices instead of using `real`.
        const std::string reply = TestSupport::runUnprivileged([&] {
            const TrashOutcome o = LinuxDesktopServices().moveToTrash(path);
            return (o.moved ? std::string("1") : std::string("0")) + o.error.toStdString();
        });
        // rfind('1', 0) can match at index 0 only, so a "1" inside the error text is not taken for
        // success. "0sin permiso" gives moved = false and error "sin permiso". The reply must hold
        // at least the flag, because substr(1) throws on an empty string.
        return TrashOutcome{reply.rfind('1', 0) == 0, QString::fromStdString(reply.substr(1))};
    }
    LinuxDesktopServices real;
    // Read at each move, so a test can scan as itself and switch just before moving.
    bool asNobody = false;
};

// Each test gets its own folder, services and store. A test creates its files first and then calls
// scan(), selectNamed() and a move, in that order, because a selection needs the rows that the
// scan produced.
class TrashTest : public ::testing::Test {
protected:
    // Scans the whole temp folder and handles events until the store is idle again. A fatal
    // failure in here or in selectNamed() returns only from the helper; the test that called it
    // goes on.
    void scan() {
        services.nextFolder = tree.root();
        store.chooseFolder();
        QDeadlineTimer deadline(30000);
        // The scan reports through the event loop, so sleeping here would never see it end. Each
        // round handles events for at most about 10 ms, then looks at the state and the 30-second
        // deadline again.
        while (store.isScanning() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(store.isScanning());
    }
    // Finds the row by comparing name bytes. `k` is a position in the filtered list, while the
    // value stored there is an index into files(); select() takes the former, so the two must not
    // be swapped.
    void selectNamed(std::string_view name) {
        for (std::size_t k = 0; k < store.filteredFiles().size(); ++k)
            if (store.files().nameAt(store.filteredFiles()[k]) == name)
                return store.select(static_cast<int>(k));
        FAIL() << "no file named " << name;
    }

    // Declaration order matters: the store is built on `services`, so it has to come after it, and
    // being last it is destroyed first, while the services and the folder still exist.
    TempTree tree;
    RealTrash services;
    ScanStore store{services, ScanStore::systemScanner()};
};

TEST_F(TrashTest, AConfirmedMovePutsTheFileInTheTrashAndOutOfTheResult) {
    // The two files differ in size (five blocks against one), so a total that dropped the wrong
    // file could not pass.
    const std::string doomed = tree.file("carpeta/informe viejo.pdf", 5 * 4096);
    const std::string kept = tree.file("carpeta/otro.pdf", 4096);
    scan();
    ASSERT_EQ(store.fileCount(), 2);
    // The expected total is measured as space allocated on disk, not as file length.
    const qint64 keptSize = TestSupport::allocatedBytes(kept);
    selectNamed("informe viejo.pdf");
    // The scripted answer to the confirmation has to be in place before the move is requested.
    services.answers = {true};
    store.moveSelectedToTrash();
    // The move ends asynchronously; the checks below would race with it if they did not wait for
    // isMoving() to turn false.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));

    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_FALSE(exists(doomed));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(trashFolder() + "/files/informe viejo.pdf"));
    EXPECT_EQ(recordedPath("informe viejo.pdf"), doomed);
    // GIO must see the item too, not just the files on disk. Its listing escapes the space as %20,
    // and the tab after the name keeps a longer name with the same beginning from matching.
    EXPECT_NE(gioTrash({QStringLiteral("--list")}).find("trash:///informe%20viejo.pdf\t"),
              std::string::npos);

    EXPECT_EQ(store.fileCount(), 1);
    EXPECT_EQ(store.filteredCount(), 1);
    EXPECT_EQ(store.totalSize(), keptSize);
    EXPECT_FALSE(store.selected());
}

// The folder view: open a folder, go back up, show one in the file manager, and move a whole
// folder to the Trash as one item, from which GIO restores it byte for byte.
TEST_F(TrashTest, TheFolderViewOpensGoesUpRevealsAndMovesAFolderToTheTrash) {
    // A pattern instead of zeros, so that lost or shifted bytes show after the restore. Byte 1 is
    // 7919 >> 3 = 989, whose low eight bits are 221; byte 2 is 15838 >> 3 = 1979, which gives 187.
    std::string blob(70000, '\0');
    for (std::size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<char>((i * 7919) >> 3);
    const std::string inner = tree.file("fotos/viaje/playa.raw", 0);
    // The stream is a temporary, closed at the end of this statement, so all the bytes are written
    // before the scan measures the file.
    std::ofstream(inner, std::ios::binary) << blob;
    tree.file("fotos/viaje/otra.raw", 20000);
    const std::string kept = tree.file("notas.txt", 100);
    scan();
    FolderListModel &folders = *store.folderList();
    // Joins the visible names in row order, each followed by a space, so one comparison checks the
    // order, the names and the count. It reads the model afresh on each call.
    const auto names = [&] {
        std::string out;
        for (int r = 0; r < folders.count(); ++r)
            out +=
                folders.data(folders.index(r), FolderListModel::NameRole).toString().toStdString() +
                " ";
        return out;
    };
    // The row numbers used below rest on this order: row 0 is the folder, row 1 the file.
    EXPECT_EQ(names(), "fotos notas.txt ");
    EXPECT_FALSE(folders.canGoUp());
    const QString a11y =
        folders.data(folders.index(0), FolderListModel::AccessibleTextRole).toString();
    EXPECT_TRUE(a11y.startsWith(QStringLiteral("Carpeta, "))) << a11y.toStdString();
    EXPECT_TRUE(a11y.contains(QStringLiteral("\u00a0% de la carpeta"))) << a11y.toStdString();
    EXPECT_FALSE(folders.open(1)); // a file's row
    ASSERT_TRUE(folders.open(0));
    EXPECT_EQ(names(), "viaje ");
    // The scanned folder and fotos.
    EXPECT_EQ(folders.crumbs().size(), 2);
    // viaje is the only entry of fotos, so its share of the open folder is the whole. The space
    // before the percent sign is a no-break one.
    EXPECT_EQ(folders.data(folders.index(0), FolderListModel::ShareTextRole).toString(),
              QStringLiteral("100\u00a0%"));
    folders.goUp();
    EXPECT_EQ(folders.selectedRow(), 0); // the folder just left
    // Row numbers refer to the folder now open. After goUp() that is the scanned root, so row 0 is
    // fotos again.
    store.revealFolderEntry(0);
    ASSERT_EQ(services.revealed.size(), 1u);
    EXPECT_EQ(services.revealed[0], tree.path("fotos"));

    // Opening fotos changes what row 0 means: the move below takes viaje, not fotos.
    ASSERT_TRUE(folders.open(0));
    services.answers = {true};
    store.moveFolderEntryToTrash(0); // viaje
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    // Fatal on purpose, because back() on an empty list is undefined.
    ASSERT_FALSE(services.alerts.empty());
    EXPECT_EQ(services.alerts.back().message,
              QStringLiteral("\u00bfMover la carpeta \u201cviaje\u201d a la papelera?"));
    // The confirmation counts the files inside the folder, here playa.raw and otra.raw.
    EXPECT_TRUE(services.alerts.back().informative.contains(QStringLiteral("2\u00a0archivos")))
        << services.alerts.back().informative.toStdString();
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_FALSE(exists(tree.path("fotos/viaje")));
    EXPECT_EQ(recordedPath("viaje"), tree.path("fotos/viaje"));
    // Both files below viaje leave the result with it, so only notas.txt is left to count and to
    // add up.
    EXPECT_EQ(store.fileCount(), 1);
    EXPECT_EQ(store.totalSize(), TestSupport::allocatedBytes(kept));
    EXPECT_EQ(folders.count(), 0); // fotos stays open, empty now
    EXPECT_EQ(folders.crumbs().size(), 2);

    // GIO's command does the restoring, which works only if the info file written by the move is
    // one it understands. Its output is kept to explain a failed comparison.
    const std::string restored =
        gioTrash({QStringLiteral("--restore"), QStringLiteral("trash:///viaje")});
    EXPECT_EQ(TestSupport::readFile(inner), blob) << restored;
    EXPECT_TRUE(exists(tree.path("fotos/viaje/otra.raw")));
}

TEST_F(TrashTest, ANameThatIsNotUtf8MovesAndOnlyThatOne) {
    // Both names show as "dato\uFFFD.bin": only the bytes tell them apart.
    const std::string doomed = tree.file("x/dato\xfe.bin", 3 * 4096);
    // The bytes 0xfe and 0xff never occur in valid UTF-8. In these literals the dot ends the hex
    // escape; a hex digit right after it would be read as part of the byte.
    const std::string twin = tree.file("x/dato\xff.bin", 2 * 4096);
    scan();
    selectNamed("dato\xfe.bin");
    services.answers = {true};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));

    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_FALSE(exists(doomed));
    EXPECT_TRUE(exists(twin));
    EXPECT_TRUE(exists(trashFolder() + "/files/dato\xfe.bin"));
    EXPECT_EQ(recordedPath("dato\xfe.bin"), doomed);
    // The URI escapes the raw byte itself, 0xfe as %FE, so the name survives without being decoded
    // as text.
    EXPECT_NE(gioTrash({QStringLiteral("--list")}).find("trash:///dato%FE.bin\t"),
              std::string::npos);
    ASSERT_EQ(store.fileCount(), 1);
    // Comparing the path as bytes shows that the right twin stayed; as displayed text the two
    // would be equal.
    EXPECT_EQ(store.files().pathAt(0), twin);
}

TEST_F(TrashTest, AFailedMoveKeepsTheFileListedAndSelectedWithTheReason) {
    const std::string locked = tree.file("solo lectura/contrato.pdf", 4096);
    // Moving a file away changes the folder that holds it, so taking write permission from the
    // folder is enough; the file's own mode does not matter.
    tree.setMode("solo lectura", 0555);
    scan();
    selectNamed("contrato.pdf");
    // A copy taken before the move, to compare with whatever is selected afterwards.
    const FileItem chosen = *store.selected();
    services.asNobody = true; // root could move it anyway
    // The mover's Trash itself is usable, so what fails is leaving the locked folder.
    for (const std::string &p :
         {trashFolder(), trashFolder() + "/files", trashFolder() + "/info"}) {
        ::mkdir(p.c_str(), 0700);
        // Only root can give folders away. For an ordinary user the folders just made already
        // belong to the account that does the move.
        if (TestSupport::isRoot()) {
            ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
        }
    }
    services.answers = {true};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    // Made writable again only after the wait: any earlier, and the move could succeed. It comes
    // before the checks because a file cannot be deleted from a read-only folder.
    tree.setMode("solo lectura", 0755);

    EXPECT_FALSE(store.errorMessage().trimmed().isEmpty());
    // In Spanish, whatever the session's language (GIO's own text would follow it).
    EXPECT_EQ(store.errorMessage(), QStringLiteral("No se ha movido a la Papelera: no tiene "
                                                   "permiso para cambiar la carpeta que lo "
                                                   "contiene."));
    EXPECT_TRUE(exists(locked));
    // The selection survives a failure, so the user can try again without looking for the file.
    EXPECT_EQ(store.selected(), chosen);
    EXPECT_EQ(store.fileCount(), 1);
    EXPECT_EQ(store.filteredCount(), 1);
}

TEST_F(TrashTest, ANameTooLongForTheTrashIsExplainedBeforeAnyConfirmation) {
    // 255 bytes, the most a folder holds: the Trash's "<name>.trashinfo" could not be made.
    const std::string name = std::string(120, 'n') + "\xc3\xb1" + std::string(133, 'o');
    // 120 + 2 + 133 = 255, as the ñ takes two bytes. With the ten bytes of ".trashinfo" the info
    // file's name would need 265.
    ASSERT_EQ(name.size(), 255u);
    const std::string file = tree.file("largos/" + name, 4096);
    scan();
    selectNamed(name);
    const FileItem chosen = *store.selected();
    services.answers = {true};
    store.moveSelectedToTrash();

    // No waiting here: the refusal has to be complete when moveSelectedToTrash() returns, with
    // neither a question asked nor a move tried. The scripted answer stays unused.
    EXPECT_TRUE(services.alerts.empty());
    EXPECT_TRUE(services.trashed.empty());
    EXPECT_TRUE(store.errorMessage().contains(QStringLiteral("nombre es demasiado largo")))
        << store.errorMessage().toStdString();
    // The message must show the ñ whole, followed by the first "o"; a name cut between its two
    // bytes would not contain this pair.
    EXPECT_TRUE(store.errorMessage().contains(QStringLiteral("\u00f1o")));
    EXPECT_TRUE(exists(file));
    EXPECT_EQ(store.selected(), chosen);
    EXPECT_EQ(store.fileCount(), 1);
}

TEST_F(TrashTest, AFileThatVanishedBeforeItsMoveLeavesTheListWithASpanishMessage) {
    const std::string gone = tree.file("carpeta/borrador.txt", 4096);
    tree.file("carpeta/queda.txt", 8192);
    scan();
    selectNamed("borrador.txt");
    TempTree elsewhere; // taken away by another program, not deleted
    // rename() works only within one file system, hence the check that it succeeded; otherwise the
    // file would still be in its place.
    ASSERT_EQ(std::rename(gone.c_str(), elsewhere.path("borrador.txt").c_str()), 0);
    services.answers = {true};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));

    EXPECT_EQ(store.errorMessage(),
              QStringLiteral("\u201cborrador.txt\u201d ya no existe: se ha quitado de la lista."));
    // Unlike a failed move of a file that still exists, this one drops the row and the selection,
    // since there is nothing left to try again.
    EXPECT_FALSE(store.hasSelection());
    ASSERT_EQ(store.fileCount(), 1);
    EXPECT_EQ(store.files().itemAt(0).name(), "queda.txt");
    EXPECT_TRUE(exists(elsewhere.path("borrador.txt")));
}

TEST_F(TrashTest, ACancelledConfirmationMovesNothing) {
    const std::string file = tree.file("quedarse.txt", 4096);
    scan();
    selectNamed("quedarse.txt");
    services.answers = {false};
    store.moveSelectedToTrash();
    // Returns at once if the refusal never started a move.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));
    EXPECT_TRUE(services.trashed.empty());
    EXPECT_TRUE(exists(file));
    EXPECT_FALSE(exists(trashFolder() + "/files/quedarse.txt"));
    // Saying no keeps the selection as it was.
    EXPECT_TRUE(store.selected());
    EXPECT_EQ(store.fileCount(), 1);
}

// The parent is made before its two subfolders. Results are ignored, so calling this again when
// the folders exist does no harm.
void makeTrash() {
    ::mkdir(trashFolder().c_str(), 0700);
    ::mkdir((trashFolder() + "/files").c_str(), 0700);
    ::mkdir((trashFolder() + "/info").c_str(), 0700);
}

// Puts `text` at `relative` in the test account's Trash.
void putInTrash(const std::string &relative, const std::string &text) {
    // An ofstream creates a file but no folders, so these have to exist first. A file already at
    // `relative` is overwritten.
    makeTrash();
    std::ofstream(trashFolder() + "/" + relative, std::ios::binary) << text;
}

TEST_F(TrashTest, AnEntryOfTheTrashWithoutItsInfoFileIsNeverReplaced) {
    // Left by a tool that stopped between moving an item and writing its info file.
    const std::string orphan = trashFolder() + "/files/acta.odt";
    putInTrash("files/acta.odt", "lo que ya estaba en la Papelera");
    const std::string file = tree.file("documentos/acta.odt", 3 * 4096);
    // Read before the move, so the check afterwards covers the contents and not just the file's
    // presence.
    const std::string contents = TestSupport::readFile(file);
    scan();
    selectNamed("acta.odt");
    const FileItem chosen = *store.selected();
    services.answers = {true};
    store.moveSelectedToTrash();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isMoving(); }));

    EXPECT_TRUE(store.errorMessage().contains(QStringLiteral("acta.odt")))
        << store.errorMessage().toStdString();
    EXPECT_TRUE(store.errorMessage().contains(QStringLiteral("Papelera")));
    EXPECT_EQ(TestSupport::readFile(file), contents);
    EXPECT_EQ(TestSupport::readFile(orphan), "lo que ya estaba en la Papelera");
    // An info file left behind by the refused move would make the older item look as if it came
    // from documentos/.
    EXPECT_FALSE(exists(trashFolder() + "/info/acta.odt.trashinfo"));
    EXPECT_EQ(store.selected(), chosen);
    EXPECT_EQ(store.fileCount(), 1);
}

// One state of the Trash before a move, and what the move must then do. An empty `landsAs` means
// that the move is refused and the source stays.
struct TakenCase {
    const char *what;
    std::string name;                     // of the file to move
    std::vector<std::string> withInfo;    // items in the Trash with their info file
    std::vector<std::string> withoutInfo; // entries of files/ with none
    std::optional<std::string> landsAs;   // its name in the Trash; absent: refused
};

// googletest finds this by its argument's type and prints the description instead of the raw bytes
// of the struct.
void PrintTo(const TakenCase &c, std::ostream *os) {
    *os << c.what;
}

class TrashNameTaken : public ::testing::TestWithParam<TakenCase> {};

// Fills the Trash as the case says, makes one move without the store, then checks that the texts
// already there are unchanged, whether the move was accepted or refused.
TEST_P(TrashNameTaken, TheMoveReplacesNothingInTheTrash) {
    const TakenCase &c = GetParam();
    // A name ending in "/" is a folder: the one to move holds a file, an entry of files/ is empty
    // (a folder renames over an empty one, so that is what GIO would lose).
    const auto isFolder = [](const std::string &n) { return n.back() == '/'; };
    // Strips the folder mark to get the real name. Like isFolder, it needs a non-empty name,
    // because back() on an empty string is undefined.
    const auto bare = [](std::string n) {
        if (n.back() == '/')
            n.pop_back();
        return n;
    };
    // Path below the Trash to the text it must still hold after the move. Empty folders have no
    // text, so they are checked separately.
    std::map<std::string, std::string> before;
    for (const std::string &n : c.withInfo) {
        putInTrash("files/" + n, "guardado " + n);
        putInTrash("info/" + n + ".trashinfo", "[Trash Info]\nPath=/x/" + n + "\n");
        before["files/" + n] = "guardado " + n;
    }
    for (const std::string &n : c.withoutInfo) {
        if (isFolder(n)) {
            makeTrash();
            ::mkdir((trashFolder() + "/files/" + bare(n)).c_str(), 0700);
            continue;
        }
        putInTrash("files/" + n, "huérfano " + n);
        before["files/" + n] = "huérfano " + n;
    }
    TempTree tree;
    // For "tres/" the path is only composed here; the folder itself comes into being with
    // dentro.txt on the next statement. For a plain file, `path` and `inside` are the same.
    const std::string path = isFolder(c.name) ? tree.path(bare(c.name)) : tree.file(c.name, 4096);
    const std::string inside =
        isFolder(c.name) ? tree.file(bare(c.name) + "/dentro.txt", 4096) : path;
    const TrashOutcome outcome = LinuxDesktopServices().moveToTrash(path);

    for (const auto &[relative, text] : before)
        EXPECT_EQ(TestSupport::readFile(trashFolder() + "/" + relative), text) << relative;
    for (const std::string &n : c.withoutInfo) {
        if (isFolder(n)) {
            // Finding dentro.txt here would mean that the moved folder had taken the place of the
            // empty one.
            EXPECT_FALSE(exists(trashFolder() + "/files/" + bare(n) + "/dentro.txt")) << n;
        }
    }
    if (c.landsAs) {
        EXPECT_TRUE(outcome.moved) << outcome.error.toStdString();
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(recordedPath(*c.landsAs), path);
    } else {
        EXPECT_FALSE(outcome.moved);
        EXPECT_FALSE(outcome.error.isEmpty());
        // The source is still whole, down to the file inside a folder.
        EXPECT_EQ(TestSupport::allocatedBytes(inside), 4096);
        for (const std::string &n : c.withoutInfo)
            EXPECT_FALSE(exists(trashFolder() + "/info/" + bare(n) + ".trashinfo")) << n;
    }
}

// A name taken with its info file moves on to the next number: cuatro.txt lands as cuatro.2.txt.
// An entry without info at the name reached means refusal: dos.tar.gz is taken, dos.2.tar.gz is
// such an entry, and number 3 is not tried. cinco.2.txt does not matter, since cinco.txt itself is
// free.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrashNameTaken,
    ::testing::Values(
        TakenCase{"an entry without info under the same name", "uno.txt", {}, {"uno.txt"}, {}},
        TakenCase{"the same name taken, the next one left without info",
                  "dos.tar.gz",
                  {"dos.tar.gz"},
                  {"dos.2.tar.gz"},
                  {}},
        TakenCase{"a folder over an empty folder without info", "tres/", {}, {"tres/"}, {}},
        TakenCase{"the same name taken properly: the next free one",
                  "cuatro.txt",
                  {"cuatro.txt"},
                  {},
                  "cuatro.2.txt"},
        TakenCase{"an entry without info under another name only",
                  "cinco.txt",
                  {},
                  {"cinco.2.txt"},
                  "cinco.txt"}));

TEST(TrashName, GioNumbersBeforeTheFirstDot) {
    EXPECT_EQ(FileSystem::trashName("notas", 1), "notas");
    EXPECT_EQ(FileSystem::trashName("notas", 2), "notas.2");
    EXPECT_EQ(FileSystem::trashName("copia.tar.gz", 3), "copia.3.tar.gz");
    EXPECT_EQ(FileSystem::trashName(".oculto", 2), ".2.oculto");
    EXPECT_EQ(FileSystem::trashName("dato\xff.bin", 12), "dato\xff.12.bin");
}

TEST(LinuxTrash, ALinkGoesToTheTrashNotItsTarget) {
    TempTree tree;
    const std::string target = tree.file("destino.txt", 10);
    const std::string link = tree.symlink("enlace", target);
    LinuxDesktopServices services;
    const TrashOutcome outcome = services.moveToTrash(link);
    ASSERT_TRUE(outcome.moved) << outcome.error.toStdString();
    EXPECT_TRUE(exists(target));
    // lstat() describes the link itself; stat() would follow it to destino.txt and report a
    // regular file.
    struct stat st {};
    ASSERT_EQ(::lstat((trashFolder() + "/files/enlace").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(LinuxTrash, AMissingFileFailsWithText) {
    LinuxDesktopServices services;
    // The parent folder is missing as well, and a plain failure with a text is expected, not an
    // exception.
    const TrashOutcome outcome = services.moveToTrash("/nonexistent-moravik/nada.txt");
    EXPECT_FALSE(outcome.moved);
    EXPECT_FALSE(outcome.error.isEmpty());
}

} // namespace
} // namespace moravik
