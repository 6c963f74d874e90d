// Cleaning junk into the real freedesktop Trash of an account of the test's own, through the
// store with the program's own Linux desktop services (only the confirmation is scripted):
// what lands in the Trash, that GIO's client lists and restores it byte for byte, a name that
// is not UTF-8, and an item on a file system where no Trash can be made.

#include "junk/ui/JunkStore.h"
#include "platform/ui/LinuxDesktopServices.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "IsolatedAccount.h"
#include "JunkAccount.h"
#include "TempTree.h"
#include "TrashInspection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace moravik {
namespace {

constexpr std::int64_t kDay = 24 * 3600;

using TestSupport::exists;
using TestSupport::gioTrash;
using TestSupport::readFile;
using TestSupport::recordedPath;
using TestSupport::trashFolder;

// Set by main when the process has a mount namespace of its own whose mounts propagate nowhere.
bool privateMounts = false;

// Scripted confirmation, the real Trash.
class RealTrash : public TestSupport::FakeDesktopServices {
public:
    TrashOutcome moveToTrash(const std::string &path) override {
        trashed.push_back(path);
        TrashOutcome outcome = real.moveToTrash(path);
        if (!outcome.moved)
            errors.push_back(outcome.error);
        return outcome;
    }
    TrashOutcome moveToTrash(const std::string &path,
                             const FileSystem::PathIdentity &expected) override {
        trashed.push_back(path);
        TrashOutcome outcome = real.moveToTrash(path, expected);
        if (!outcome.moved)
            errors.push_back(outcome.error);
        return outcome;
    }
    LinuxDesktopServices real;
    std::vector<QString> errors;
};

// Bytes that are not all alike, so a restored copy that differs anywhere shows.
std::string pattern(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<char>(seed >> 16);
    }
    return out;
}

class JunkTrashTest : public ::testing::Test {
protected:
    // GLib reads HOME and XDG_DATA_HOME once per process (the Trash is found through them), so
    // every test keeps those of the process's isolated account; the other places are its own.
    void SetUp() override {
        account.point("HOME", home);
        account.point("XDG_DATA_HOME", dataHome);
    }

    void scan() {
        QSignalSpy spy(&store, &JunkStore::isScanningChanged);
        store.scan();
        while (store.isScanning())
            ASSERT_TRUE(spy.wait(30000)) << "the scan never published";
    }
    const JunkItem *item(std::string_view name) const {
        for (const JunkItem &i : store.items())
            if (i.name() == name)
                return &i;
        return nullptr;
    }

    const std::string home = std::getenv("HOME");
    const std::string dataHome = std::getenv("XDG_DATA_HOME");
    TestSupport::JunkAccount account;
    RealTrash services;
    JunkStore store{services, JunkStore::systemScanner()};
};

TEST_F(JunkTrashTest, CleanedCachesLandInTheTrashAndRestoreByteForByte) {
    const std::string blob = pattern(70000, 1);
    TestSupport::JunkAccount::writeFile(
        account.tree.file("home/.cache/com.example.Editor/data/blob"), blob);
    account.tree.file("home/.cache/thumbnails/normal/a.png", 30000);
    account.tree.file("home/.config/Zorblax/settings.ini", 4000); // a leftover: not preselected
    scan();
    ASSERT_EQ(store.items().size(), 3u);
    services.answers = {true};
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));

    EXPECT_EQ(store.message(), QStringLiteral("Limpieza completada."));
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].name(), "Zorblax");
    EXPECT_TRUE(exists(account.config("Zorblax/settings.ini")));
    EXPECT_FALSE(exists(account.cache("com.example.Editor")));
    EXPECT_FALSE(exists(account.cache("thumbnails")));
    EXPECT_EQ(recordedPath("com.example.Editor"), account.cache("com.example.Editor"));
    const std::string list = gioTrash({QStringLiteral("--list")});
    EXPECT_NE(list.find("trash:///com.example.Editor\t" + account.cache("com.example.Editor")),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("trash:///thumbnails\t"), std::string::npos) << list;
    EXPECT_EQ(list.find("Zorblax"), std::string::npos) << list;

    const std::string restored =
        gioTrash({QStringLiteral("--restore"), QStringLiteral("trash:///com.example.Editor")});
    EXPECT_TRUE(exists(account.cache("com.example.Editor/data/blob"))) << restored;
    EXPECT_EQ(readFile(account.cache("com.example.Editor/data/blob")), blob);
    EXPECT_EQ(gioTrash({QStringLiteral("--list")}).find("com.example.Editor"), std::string::npos);
}

