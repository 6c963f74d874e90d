// Moving to the Trash when the home folder's disk is full: GLib 2.74 then leaves the .trashinfo
// empty and still reports success, so nothing could be restored. The home folder is a small
// ext4 image (a tmpfs where no loop device can be had), loop-mounted in this process's private
// mount namespace and filled up, with an existing Trash. The move must be reported as failed,
// the entry be back in its place, and nothing be lost. And the check itself on another disk,
// whose Trash at its top records relative paths.

#include "junk/ui/JunkStore.h"
#include "platform/TrashMove.h"
#include "platform/ui/LinuxDesktopServices.h"
#include "spacemap/ui/ScanStore.h"

#include "FakeDesktopServices.h"
#include "JunkAccount.h"
#include "TempTree.h"
#include "TrashInspection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravik {
namespace {

using TestSupport::exists;
using TestSupport::readFile;
using TestSupport::trashFolder;

// Scripted confirmation, the real Trash.
class RealTrash : public TestSupport::FakeDesktopServices {
public:
    TrashOutcome moveToTrash(const std::string &path) override {
        trashed.push_back(path);
        TrashOutcome outcome = real.moveToTrash(path);
        errors.push_back(outcome.error);
        return outcome;
    }
    TrashOutcome moveToTrash(const std::string &path,
                             const FileSystem::PathIdentity &expected) override {
        trashed.push_back(path);
        TrashOutcome outcome = real.moveToTrash(path, expected);
        errors.push_back(outcome.error);
        return outcome;
    }
    LinuxDesktopServices real;
    std::vector<QString> errors;
};

bool run(const QString &program, const QStringList &arguments, std::string &output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(30000);
    output = process.readAll().toStdString();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A small file system mounted over `at` until the guard ends: an ext4 image on a loop device,
// else a tmpfs of the same size. why() says what failed.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string &image, std::string at) : at_(std::move(at)) {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool sized = fd >= 0 && ::ftruncate(fd, 8 << 20) == 0;
        if (fd >= 0)
            ::close(fd);
        std::string output;
        if (sized &&
            run(QStringLiteral("/usr/sbin/mkfs.ext4"),
                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                 QStringLiteral("0"), QString::fromStdString(image)},
                output) &&
            run(QStringLiteral("/usr/bin/mount"),
                {QStringLiteral("-o"), QStringLiteral("loop"), QString::fromStdString(image),
                 QString::fromStdString(at_)},
                output)) {
            mounted_ = true;
            image_ = true;
            return;
        }
        why_ = "ext4 image: " + output;
        if (::mount("moravik-full", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=8m,mode=0755") == 0) {
            mounted_ = true;
            return;
        }
        why_ += std::string("; tmpfs: ") + std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool mounted() const { return mounted_; }
    bool isImage() const { return image_; } // else the tmpfs
    const std::string &why() const { return why_; }

private:
    std::string at_;
    bool mounted_ = false;
    bool image_ = false;
    std::string why_;
};

// Writes `path` until the file system has no block left; true when it ended full. Writing
// reserves more than it finally takes, so rounds go on until one finds nothing more to fill.
bool fillUp(const std::string &path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string chunk(64 * 1024, 'x');
    bool failed = false;
    for (int round = 0; round < 100 && !failed; ++round) {
        std::size_t written = 0;
        for (std::size_t size = chunk.size(); size > 0;) {
            const ssize_t n = ::write(fd, chunk.data(), size);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == ENOSPC) {
                size /= 2; // the last blocks, in smaller pieces
            } else if (!(n < 0 && errno == EINTR)) {
                failed = true;
                break;
            }
        }
        ::fsync(fd);
        if (written == 0) {
            ::close(fd);
            return true;
        }
    }
    ::close(fd);
    return false;
}

// The names in `folder`, "." and ".." left out.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

class FullDiskTrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        disk_ = std::make_unique<SmallFileSystem>(tree_.path("home.img"), home);
        if (!disk_->mounted())
            GTEST_SKIP() << "no small file system can be mounted here (needs a private mount "
                            "namespace and CAP_SYS_ADMIN): "
                         << disk_->why();
        account_.point("HOME", home);
        account_.point("XDG_CACHE_HOME", home + "/.cache");
        account_.point("XDG_DATA_HOME", home + "/.local/share");
        account_.point("XDG_CONFIG_HOME", home + "/.config");
        ASSERT_EQ(trashFolder(), home + "/.local/share/Trash");
        for (const char *folder :
             {"/.cache", "/.config", "/.local", "/.local/share", "/.local/share/Trash",
              "/.local/share/Trash/files", "/.local/share/Trash/info", "/Documentos"})
            ASSERT_EQ(::mkdir((home + folder).c_str(), 0700), 0) << folder;
    }
    void TearDown() override { disk_.reset(); }

    void fill() { ASSERT_TRUE(fillUp(home + "/relleno")) << "the disk did not fill up"; }

    // Nothing of the move is left in the Trash: no entry, and no info file but an empty one
    // that is provably GIO's (it is taken away then).
    void expectTrashUntouched() {
        EXPECT_EQ(namesIn(trashFolder() + "/files"), std::vector<std::string>{});
        for (const std::string &name : namesIn(trashFolder() + "/info"))
            ADD_FAILURE() << "left in info/: " << name;
    }

    const std::string home = std::getenv("HOME");
    TestSupport::TempTree tree_;
    TestSupport::JunkAccount account_;
    std::unique_ptr<SmallFileSystem> disk_; // after the tree: unmounted first
};

template <typename Done> void waitFor(Done done) {
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(FullDiskTrashTest, AJunkCleaningIsNotCompletedAndTheCacheStaysInPlace) {
    const std::string cache = home + "/.cache/com.example.Editor";
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    TestSupport::JunkAccount::writeFile(cache + "/blob", std::string(20000, 'b'));
    RealTrash services;
    JunkStore store(services, JunkStore::systemScanner());
    store.scan();
    waitFor([&] { return !store.isScanning(); });
    ASSERT_EQ(store.items().size(), 1u);
    fill();

    services.answers = {true};
    store.cleanAllSafe();
    waitFor([&] { return store.hasMessage(); });

    EXPECT_EQ(store.message(),
              QStringLiteral("Limpieza parcial: 1\u00a0elementos no se pudieron mover."));
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_TRUE(services.errors[0].contains(QStringLiteral("restaurar")))
        << services.errors[0].toStdString();
    EXPECT_TRUE(readFile(cache + "/blob") == std::string(20000, 'b'));
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_TRUE(store.isSelected(store.items()[0]));
    expectTrashUntouched();
}

TEST_F(FullDiskTrashTest, AMoveFromTheSpaceMapFailsWithAMessageAndTheFileStays) {
    const std::string file = home + "/Documentos/informe.pdf";
    TestSupport::JunkAccount::writeFile(file, std::string(30000, 'i'));
    RealTrash services;
    ScanStore store(services, ScanStore::systemScanner());
    services.nextFolder = home + "/Documentos";
    store.chooseFolder();
    waitFor([&] { return !store.isScanning(); });
    ASSERT_EQ(store.fileCount(), 1);
    fill();

    store.select(0);
    services.answers = {true};
    store.moveSelectedToTrash();
    waitFor([&] { return !store.errorMessage().isEmpty(); });

    EXPECT_TRUE(store.errorMessage().contains(QStringLiteral("restaurar")))
        << store.errorMessage().toStdString();
    EXPECT_TRUE(readFile(file) == std::string(30000, 'i'));
    EXPECT_EQ(store.fileCount(), 1);
    expectTrashUntouched();
}

TEST(OtherDiskTrashTest, AMoveOnAnotherDiskKeepsItsRelativeRestoreInformation) {
    // The Trash at the top of that file system records the path from there.
    TestSupport::TempTree tree;
    const std::string top = tree.folder("disco");
    SmallFileSystem disk(tree.path("disco.img"), top);
    if (!disk.mounted() || !disk.isImage())
        GTEST_SKIP() << "no ext4 image can be mounted here: " << disk.why();
    ASSERT_EQ(::mkdir((top + "/fotos").c_str(), 0755), 0);
    TestSupport::JunkAccount::writeFile(top + "/fotos/playa.jpg", std::string(5000, 'p'));

    const auto result = FileSystem::moveToTrash(top + "/fotos/playa.jpg");
    EXPECT_TRUE(result.moved) << result.error.toStdString();
    const std::string trash = top + "/.Trash-" + std::to_string(::geteuid());
    EXPECT_TRUE(exists(trash + "/files/playa.jpg"));
    EXPECT_NE(readFile(trash + "/info/playa.jpg.trashinfo").find("\nPath=fotos/playa.jpg\n"),
              std::string::npos);
}

} // namespace
} // namespace moravik
