// What the Trash card counts, without a window: real Trash folders in the test's tree (the home
// Trash under XDG_DATA_HOME, the Trashes at the top of a volume), checked against an
// independent count of every entry below each files/ folder, each (device, inode) once.

#include "common/Formatters.h"
#include "platform/TrashFolders.h"
#include "platform/TreeUsage.h"
#include "storage/TrashFigures.h"
#include "storage/TrashMeasurement.h"

#include "TempTree.h"
#include "TrashInspection.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik {
namespace {

using FileSystem::NamedFile;
using FileSystem::TreeUsage;
using TrashMeasurement::TrashSize;

// Names are grouped by device and inode across the trees given. When as many names are found as
// the file has, its size counts once; with fewer, emptying the Trash frees nothing and the size
// goes to heldElsewhere, also once. Two of three names of the 8192-byte file therefore give 8192
// there, not 16384.
TEST(TrashSizes, EachFileCountsOnceAndOnlyWhenAllItsNamesAreInTheTrashes) {
    // The values are device, inode, number of names and size. The third file shares inode 10 with
    // the first but lies on another device, so its single name must not complete or join the first
    // file's pair.
    const NamedFile twoNamesA{1, 10, 2, 4096};
    const NamedFile threeNames{1, 11, 3, 8192};
    const NamedFile sameInodeOtherDevice{2, 10, 2, 1000};
    const struct {
        const char *what;
        std::vector<TreeUsage> trees;
        std::int64_t size, heldElsewhere;
    } cases[] = {
        {"no Trash at all", {}, 0, 0},
        {"files of one name and folders", {{500, {}, 0, false}, {700, {}, 0, false}}, 1200, 0},
        {"both names of a file in one Trash", {{0, {twoNamesA, twoNamesA}, 0, false}}, 4096, 0},
        {"its two names in two Trashes of one volume",
         {{0, {twoNamesA}, 0, false}, {0, {twoNamesA}, 0, false}},
         4096,
         0},
        {"a name left outside", {{0, {twoNamesA}, 0, false}}, 0, 4096},
        {"two of three names", {{0, {threeNames, threeNames}, 0, false}}, 0, 8192},
        {"one inode number on two devices",
         {{0, {twoNamesA, twoNamesA, sameInodeOtherDevice}, 0, false}},
         4096,
         1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TrashSize got = TrashMeasurement::combine(c.trees);
        EXPECT_EQ(got.size, c.size);
        EXPECT_EQ(got.heldElsewhere, c.heldElsewhere);
        EXPECT_EQ(got.unreadable, 0);
    }
    // Unreadable entries are simply added up over the trees: 2 + 3 = 5.
    EXPECT_EQ(
        TrashMeasurement::combine(std::vector<TreeUsage>{{0, {}, 2, false}, {0, {}, 3, false}})
            .unreadable,
        5);
}

TEST(TrashTexts, TheSizeAloneOrWhatItLeavesOut) {
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    TrashSize trash;
    // With nothing held elsewhere, unread or silent, there is no text about what is left out, and
    // the description goes straight from the size to the closing sentence.
    trash.size = 2'500'000;
    EXPECT_EQ(TrashFigures::size(trash, spanish), Formatters::size(2'500'000, spanish));
    EXPECT_EQ(TrashFigures::leftOut(trash, spanish), QString());
    EXPECT_EQ(TrashFigures::accessibleDescription(trash, spanish),
              QStringLiteral("Papelera: ") + Formatters::size(2'500'000, spanish) +
                  QStringLiteral(". Este espacio vuelve a quedar libre cuando vacías la papelera "
                                 "desde el gestor de archivos."));

    // Each of the three fields adds its own sentence, in this order. The number 1234 is written
    // without a group separator and tied to its noun by a no-break space.
    trash.heldElsewhere = 1'000'000;
    trash.unreadable = 1234;
    // The second volume has no name and must appear as «Disco del sistema». Two silent volumes
    // also call for the plural sentence.
    trash.silent = {{"/media/ana/USB", "USB", 1, 1}, {"/media/ana/x", "", 1, 1}};
    EXPECT_EQ(TrashFigures::leftOut(trash, spanish),
              QStringLiteral("Otros ") + Formatters::size(1'000'000, spanish) +
                  QStringLiteral(" son de archivos que también tienen un nombre fuera de la "
                                 "papelera: vaciarla no los libera. 1234\u00a0elementos de la "
                                 "papelera no se pudieron leer y no están contados. Las "
                                 "papeleras de «USB», «Disco del sistema» no responden y no "
                                 "están contadas."));
    trash.heldElsewhere = 0;
    trash.unreadable = 0;
    // Keeps only the USB volume, so the sentence must turn singular and the two others must
    // disappear with their zeros.
    trash.silent.resize(1);
    EXPECT_EQ(TrashFigures::leftOut(trash, spanish),
              QStringLiteral("La papelera de «USB» no responde y no está contada."));
}

// Points XDG_DATA_HOME into the test's tree, so that the home Trash is one the test fills and the
// user's own is not read.
class TrashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char *data = std::getenv("XDG_DATA_HOME");
        // An unset variable is kept as an empty string, which the XDG rules treat the same as
        // unset, so setting it back to empty is enough.
        saved_ = data ? data : "";
        ::setenv("XDG_DATA_HOME", tree_.folder("data").c_str(), 1);
        uid_ = std::to_string(::getuid());
    }
    void TearDown() override { ::setenv("XDG_DATA_HOME", saved_.c_str(), 1); }