TEST_F(JunkTrashTest, AnItemThatVanishedBeforeTheCleaningLeavesTheListAndIsSaidSo) {
    account.tree.file("home/.cache/com.example.Gone/blob", 20000);
    account.tree.file("home/.cache/com.example.Stays/blob", 30000);
    scan();
    ASSERT_EQ(store.items().size(), 2u);
    TestSupport::TempTree elsewhere; // taken away by another program, not deleted
    ASSERT_EQ(
        std::rename(account.cache("com.example.Gone").c_str(), elsewhere.path("Gone").c_str()), 0);
    services.answers = {true};
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));

    EXPECT_EQ(store.message(), QStringLiteral("Limpieza completada. 1\u00a0elementos ya no "
                                              "exist\u00edan y se han quitado de la lista."));
    EXPECT_TRUE(store.items().empty());
    EXPECT_FALSE(exists(account.cache("com.example.Stays")));
    EXPECT_TRUE(exists(elsewhere.path("Gone/blob")));
}

TEST_F(JunkTrashTest, ACacheWhoseNameIsNotUtf8MovesAndOnlyThatOne) {
    // Both names show as "caché\uFFFD": only the bytes tell them apart.
    const std::string doomed = account.cache("cach\xc3\xa9\xff");
    const std::string twin = account.cache("cach\xc3\xa9\xfe");
    account.tree.file("home/.cache/cach\xc3\xa9\xff/blob", 9000);
    account.tree.file("home/.cache/cach\xc3\xa9\xfe/blob", 5000);
    scan();
    const JunkItem *keep = item("cach\xc3\xa9\xfe");
    ASSERT_NE(keep, nullptr);
    store.toggle(*keep); // untick the twin
    services.answers = {true};
    store.cleanSelected();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));

    EXPECT_EQ(store.message(), QStringLiteral("Limpieza completada."));
    EXPECT_EQ(services.trashed, std::vector<std::string>{doomed});
    EXPECT_FALSE(exists(doomed));
    EXPECT_TRUE(exists(twin + "/blob"));
    EXPECT_TRUE(exists(trashFolder() + "/files/cach\xc3\xa9\xff/blob"));
    EXPECT_EQ(recordedPath("cach\xc3\xa9\xff"), doomed);
    const std::string list = gioTrash({QStringLiteral("--list")});
    EXPECT_NE(list.find("trash:///cach%C3%A9%FF\t"), std::string::npos) << list;
    EXPECT_EQ(list.find("%FE"), std::string::npos) << list;
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].path, twin);
}

TEST_F(JunkTrashTest, ACacheFolderSwappedForALinkBeforeTheConfirmationMovesNothingOutside) {
    // The cache folder lies below the home folder, as ~/.cache does.
    const std::string base = home + "/cuenta";
    const std::string cache = base + "/.cache";
    const std::string documents = base + "/Documentos";
    std::filesystem::create_directories(cache + "/informe");
    std::filesystem::create_directories(documents + "/informe");
    TestSupport::JunkAccount::writeFile(cache + "/informe/blob", pattern(30000, 3));
    TestSupport::JunkAccount::writeFile(documents + "/informe/tesis.odt", pattern(9000, 4));
    account.point("XDG_CACHE_HOME", cache);
    scan();
    ASSERT_NE(item("informe"), nullptr);
    ASSERT_EQ(item("informe")->path, cache + "/informe");

    // Between the scan and the confirmation the cache folder becomes a link to the documents.
    ASSERT_EQ(::rename(cache.c_str(), (base + "/cache-antigua").c_str()), 0);
    ASSERT_EQ(::symlink("Documentos", cache.c_str()), 0);
    services.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));

    EXPECT_EQ(store.message(),
              QStringLiteral("Limpieza parcial: 1\u00a0elementos no se pudieron mover."));
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_TRUE(services.errors[0].contains(QStringLiteral("ya no es el elemento analizado")))
        << services.errors[0].toStdString();
    EXPECT_EQ(readFile(documents + "/informe/tesis.odt"), pattern(9000, 4));
    EXPECT_EQ(readFile(base + "/cache-antigua/informe/blob"), pattern(30000, 3));
    EXPECT_EQ(gioTrash({QStringLiteral("--list")}).find("informe"), std::string::npos);
    EXPECT_FALSE(exists(trashFolder() + "/files/informe"));
    EXPECT_FALSE(exists(trashFolder() + "/info/informe.trashinfo"));
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_TRUE(store.isSelected(store.items()[0]));
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

