/*
 * Checks which mounts are offered as volumes, how device labels are decoded and how capacities are
 * read without waiting forever for a dead mount. The display tests feed hand-written tables to
 * displayedMounts() and shouldDisplay(), so their results do not depend on the machine, while the
 * comparison with GIO and the test of mountedVolumes() read its real mounts. The capacity queries
 * are told apart by mount path, and a gate that the test opens itself plays the part of a file
 * system that does not answer.
 */
#include <gio/gunixmounts.h>

#include "platform/CapacityQuery.h"
#include "platform/Volumes.h"

#include "TempTree.h"

#include "Gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace moravik::FileSystem {
namespace {

using Table = std::vector<MountEntry>;

// Keeps the order of the mounts, because the order is part of what the cases check.
std::vector<std::string> paths(const std::vector<MountEntry> &mounts) {
    std::vector<std::string> out;
    for (const auto &m : mounts)
        out.push_back(m.mountPath);
    return out;
}

// `table` tells apart a table that could not be had (nullopt) from one with no entries; both must
// still give the root.
struct DisplayCase {
    const char *what;
    std::optional<Table> table;
    std::vector<std::string> expected;
};

void PrintTo(const DisplayCase &c, std::ostream *os) {
    *os << c.what;
}

class DisplayedMounts : public ::testing::TestWithParam<DisplayCase> {};

// Compares whole lists, so a missing, extra or misplaced mount fails alike.
TEST_P(DisplayedMounts, RootFirstDisplayedOnlyEachFileSystemOnce) {
    EXPECT_EQ(paths(displayedMounts(GetParam().table)), GetParam().expected) << GetParam().what;
}

// The last value is the entry's own display flag. It is false for the root, so the root's place in
// every expected list cannot come from the flag.
const MountEntry kRoot{"/", "/dev/sda2", "btrfs", false};
const MountEntry kUsb{"/media/ana/USB", "/dev/sdb1", "vfat", true};
const MountEntry kCard{"/media/ana/Card", "/dev/sdc1", "exfat", true};

// Entries with the same source count as one file system and the first one stays: /dev/sdb1 at
// /home/ana/usb is dropped in favour of /media/ana/USB. Sources such as "tmpfs" name no particular
// file system, so two of them are both listed. A path that appears twice gives one row even when
// the sources differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayedMounts,
    ::testing::Values(
        DisplayCase{"no mount table: the root alone", std::nullopt, {"/"}},
        DisplayCase{"an empty table: the root alone", Table{}, {"/"}},
        DisplayCase{
            "a table without the root still lists it first", Table{kUsb}, {"/", kUsb.mountPath}},
        DisplayCase{"root third and hidden by the display rule comes first, others keep order",
                    Table{kUsb, kCard, kRoot},
                    {"/", kUsb.mountPath, kCard.mountPath}},
        DisplayCase{"mounts the rule hides are left out",
                    Table{kRoot,
                          {"/boot", "/dev/sda1", "ext4", false},
                          {"/run/user/1000", "tmpfs", "tmpfs", false},
                          kUsb},
                    {"/", kUsb.mountPath}},
        DisplayCase{"a bind mount of a shown disk is listed once, at its first place",
                    Table{kRoot, kUsb, {"/home/ana/usb", "/dev/sdb1", "vfat", true}},
                    {"/", kUsb.mountPath}},
        DisplayCase{"a btrfs subvolume of the root's device is the root's file system",
                    Table{kRoot, {"/home/ana/data", "/dev/sda2", "btrfs", true}},
                    {"/"}},
        DisplayCase{"one network export mounted twice is listed once",
                    Table{kRoot,
                          {"/media/ana/nas", "nas:/export", "nfs4", true},
                          {"/home/ana/nas", "nas:/export", "nfs4", true}},
                    {"/", "/media/ana/nas"}},
        DisplayCase{"pseudo sources name a new file system each time",
                    Table{kRoot,
                          {"/home/ana/a", "tmpfs", "tmpfs", true},
                          {"/home/ana/b", "tmpfs", "tmpfs", true}},
                    {"/", "/home/ana/a", "/home/ana/b"}},
        DisplayCase{"a path mounted over twice is listed once",
                    Table{kRoot, kUsb, {"/media/ana/USB", "/dev/sdd1", "ext4", true}},
                    {"/", kUsb.mountPath}}));