    // A volume here is just a folder in the tree, so no mount is needed. Only its path leads to a
    // Trash; the capacities are filler.
    VolumeInfo volume(const std::string &name) const {
        return {tree_.folder(name), name, 1'000'000'000, 500'000'000};
    }

    TestSupport::TempTree tree_;
    std::string saved_;
    std::string uid_;
};

TEST_F(TrashFixture, HomeAndVolumeTrashesAddUpAsAnIndependentCountDoes) {
    // The path is expected before the Trash folder has been created.
    EXPECT_EQ(FileSystem::homeTrash(), tree_.path("data/Trash"));
    // The home Trash: a file, a folder of files, hidden entries (a Trash keeps them), odd names, a
    // file with both names inside, one with a name outside, and a link to a large file elsewhere.
    tree_.file("data/Trash/files/informe.pdf", 300'000);
    tree_.file("data/Trash/files/fotos/a.jpg", 120'000);
    tree_.file("data/Trash/files/fotos/.miniatura", 9'000);
    tree_.file("data/Trash/files/.config-viejo/ajustes", 5'000);
    tree_.file("data/Trash/files/caf\xe9\nviejo/hoja", 7'000); // not UTF-8, with a newline
    const std::string both = tree_.file("data/Trash/files/copia.iso", 200'000);
    tree_.hardLink("data/Trash/files/fotos/copia-2.iso", both);
    const std::string kept = tree_.file("fuera/compartido.bin", 70'000);
    const std::int64_t shared = TestSupport::allocatedBytes(kept);
    tree_.hardLink("data/Trash/files/compartido.bin", kept);
    // Lies in info/, beside files/, so it must not enter the sum.
    tree_.file("data/Trash/info/informe.pdf.trashinfo", 100);
    // The link counts for what it takes itself, not for the 900,000 bytes it points to.
    tree_.symlink("data/Trash/files/enlace", tree_.file("fuera/grande.bin", 900'000));

    // A volume with both kinds of Trash, $topdir/.Trash sticky as the rules ask; another whose
    // .Trash is not sticky (anyone could have made it), so only its .Trash-$uid counts.
    const VolumeInfo usb = volume("usb");
    tree_.file("usb/.Trash-" + uid_ + "/files/video.mp4", 400'000);
    tree_.file("usb/.Trash/" + uid_ + "/files/musica/tema.flac", 60'000);
    ::chmod(tree_.path("usb/.Trash").c_str(), 01777);
    const VolumeInfo other = volume("otro");
    tree_.file("otro/.Trash/" + uid_ + "/files/trampa.bin", 800'000);
    tree_.file("otro/.Trash-" + uid_ + "/files/nota.txt", 3'000);
    EXPECT_EQ(
        FileSystem::volumeTrashes(usb.path),
        (std::vector<std::string>{usb.path + "/.Trash/" + uid_, usb.path + "/.Trash-" + uid_}));
    EXPECT_EQ(FileSystem::volumeTrashes(other.path),
              std::vector<std::string>{other.path + "/.Trash-" + uid_});
    // A volume without a Trash gives an empty list, not the names where one could be.
    EXPECT_TRUE(FileSystem::volumeTrashes(tree_.folder("vacio")).empty());

    // Shared by all the counts below, so a file with names in several places is added only the
    // first time. Putting the file with an outside name in beforehand keeps it out of the expected
    // size; it is checked through heldElsewhere instead.
    std::set<std::pair<dev_t, ino_t>> seen;
    {
        struct stat st {};
        ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
        seen.insert({st.st_dev, st.st_ino}); // has a name outside: nothing comes back
    }
    std::int64_t expected = 0;
    for (const std::string &files :
         {tree_.path("data/Trash/files"), usb.path + "/.Trash/" + uid_ + "/files",
          usb.path + "/.Trash-" + uid_ + "/files", other.path + "/.Trash-" + uid_ + "/files"})
        expected += TestSupport::allocatedBytesOnce(files, seen);

    // The home Trash is not in this list, yet it is part of the expected sum: measure() adds it by
    // itself. The empty second argument is a stop token that never asks for a stop.
    const std::vector<VolumeInfo> volumes{usb, other};
    const auto got = TrashMeasurement::measure(volumes, {});
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->size, expected);
    EXPECT_EQ(got->heldElsewhere, shared);
    EXPECT_EQ(got->unreadable, 0);
    EXPECT_TRUE(got->silent.empty());
}

TEST_F(TrashFixture, NoTrashAnywhereIsEmptyAndAStopGivesNothing) {
    const std::vector<VolumeInfo> volumes{volume("usb")};
    const auto empty = TrashMeasurement::measure(volumes, {});
    ASSERT_TRUE(empty.has_value());
    // Having no Trash is a valid answer of zeros, distinct from the missing value that a stopped
    // measurement gives.
    EXPECT_EQ(*empty, TrashSize{});

    tree_.file("data/Trash/files/a/b.txt", 1000);
    std::stop_source stop;
    // The stop is requested before measuring begins, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_FALSE(TrashMeasurement::measure(volumes, stop.get_token()).has_value());
}

TEST_F(TrashFixture, WhatCannotBeReadIsCountedAsUnread) {
    const std::int64_t readable =
        TestSupport::allocatedBytes(tree_.file("data/Trash/files/abierta.txt", 20'000));
    tree_.file("data/Trash/files/cerrada/secreto.txt", 50'000);
    // The closed folder's own blocks still count, because its parent can be read; only what lies
    // inside is unknown.
    const std::int64_t closedFolder =
        TestSupport::allocatedBytes(tree_.path("data/Trash/files/cerrada"));
    tree_.setMode("data/Trash/files/cerrada", 0);
    const std::string files = tree_.path("data/Trash/files");
    // Root could read the folder in spite of mode 0, so the walk runs without privileges and hands
    // back its two figures as text.
    const std::string out = TestSupport::runUnprivileged([&] {
        const TreeUsage usage = FileSystem::treeUsage(files);
        return std::to_string(usage.size) + " " + std::to_string(usage.unreadable);
    });
    // Opened again so that an owner other than root can list the folder and delete what it holds.
    tree_.setMode("data/Trash/files/cerrada", 0755);
    // The closed folder makes one unread entry, whatever it contains. The blocks of files/ itself,
    // the root of the walk, are not in the expected sum.
    EXPECT_EQ(out, std::to_string(readable + closedFolder) + " 1");
}

} // namespace
} // namespace moravik
