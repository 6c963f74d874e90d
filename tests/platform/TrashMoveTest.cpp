// The checks around one move to the Trash, without a window: the identity of a path from the
// folder it was listed in, the restore information a file manager needs, and a move refused
// when a folder of its path was swapped for a link.

#include "platform/PathIdentity.h"
#include "platform/TrashMove.h"

#include "TempTree.h"
#include "TrashInspection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik {
namespace {

using FileSystem::IdentityCheck;
using FileSystem::RestoreInfo;
using TestSupport::exists;
using TestSupport::TempTree;

void write(const std::string &path, const std::string &text) {
    // An existing file is emptied first. A failed assertion leaves only this function, and the
    // calling test goes on.
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The change runs after the identity was recorded and before it is checked, on a tree that holds
// home/.cache/informe/blob.
struct ChangeCase {
    const char *what;
    std::function<void(const TempTree &)> change;
    IdentityCheck expected;
};

TEST(PathIdentity, TellsWhetherThePathStillLeadsToWhatWasListed) {
    const std::vector<ChangeCase> cases = {
        {"nothing changed", [](const TempTree &) {}, IdentityCheck::same},
        {"contents changed", [](const TempTree &t) { t.file("home/.cache/informe/otro", 10); },
         IdentityCheck::same},
        {"the cache folder swapped for a link",
         [](const TempTree &t) {
             ::rename(t.path("home/.cache").c_str(), t.path("home/antigua").c_str());
             // A folder of the same name waits behind the link, so the path still resolves; the
             // link on the way is what gives the swap away.
             t.folder("home/Documentos/informe");
             t.symlink("home/.cache", "Documentos");
         },
         IdentityCheck::replaced},
        {"the cache folder swapped for a link to itself",
         [](const TempTree &t) {
             ::rename(t.path("home/.cache").c_str(), t.path("home/antigua").c_str());
             // Here the path still leads to the very same entry, yet a link among its folders is
             // enough for replaced.
             t.symlink("home/.cache", "antigua");
         },
         IdentityCheck::replaced},
        {"the cache folder swapped for another folder",
         [](const TempTree &t) {
             ::rename(t.path("home/.cache").c_str(), t.path("home/antigua").c_str());
             // The old folder is renamed, not deleted, so its inode stays in use and the new
             // folder cannot be given the same number.
             t.folder("home/.cache/informe");
         },
         IdentityCheck::replaced},
        {"the entry swapped for a link",
         [](const TempTree &t) {
             ::rename(t.path("home/.cache/informe").c_str(), t.path("home/antigua").c_str());
             // The target is relative to home/.cache, so the link leads back to the renamed
             // original; the entry at the path is now the link, and that counts.
             t.symlink("home/.cache/informe", "../antigua");
         },
         IdentityCheck::replaced},
        {"the entry gone",
         [](const TempTree &t) {
             ::rename(t.path("home/.cache/informe").c_str(), t.path("home/antigua").c_str());
         },
         IdentityCheck::missing},
    };
    for (const ChangeCase &c : cases) {
        // A new tree for each case, as the changes rename and replace its folders.
        TempTree tree;
        tree.file("home/.cache/informe/blob", 100);
        const std::string home = tree.path("home");
        const std::string item = tree.path("home/.cache/informe");
        const auto identity = FileSystem::recordIdentity(home, item);
        ASSERT_TRUE(identity) << c.what;
        // Three steps for the path: home, .cache and informe.
        EXPECT_EQ(identity->chain.size(), 3u) << c.what;
        c.change(tree);
        EXPECT_EQ(FileSystem::checkIdentity(item, *identity), c.expected) << c.what;
    }
}

TEST(PathIdentity, IsRecordedOnlyThroughFoldersThatAreNoLinks) {
    TempTree tree;
    tree.file("real/informe", 10);
    tree.symlink("home/.cache", "../real");
    // Here .cache is a link between the anchor home and the entry, so nothing is recorded. Below,
    // the same .cache serves as the anchor and is accepted.
    EXPECT_FALSE(FileSystem::recordIdentity(tree.path("home"), tree.path("home/.cache/informe")));
    // From the place itself, reached through the user's own link: the anchor may be one.
    const auto fromPlace =
        FileSystem::recordIdentity(tree.path("home/.cache"), tree.path("home/.cache/informe"));
    ASSERT_TRUE(fromPlace);
    EXPECT_EQ(FileSystem::checkIdentity(tree.path("home/.cache/informe"), *fromPlace),
              IdentityCheck::same);
    // The entry itself may be a link: it is what would move.
    tree.symlink("home/enlace", "../real/informe");
    const auto link = FileSystem::recordIdentity(tree.path("home"), tree.path("home/enlace"));
    ASSERT_TRUE(link);
    EXPECT_EQ(FileSystem::checkIdentity(tree.path("home/enlace"), *link), IdentityCheck::same);
    EXPECT_FALSE(FileSystem::recordIdentity(tree.path("home"), tree.path("elsewhere/x")));
    // An identity with nothing recorded is not taken as a match.
    EXPECT_EQ(FileSystem::checkIdentity(tree.path("home/enlace"), {}), IdentityCheck::unreadable);
}

struct InfoCase {
    const char *what;
    const char *text; // absent: no info file
    const char *trash;
    const char *original;
    RestoreInfo expected;
};

TEST(RestoreInfo, AcceptsOnlyWhatAFileManagerCanRestore) {
    // The path is judged before the date: a file with only its header lacks both and gives
    // wrongPath. A relative path starts at the folder that holds the trash, so
    // /media/u/USB/.Trash-1000 gives /media/u/USB, while from .Trash/1000 it lies two levels up.
    // Escapes are decoded before the comparison, so %FF stands for one byte and a path ending in
    // %00 does not match.
    const std::vector<InfoCase> cases = {
        {"complete",
         "[Trash Info]\nPath=/home/u/.cache/informe\nDeletionDate=2026-12-19T04:00:00\n",
         "/home/u/.local/share/Trash", "/home/u/.cache/informe", RestoreInfo::complete},
        {"escaped bytes that are not UTF-8",
         "[Trash Info]\nPath=/home/u/caf%C3%A9%FF%20x\nDeletionDate=2026-12-19T04:00:00\n",
         "/home/u/.local/share/Trash", "/home/u/caf\xc3\xa9\xff x", RestoreInfo::complete},
        {"relative to the top of its file system",
         "[Trash Info]\nPath=fotos/playa.jpg\nDeletionDate=2026-12-19T04:00:00\n",
         "/media/u/USB/.Trash-1000", "/media/u/USB/fotos/playa.jpg", RestoreInfo::complete},
        {"relative, in a shared .Trash",
         "[Trash Info]\nPath=fotos/playa.jpg\nDeletionDate=2026-12-19T04:00:00\n",
         "/media/u/USB/.Trash/1000", "/media/u/USB/fotos/playa.jpg", RestoreInfo::complete},
        {"empty, as GIO leaves it on a full disk", "", "/t", "/home/u/x", RestoreInfo::unreadable},
        {"no file", nullptr, "/t", "/home/u/x", RestoreInfo::missing},
        {"another group", "[Desktop Entry]\nPath=/home/u/x\nDeletionDate=2026\n", "/t", "/home/u/x",
         RestoreInfo::unreadable},
        {"cut before the path", "[Trash Info]\n", "/t", "/home/u/x", RestoreInfo::wrongPath},
        {"another path", "[Trash Info]\nPath=/home/u/y\nDeletionDate=2026\n", "/t", "/home/u/x",
         RestoreInfo::wrongPath},
        {"a path with a zero byte", "[Trash Info]\nPath=/home/u/x%00\nDeletionDate=2026\n", "/t",
         "/home/u/x", RestoreInfo::wrongPath},
        {"cut before the date", "[Trash Info]\nPath=/home/u/x\n", "/t", "/home/u/x",
         RestoreInfo::missingDate},
        {"an empty date", "[Trash Info]\nPath=/home/u/x\nDeletionDate=\n", "/t", "/home/u/x",
         RestoreInfo::missingDate},
    };
    TempTree tree;
    for (const InfoCase &c : cases) {
        // The cases share one file name, so the file left from the case before is removed first;
        // otherwise the case without a file would find it.
        const std::string file = tree.path("info.trashinfo");
        ::unlink(file.c_str());
        // A null text leaves no file and an empty text makes an empty one; the first must give
        // missing and the second unreadable.
        if (c.text)
            write(file, c.text);
        EXPECT_EQ(FileSystem::restoreInfo(file, c.trash, c.original), c.expected) << c.what;
    }
}

FileSystem::FileIdentity identityOf(const std::string &path) {
    // Zeroed first, so a path that cannot be read gives device 0 and inode 0 instead of leftover
    // values. The call below follows links, so a link gives the identity of its target.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

struct UndoCase {
    const char *what;
    const char *info;   // the info file's contents; absent: none
    bool placeTaken;    // something is at the original place again
    bool folderSwapped; // the original folder is another one now
    bool wentBack;
    // Checked only in the cases that have an info file.
    bool infoKept;
};

TEST(TrashMove, AnUndoneMoveGoesBackOnlyToItsFreePlaceAndDropsOnlyAnEmptyInfoFile) {
    // The entry goes back only if its place is free and the folder is still the recorded one. When
    // it does, an empty info file is removed, but one with text stays, even cut short after its
    // header. When it does not, the info file stays even if empty, beside the entry that is still
    // in the Trash.
    const std::vector<UndoCase> cases = {
        {"empty info, as on a full disk", "", false, false, true, false},
        {"an info file cut short", "[Trash Info]\n", false, false, true, true},
        {"no info file", nullptr, false, false, true, false},
        {"the place taken again", "", true, false, false, true},
        {"the folder swapped", "", false, true, false, true},
    };
    for (const UndoCase &c : cases) {
        TempTree tree;
        const std::string trash = tree.folder("Trash");
        tree.folder("Trash/info");
        write(tree.file("Trash/files/informe", 0), "contenido");
        if (c.info)
            write(tree.path("Trash/info/informe.trashinfo"), c.info);
        const std::string original = tree.folder("cache") + "/informe";
        // Taken before the swap below; taken later, it would describe the new folder and the undo
        // would have no reason to refuse.
        const auto folder = identityOf(tree.path("cache"));
        if (c.placeTaken)
            write(original, "otro");
        if (c.folderSwapped) {
            ::rename(tree.path("cache").c_str(), tree.path("antigua").c_str());
            // The old folder still exists under its other name, so this one has a different inode
            // at the same path.
            tree.folder("cache");
        }

        EXPECT_EQ(FileSystem::undoTrashMove(trash, "informe", original, folder), c.wentBack)
            << c.what;
        // Gone from the Trash exactly when it went back, so a refused undo keeps the entry where
        // it was.
        EXPECT_EQ(exists(tree.path("Trash/files/informe")), !c.wentBack) << c.what;
        if (c.wentBack) {
            EXPECT_EQ(TestSupport::readFile(original), "contenido") << c.what;
        }
        // Whatever took the place in the meantime must not be overwritten.
        if (c.placeTaken) {
            EXPECT_EQ(TestSupport::readFile(original), "otro") << c.what;
        }
        if (c.info) {
            EXPECT_EQ(exists(tree.path("Trash/info/informe.trashinfo")), c.infoKept) << c.what;
        }
    }
}

TEST(TrashMove, MovesWhatWasListedWithItsRestoreInformation) {
    TempTree tree;
    tree.file("cuenta/.cache/informe/blob", 5000);
    const std::string item = tree.path("cuenta/.cache/informe");
    const auto identity = FileSystem::recordIdentity(tree.path("cuenta"), item);
    ASSERT_TRUE(identity);
    const auto result = FileSystem::moveToTrash(item, identity);
    EXPECT_TRUE(result.moved) << result.error.toStdString();
    EXPECT_FALSE(exists(item));
    // The restore information must name the full original path, as that is where a file manager
    // puts the entry back.
    EXPECT_EQ(TestSupport::recordedPath("informe"), item);
}

TEST(TrashMove, AnEntryThatVanishedFailsWithASpanishText) {
    TempTree tree;
    // No identity is passed, so the refusal comes from the missing entry itself. The message names
    // only the last component, nada.txt, and not the whole path.
    const auto result = FileSystem::moveToTrash(tree.path("nada.txt"));
    EXPECT_FALSE(result.moved);
    EXPECT_EQ(result.error, QStringLiteral("No se ha movido a la Papelera: \u201cnada.txt\u201d ya "
                                           "no est\u00e1 en su sitio."));
}

TEST(TrashMove, RefusesAPathWhoseFolderWasSwappedForALink) {
    TempTree tree;
    tree.file("cuenta/.cache/tesis/blob", 5000);
    // This folder has the name of the entry and stands where the link will lead. After the swap
    // the old path resolves to it, so a move that went by the path alone would take these
    // documents.
    tree.file("cuenta/Documentos/tesis/capitulo1.odt", 7000);
    const std::string item = tree.path("cuenta/.cache/tesis");
    const auto identity = FileSystem::recordIdentity(tree.path("cuenta"), item);
    ASSERT_TRUE(identity);
    ASSERT_EQ(::rename(tree.path("cuenta/.cache").c_str(), tree.path("cuenta/antigua").c_str()), 0);
    tree.symlink("cuenta/.cache", "Documentos");

    const auto result = FileSystem::moveToTrash(item, identity);
    EXPECT_FALSE(result.moved);
    EXPECT_TRUE(result.error.contains(QStringLiteral("ya no es el elemento analizado")))
        << result.error.toStdString();
    // A refusal changes nothing: both folders keep their contents, and the Trash holds neither the
    // entry nor an info file for it.
    EXPECT_TRUE(exists(tree.path("cuenta/Documentos/tesis/capitulo1.odt")));
    EXPECT_TRUE(exists(tree.path("cuenta/antigua/tesis/blob")));
    EXPECT_FALSE(exists(TestSupport::trashFolder() + "/files/tesis"));
    EXPECT_FALSE(exists(TestSupport::trashFolder() + "/info/tesis.trashinfo"));
}

} // namespace
} // namespace moravik
