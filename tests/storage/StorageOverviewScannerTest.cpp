/*
 * Checks how a list of measured folders becomes seven storage sizes, using real files in a
 * temporary tree that HOME and the XDG variables are pointed into. A test creates files and keeps
 * what they take on disk, may write user-dirs.dirs, then measures and reads the result by category
 * position. The environment has to be in place before the folders are resolved, so the fixture
 * sets it before each test and puts it back afterwards. Expected sums come from the on-disk sizes,
 * not from the byte counts asked for, which keeps them independent of the file system's block
 * size.
 */
#include "storage/StorageOverviewScanner.h"

#include "TempTree.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace moravik {
namespace {

namespace scanner = StorageOverviewScanner;
using TestSupport::allocatedBytes;

// Positions in the result vector. They hold only while the categories come in the order of
// allCases<StorageKind>, which expectSevenInOrder checks; a new order there needs new numbers
// here.
constexpr std::size_t kMusic = 0, kVideos = 1, kImages = 2, kDocuments = 3, kDownloads = 4,
                      kApplications = 5, kSystem = 6;

// A home folder of the test's own, with the XDG places pointing into it.
class HomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The values are copied because setenv may invalidate what getenv returned. An unset
        // variable gives a null pointer, which std::string cannot be built from, so it is kept as
        // an empty string.
        for (const char *v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved_.emplace_back(v, std::getenv(v) ? std::getenv(v) : "");
        home_ = tree_.folder("home");
        ::setenv("HOME", home_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", tree_.folder("home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", tree_.folder("home/.local/share").c_str(), 1);
    }
    void TearDown() override {
        for (const auto &[name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // A file of `bytes` under the home folder; returns what it takes on disk.
    std::int64_t file(const std::string &relative, std::size_t bytes) {
        return allocatedBytes(tree_.file("home/" + relative, bytes));
    }

    // Replaces the whole file, so a second call drops the lines of the first, and a role without a
    // line falls back to its default folder. The stream is a temporary that closes at the end of
    // the statement, so the text is written out before the scanner reads it.
    void userDirs(const std::string &lines) {
        std::ofstream(tree_.path("home/.config/user-dirs.dirs"), std::ios::binary) << lines;
    }

    // The measured folders that lie in the test's tree: the system-wide application places
    // (/opt, /snap, ...) belong to the machine and would make the sums unknowable.
    std::vector<scanner::MeasuredFolder> ownFolders() const {
        std::vector<scanner::MeasuredFolder> out;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It also drops a user folder set outside the tree, such as /srv/descargas.
        for (auto &f : scanner::measuredFolders())
            if (f.path.rfind(tree_.root(), 0) == 0)
                out.push_back(f);
        return out;
    }

    // Resolves the folders again on each call, so a userDirs() made just before takes effect.
    // Without a main volume there is no used space to share out, and System is 0.
    std::vector<StorageCategory> measure(std::optional<VolumeInfo> main = std::nullopt) const {
        return scanner::categories(ownFolders(), main);
    }

    static std::vector<std::int64_t> sizes(const std::vector<StorageCategory> &categories) {
        std::vector<std::int64_t> out;
        for (const auto &c : categories)
            out.push_back(c.size);
        return out;
    }

    TestSupport::TempTree tree_;
    std::string home_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The size is asserted first because a mismatch ends this function there, before the loop can
// index past the end.
void expectSevenInOrder(const std::vector<StorageCategory> &categories) {
    ASSERT_EQ(categories.size(), allCases<StorageKind>.size());
    for (std::size_t i = 0; i < categories.size(); ++i)
        EXPECT_EQ(categories[i].kind, allCases<StorageKind>[i]) << i;
}

TEST_F(HomeFixture, MeasuredFoldersFollowTheUserDirsAndTheApplicationPlaces) {
    // One role is given relative to $HOME and one as an absolute path; the roles not named must
    // keep their defaults. The folders are not created here, as listing them does not depend on
    // their existence. The order of the list matters too: the first role on a shared folder gets
    // its size.
    userDirs("XDG_MUSIC_DIR=\"$HOME/Música\"\nXDG_DOWNLOAD_DIR=\"/srv/descargas\"\n");
    const std::vector<scanner::MeasuredFolder> expected{
        {StorageKind::music, home_ + "/Música"},
        {StorageKind::videos, home_ + "/Videos"},
        {StorageKind::images, home_ + "/Pictures"},
        {StorageKind::documents, home_ + "/Documents"},
        {StorageKind::documents, home_ + "/Desktop"},
        {StorageKind::downloads, "/srv/descargas"},
        {StorageKind::applications, "/opt"},
        {StorageKind::applications, "/var/lib/flatpak/app"},
        {StorageKind::applications, home_ + "/.local/share/flatpak/app"},
        {StorageKind::applications, "/snap"},
        {StorageKind::applications, home_ + "/Applications"}};
    EXPECT_EQ(scanner::measuredFolders(), expected);
}

TEST_F(HomeFixture, WithoutAMainVolumeSystemIsZeroAndTheOrderIsFixed) {
    file("Music/a.flac", 50'000);
    file("Videos/b.mkv", 70'000);
    const auto categories = scanner::categories(std::nullopt); // the real places, /opt included
    expectSevenInOrder(categories);
    EXPECT_EQ(categories[kSystem].size, 0);
    // The system-wide places hold something different on each machine, so only a lower bound can
    // be checked.
    for (const auto &c : categories)
        EXPECT_GE(c.size, 0);
}

TEST_F(HomeFixture, AMissingMusicFolderWeighsZeroAndStaysFirst) {
    const auto videos = file("Videos/v.mp4", 30'000);
    const auto categories = measure();
    expectSevenInOrder(categories);
    EXPECT_EQ(categories[kMusic].size, 0);
    EXPECT_EQ(categories[kVideos].size, videos);
}

TEST_F(HomeFixture, DocumentsAndDesktopAreSummedAndSystemIsTheRestOfUsed) {
    const auto docs = file("Documents/informe.odt", 40'000) + file("Documents/a/b/c.txt", 9'000);
    const auto desk = file("Desktop/nota.txt", 20'000);
    file("elsewhere.bin", 80'000); // in the home, outside every measured folder
    // Used space is 10,000,000 - 4,000,000 = 6,000,000, taken from these figures and not from the
    // real disk. Documents and Desktop share one category, and elsewhere.bin belongs to no role,
    // so it shows up nowhere but in the rest that System gets.
    const VolumeInfo main{"/", "/", 10'000'000, 4'000'000};
    const auto categories = measure(main);
    EXPECT_EQ(sizes(categories),
              (std::vector<std::int64_t>{0, 0, 0, docs + desk, 0, 0, 6'000'000 - docs - desk}));
}

TEST_F(HomeFixture, HiddenFilesAndEverythingInHiddenFoldersAreNotCounted) {
    const auto seen = file("Pictures/foto.jpg", 10'000);
    // Three ways to be hidden: the file itself, its folder, and a folder further down. Each is
    // fifty times the size of the visible file, so counting even one would be plain in the result.
    file("Pictures/.miniatura.jpg", 500'000);
    file("Pictures/.cache/grande.bin", 500'000);
    file("Pictures/viaje/.oculto/x.jpg", 500'000);
    EXPECT_EQ(measure()[kImages].size, seen);
}

TEST_F(HomeFixture, LinksInsideAMeasuredFolderAddNothing) {
    const std::string big = tree_.file("other/big.iso", 2'000'000);
    tree_.folder("other/folder");
    tree_.file("other/folder/inside.bin", 1'000'000);
    const auto own = file("Downloads/small.zip", 4'000);
    tree_.symlink("home/Downloads/big.iso", big);
    tree_.symlink("home/Downloads/folder", tree_.path("other/folder"));
    // This link leads back to the folder that holds it; a walk that followed it would meet the
    // same files again and again.
    tree_.symlink("home/Downloads/loop", tree_.path("home/Downloads"));
    EXPECT_EQ(measure()[kDownloads].size, own);
}

TEST_F(HomeFixture, AMeasuredFolderThatIsALinkIsMeasuredAtItsTarget) {
    // Only the measured folder itself may be a link that is followed. The inner link "fuera" leads
    // to disk2, which holds both elsewhere.bin and Music again, so following it would add 700,000
    // bytes and go round in a circle.
    const auto onDisk = allocatedBytes(tree_.file("disk2/Music/album/pista.flac", 300'000));
    tree_.file("disk2/elsewhere.bin", 700'000);
    tree_.symlink("disk2/Music/fuera", tree_.path("disk2")); // a link inside: not followed
    tree_.symlink("home/Music", tree_.path("disk2/Music"));
    EXPECT_EQ(measure()[kMusic].size, onDisk);
}

TEST_F(HomeFixture, GroupsExceedingTheUsedSpaceLeaveSystemAtZero) {
    const auto music = file("Music/a.flac", 100'000);
    // Used space is 1,000,000 - 999,999 = 1 byte, less than the music alone. The subtraction would
    // go negative, so System stops at 0, while Music keeps its full measured size.
    const auto categories = measure(VolumeInfo{"/", "/", 1'000'000, 999'999});
    EXPECT_EQ(categories[kMusic].size, music);
    EXPECT_EQ(categories[kSystem].size, 0);
}

TEST_F(HomeFixture, ApplicationPlacesInTheHomeAreCounted) {
    const auto appImage = file("Applications/Editor.AppImage", 60'000);
    const auto flatpak = file(".local/share/flatpak/app/org.example.App/files/bin/app", 30'000);
    EXPECT_EQ(measure()[kApplications].size, appImage + flatpak);
}

TEST_F(HomeFixture, TwoRolesOnOneFolderCountItOnceForTheFirstRole) {
    const auto shared = file("Media/cancion.ogg", 25'000);
    const auto docs = file("Documents/x.pdf", 15'000);
    // Music comes before Videos in the measured list, so it gets the shared folder and Videos gets
    // 0. Documents and Desktop are the same category, where counting the folder for both roles
    // would double docs.
    userDirs("XDG_MUSIC_DIR=\"$HOME/Media\"\nXDG_VIDEOS_DIR=\"$HOME/Media\"\n"
             "XDG_DESKTOP_DIR=\"$HOME/Documents\"\n");
    // With 0 available, the whole 1,000,000 is used, so System shows whether the shared folder was
    // subtracted just once.
    const auto categories = measure(VolumeInfo{"/", "/", 1'000'000, 0});
    EXPECT_EQ(categories[kMusic].size, shared);
    EXPECT_EQ(categories[kVideos].size, 0);
    EXPECT_EQ(categories[kDocuments].size, docs);
    EXPECT_EQ(categories[kSystem].size, 1'000'000 - shared - docs);
}

TEST_F(HomeFixture, ARoleSetToTheHomeFolderWeighsZero) {
    file("loose.bin", 90'000);
    const auto docs = file("Documents/x.pdf", 15'000);
    // Two spellings of the home folder that a plain comparison of strings would not recognise.
    // Measuring it as Desktop would bring loose.bin into Documents.
    for (const char *line : {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "XDG_DESKTOP_DIR=\"$HOME/.\"\n"}) {
        userDirs(line);
        EXPECT_EQ(measure()[kDocuments].size, docs) << line;
    }
    // A folder that holds the home folder would swallow it whole.
    const std::vector<scanner::MeasuredFolder> holders{
        {StorageKind::documents, home_ + "/Documents"},
        {StorageKind::documents, tree_.root()},
        {StorageKind::documents, "/"}};
    EXPECT_EQ(scanner::categories(holders, std::nullopt)[kDocuments].size, docs);
    // Here the path looks like an ordinary subfolder, and only resolving the link shows that it is
    // the home folder.
    tree_.symlink("home/Escritorio", home_);
    userDirs("XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
    EXPECT_EQ(measure()[kDocuments].size, docs);
}

TEST_F(HomeFixture, AFolderInsideAnotherMeasuredFolderCountsOnceForItsOwnRole) {
    const auto docs = file("Documents/carta.odt", 12'000);
    const auto down = file("Documents/Downloads/paquete.tar", 48'000);
    const auto pics = file("Documents/Downloads/Fotos/f.jpg", 8'000);
    // Three folders nested in each other, each with its own role. A file counts for the innermost
    // measured folder that holds it: f.jpg is for Images, not also for Downloads and Documents,
    // and System loses each size once.
    userDirs("XDG_DOWNLOAD_DIR=\"$HOME/Documents/Downloads\"\n"
             "XDG_PICTURES_DIR=\"$HOME/Documents/Downloads/Fotos\"\n");
    const auto categories = measure(VolumeInfo{"/", "/", 1'000'000, 0});
    EXPECT_EQ(categories[kDocuments].size, docs);
    EXPECT_EQ(categories[kDownloads].size, down);
    EXPECT_EQ(categories[kImages].size, pics);
    EXPECT_EQ(categories[kSystem].size, 1'000'000 - docs - down - pics);
}

TEST_F(HomeFixture, AFolderUnderAHiddenFolderOfAnotherIsNotTakenOutOfIt) {
    const auto docs = file("Documents/carta.odt", 12'000);
    const auto down = file("Documents/.privado/Downloads/p.tar", 48'000);
    // The walk of Documents skips .privado, so the 48,000 bytes of Downloads were never part of
    // its sum. Subtracting them as for an ordinary nested folder would leave Documents too small.
    userDirs("XDG_DOWNLOAD_DIR=\"$HOME/Documents/.privado/Downloads\"\n");
    const auto categories = measure();
    EXPECT_EQ(categories[kDocuments].size, docs);
    EXPECT_EQ(categories[kDownloads].size, down);
}

TEST_F(HomeFixture, UnreadableFoldersAddZeroAndTheRestIsCounted) {
    file("Music/album/a.flac", 40'000);
    const auto readable = file("Documents/visible.txt", 10'000);
    file("Documents/cerrada/secreto.txt", 70'000);
    tree_.setMode("home/Music", 0);
    tree_.setMode("home/Documents/cerrada", 0);
    const auto folders = ownFolders();
    // Mode 0 does not keep root out, so the measuring has to run without privileges for the
    // folders to be unreadable.
    const std::string out = TestSupport::runUnprivileged([&] {
        std::ostringstream s;
        for (const auto &c : scanner::categories(folders, std::nullopt))
            s << static_cast<int>(c.kind) << ':' << c.size << ' ';
        return s.str();
    });
    // Each pair is category number and size. A closed folder at the root of a role (0, Music) and
    // one deeper down (3, Documents) both add 0 without ending the measurement.
    EXPECT_EQ(out, "0:0 1:0 2:0 3:" + std::to_string(readable) + " 4:0 5:0 6:0 ");
}

TEST_F(HomeFixture, AllocatedSizeIsZeroWhereNoFolderIs) {
    EXPECT_EQ(scanner::allocatedSize(tree_.path("missing")), 0);
    // A regular file given as the root yields 0, not its own size: only a folder is walked.
    EXPECT_EQ(scanner::allocatedSize(tree_.file("plain.txt", 5000)), 0);
    tree_.symlink("dangling", tree_.path("nowhere"));
    EXPECT_EQ(scanner::allocatedSize(tree_.path("dangling")), 0);
}

TEST_F(HomeFixture, AllocatedSizeCountsOnDiskBlocksOfRegularFilesOnly) {
    const auto a = allocatedBytes(tree_.file("f/a.bin", 123'457));
    // The file claims 1,000,000,000 bytes but has few blocks behind them. The last check makes
    // sure of that; otherwise the sum could not tell blocks from length. The pipe and the empty
    // folder must add nothing, not even the folder's own blocks.
    const auto sparse = allocatedBytes(tree_.sparseFile("f/sparse.img", 1'000'000'000));
    tree_.fifo("f/pipe");
    tree_.folder("f/empty");
    EXPECT_EQ(scanner::allocatedSize(tree_.path("f")), a + sparse);
    EXPECT_LT(sparse, 1'000'000);
}

} // namespace
} // namespace moravik