// A later entry of the table covers an earlier one at the same path, so the row must describe the
// later one: /dev/vda rather than rootfs, /dev/sdd1 rather than /dev/sdb1. The cases above compare
// paths only and could not tell these apart.
TEST(DisplayedMountsTopmost, PathMountedOverKeepsTheTopmostMount) {
    const auto shown = displayedMounts(Table{{"/", "rootfs", "rootfs", false},
                                             kUsb,
                                             {"/", "/dev/vda", "ext4", false},
                                             {"/media/ana/USB", "/dev/sdd1", "ext4", true}});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].source, "/dev/vda");
    EXPECT_EQ(shown[1].source, "/dev/sdd1");
}

// `shown` is the rule's expected answer for the viewer kAna. Entries that leave out the trailing
// flags take their defaults.
struct RuleCase {
    const char *what;
    MountEntry entry;
    bool shown;
};

void PrintTo(const RuleCase &c, std::ostream *os) {
    *os << c.what;
}

class DisplayRule : public ::testing::TestWithParam<RuleCase> {};

// Name and home folder, then whether the viewer can read every folder, which decides about other
// users' disks.
const MountViewer kAna{"ana", "/home/ana", false};

// Passes the entry and the viewer only. The pairs ana/anabel among the cases make sure that whole
// path components are compared, not just their beginning.
TEST_P(DisplayRule, DecidesFromTheTableAlone) {
    EXPECT_EQ(shouldDisplay(GetParam().entry, kAna), GetParam().shown) << GetParam().what;
}

// None of these mount points exists here: a rule that looked at the disk would hide them all.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayRule,
    ::testing::Values(
        RuleCase{"a disk udisks mounted for the user", kUsb, true},
        RuleCase{"a FUSE disk for the user", {"/media/ana/NTFS", "/dev/sdb2", "fuseblk"}, true},
        RuleCase{"a mount right in /media", {"/media/cdrom0", "/dev/sr0", "iso9660"}, true},
        RuleCase{"another user's disk", {"/media/luis/USB", "/dev/sdb1", "vfat"}, false},
        RuleCase{"deeper in the user's folder", {"/media/ana/a/b", "/dev/sdb3", "ext4"}, true},
        RuleCase{
            "under /run/media of the user", {"/run/media/ana/Card", "/dev/sdc1", "exfat"}, true},
        RuleCase{"under /run/media of another user",
                 {"/run/media/luis/Card", "/dev/sdc1", "vfat"},
                 false},
        RuleCase{"under /run/media of a user whose name begins the same",
                 {"/run/media/anabel/Card", "/dev/sdc1", "vfat"},
                 false},
        RuleCase{"a network share in the home folder", {"/home/ana/nas", "nas:/x", "nfs4"}, true},
        RuleCase{"the home folder itself", {"/home/ana", "/dev/sda3", "ext4"}, false},
        RuleCase{"a folder beside the home whose name begins the same",
                 {"/home/anabel/x", "/dev/sda4", "ext4"},
                 false},
        RuleCase{"below a hidden folder", {"/home/ana/.cache/doc", "portal", "fuse.portal"}, false},
        RuleCase{"a hidden mount in /media", {"/media/ana/.snap", "/dev/sdb1", "ext4"}, false},
        RuleCase{"elsewhere", {"/srv/data", "/dev/sdd1", "xfs"}, false},
        RuleCase{"the root (listed by displayedMounts anyway)", kRoot, false},
        RuleCase{"a mount of the system's own in /media",
                 {"/media/ana/sys", "sysfs", "sysfs", false, true},
                 false}));