// A tmpfs over a folder of the test, gone when the guard ends. The test binary runs in a mount
// namespace of its own (see main), so nothing outside it sees the mount.
class TmpfsMount {
public:
    explicit TmpfsMount(std::string at) : at_(std::move(at)) {
        if (!privateMounts) {
            error_ = EPERM;
            return;
        }
        mounted_ = ::mount("moravik-test", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=4m,mode=0755") == 0;
        error_ = errno;
    }
    ~TmpfsMount() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;
    bool mounted() const { return mounted_; }
    int error() const { return error_; }

private:
    std::string at_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST_F(JunkTrashTest, AnItemWhereNoTrashCanBeMadeFailsIsCountedAndStays) {
    const std::string old = account.tree.file("tmp/old-build", 12000);
    account.tree.age("tmp/old-build", 3 * kDay);
    account.tree.file("home/.cache/com.example.Viewer/blob", 20000);
    scan();
    ASSERT_EQ(store.items().size(), 2u);
    ASSERT_NE(item("old-build"), nullptr);
    // Between the scan and the cleaning the temporary folder becomes a tmpfs, where GIO makes no
    // Trash and must not delete.
    TmpfsMount tmpfs(account.temporary());
    if (!tmpfs.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tmpfs.error());
    const std::string contents = pattern(12000, 7);
    TestSupport::JunkAccount::writeFile(old, contents);
    services.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));

    EXPECT_EQ(store.message(),
              QStringLiteral("Limpieza parcial: 1\u00a0elementos no se pudieron mover."));
    EXPECT_EQ(services.trashed.size(), 2u);
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_FALSE(services.errors[0].isEmpty());
    EXPECT_TRUE(exists(old));
    EXPECT_EQ(readFile(old), contents);
    EXPECT_FALSE(exists(account.temporary(".Trash-" + std::to_string(::getuid()))));
    EXPECT_FALSE(exists(account.cache("com.example.Viewer")));
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].path, old);
    EXPECT_TRUE(store.isSelected(store.items()[0]));
    const std::string list = gioTrash({QStringLiteral("--list")});
    EXPECT_NE(list.find("trash:///com.example.Viewer\t"), std::string::npos) << list;
    EXPECT_EQ(list.find("old-build"), std::string::npos) << list;
}

TEST_F(JunkTrashTest, OldTemporaryEntriesOnATmpfsAreNotOffered) {
    // GIO refuses to trash on a tmpfs, so such entries could never be cleaned.
    TmpfsMount tmpfs(account.temporary());
    if (!tmpfs.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(tmpfs.error());
    account.tree.file("tmp/old-build", 12000);
    account.tree.file("tmp/old-session/state", 8000);
    account.tree.age("tmp/old-build", 3 * kDay);
    account.tree.age("tmp/old-session", 3 * kDay);
    account.tree.file("home/.cache/com.example.Viewer/blob", 20000);
    scan();

    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].path, account.cache("com.example.Viewer"));
    services.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_TRUE(services.errors.empty())
        << (services.errors.empty() ? std::string() : services.errors[0].toStdString());
    EXPECT_TRUE(exists(account.temporary("old-build")));
}

TEST_F(JunkTrashTest, NamesTooLongForTheTrashAreNotOffered) {
    // The Trash records each entry in "<name>.trashinfo", written as "<name>.trashinfo.XXXXXX"
    // first: a name of 255 or 239 bytes leaves no room for it, and GIO would fail (or write an
    // empty info file) on every cleaning. 238 bytes still fit.
    const std::string longest(255, 'c');
    const std::string tooLong(239, 'd');
    const std::string fits(238, 'e');
    account.tree.file("home/.cache/" + longest, 20000);
    account.tree.file("home/.cache/" + tooLong + "/blob", 16000);
    account.tree.file("home/.cache/" + fits + "/blob", 12000);
    scan();

    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].path, account.cache(fits));
    services.answers = {true};
    store.cleanAllSafe();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.isCleaning(); }));
    EXPECT_TRUE(services.errors.empty())
        << (services.errors.empty() ? std::string() : services.errors[0].toStdString());
    EXPECT_TRUE(exists(account.cache(longest)));
    EXPECT_TRUE(exists(account.cache(tooLong)));
    EXPECT_FALSE(exists(account.cache(fits)));
}

} // namespace
} // namespace moravik

int main(int argc, char **argv) {
    // A mount namespace of our own, made while the process has one thread: the tmpfs test's
    // mount stays private to this process and ends with it. Without the privilege the test
    // skips.
    moravik::privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(moravik::TestSupport::isolatedAccount());
    return RUN_ALL_TESTS();
}