// Only the last flag differs between the two viewers, so neither the name "root" nor its home can
// be what opens up the other user's disk.
TEST(DisplayRuleViewer, WhoReadsEveryFolderSeesOtherUsersDisks) {
    const MountEntry other{"/media/luis/USB", "/dev/sdb1", "vfat"};
    EXPECT_TRUE(shouldDisplay(other, MountViewer{"root", "/root", true}));
    EXPECT_FALSE(shouldDisplay(other, MountViewer{"root", "/root", false}));
}

// On this machine's mounts, none of them stuck, the rule and GIO's own agree.
TEST(MountTable, AgreesWithGioOnThisMachinesMounts) {
    const auto table = mountTable();
    ASSERT_TRUE(table.has_value());
    std::map<std::string, bool> gio;
    GList *mounts = g_unix_mounts_get(nullptr);
    for (GList *l = mounts; l; l = l->next) {
        auto *m = static_cast<GUnixMountEntry *>(l->data);
        // The path is copied into the map's key, so it outlives the list freed below. If GIO lists
        // a path more than once, the flag of the last entry stays.
        gio[g_unix_mount_get_mount_path(m)] = g_unix_mount_guess_should_display(m);
    }
    // The caller owns both the list and its entries, so each entry is released along with the
    // list.
    g_list_free_full(mounts, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
    ASSERT_FALSE(gio.empty());
    for (const auto &e : *table) {
        // Must be fatal: operator[] on the next line would otherwise add the missing path with the
        // value false and compare against that. The check goes one way only; mounts that just GIO
        // lists are not reported.
        ASSERT_TRUE(gio.contains(e.mountPath)) << e.mountPath;
        EXPECT_EQ(e.shouldDisplay, gio[e.mountPath]) << e.mountPath;
    }
}

// The decision rests on the type's name alone. fuseblk counts although its disk is local, because
// a user-space process has to answer for it; an empty type counts as local.
TEST(MayHang, NetworkAndFuseButNotLocalFileSystems) {
    for (const char *t :
         {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "fuse.gvfsd-fuse", "fuseblk", "9p", "ceph"})
        EXPECT_TRUE(mayHang(t)) << t;
    for (const char *t : {"ext4", "btrfs", "xfs", "vfat", "exfat", "ntfs3", "tmpfs", "overlay", ""})
        EXPECT_FALSE(mayHang(t)) << t;
}

// The doubled backslash puts a literal \x20 in the input, four characters that become one byte. An
// escape that is cut short or has no hex digits is kept as it stands, and the decoded bytes need
// not be UTF-8.
TEST(DecodeUdevName, EscapesBecomeBytes) {
    EXPECT_EQ(decodeUdevName("My\\x20Disk"), "My Disk");
    EXPECT_EQ(decodeUdevName("a\\x2fb"), "a/b");
    EXPECT_EQ(decodeUdevName("raw\\xff"), "raw\xff");
    EXPECT_EQ(decodeUdevName("cut\\x2"), "cut\\x2");
    EXPECT_EQ(decodeUdevName("not\\xzz"), "not\\xzz");
    EXPECT_EQ(decodeUdevName("Datos"), "Datos");
}

TEST(LabelsByDevice, MapsEachLinkTargetToItsDecodedLabel) {
    TestSupport::TempTree tree;
    const std::string sda1 = tree.file("dev/sda1");
    const std::string dm0 = tree.file("dev/dm-0");
    // The target is relative to the link's own folder: two levels up from dev/disk/by-label is
    // dev, so this leads to dev/sda1.
    tree.symlink("dev/disk/by-label/Fotos\\x202024", "../../sda1");
    tree.symlink("dev/disk/by-label/cifrado", "../../dm-0");
    // A link to nothing has no device to map, so it must be left out of the result without
    // disturbing the others.
    tree.symlink("dev/disk/by-label/roto", "../../missing");
    const auto labels = labelsByDevice(tree.path("dev/disk/by-label"));
    // The expected keys are resolved paths, as the temp folder may itself be reached through a
    // link. realpath() allocates its result here; the map copies the strings, so they can be freed
    // right after it is built.
    char *a = ::realpath(sda1.c_str(), nullptr);
    char *b = ::realpath(dm0.c_str(), nullptr);
    const std::map<std::string, std::string> expected{{a, "Fotos 2024"}, {b, "cifrado"}};
    std::free(a);
    std::free(b);
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(labelsByDevice(tree.path("nowhere")).empty());
}

TEST(ReadCapacity, AFolderHasItsFileSystemsCapacityAndANonPathHasNone) {
    TestSupport::TempTree tree;
    const auto c = readCapacity(tree.root());
    ASSERT_TRUE(c.has_value());
    EXPECT_GT(c->total, 0);
    EXPECT_GE(c->available, 0);
    // Free space depends on the machine, so only the bounds can be checked.
    EXPECT_LE(c->available, c->total);
    EXPECT_FALSE(readCapacity(tree.path("missing")).has_value());
}

TEST(MountedVolumes, TheRootComesFirstWithItsCapacity) {
    const auto volumes = mountedVolumes();
    ASSERT_FALSE(volumes.empty());
    // An element can be empty, so the front one is checked before it is dereferenced.
    ASSERT_TRUE(volumes.front().has_value());
    EXPECT_EQ(volumes.front()->path, "/");
    // A missing capacity counts as 0 and fails the comparison instead of throwing.
    EXPECT_GT(volumes.front()->totalCapacity.value_or(0), 0);
}

// The path serves as the query's key and nothing is read from it. The 30 seconds are an upper
// limit; the wait ends as soon as the answer is there.
TEST(CapacityQuery, AnAnswerInTimeIsReturned) {
    const auto pending = startCapacityQuery("/test/answers", [] {
        return std::optional<Capacity>(Capacity{10, 4});
    });
    EXPECT_EQ(pending.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              (Capacity{10, 4}));
}

TEST(CapacityQuery, AHangingQueryIsGivenUpAndNotStartedAgainUntilItAnswers) {
    // Shared, and captured by value in the query, so both objects stay alive for a query that is
    // still running when the test has ended.
    auto gate = std::make_shared<TestSupport::Gate>();
    auto started = std::make_shared<std::atomic<int>>(0);
    const auto query = [gate, started] {
        ++*started;
        gate->pass();
        return std::optional<Capacity>(Capacity{100, 1});
    };
    const auto first = startCapacityQuery("/test/dead", query);
    // The gate is closed, so the query cannot answer and the wait has to end at its deadline,
    // empty.
    EXPECT_FALSE(first.waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));

    // Asked again while the first one still hangs: nothing new starts, and there is no answer.
    const auto second = startCapacityQuery("/test/dead", query);
    EXPECT_FALSE(second.waitUntil(std::chrono::steady_clock::now()));

    // Another mount is not held up by the dead one.
    const auto other = startCapacityQuery("/test/alive", [] {
        return std::optional<Capacity>(Capacity{5, 5});
    });
    EXPECT_EQ(other.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              (Capacity{5, 5}));

    gate->open();
    // Giving up did not discard the first query: the same handle can be waited on again and gets
    // the late answer.
    EXPECT_EQ(first.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              (Capacity{100, 1}));
    const auto third = startCapacityQuery("/test/dead", query);
    EXPECT_EQ(third.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              (Capacity{100, 1}));
    // The first and the third call ran the query; the second found one still pending. Once that
    // one had answered, the path was free for a new start, and the open gate lets it through.
    EXPECT_EQ(started->load(), 2);
}

} // namespace
} // namespace moravik::FileSystem
