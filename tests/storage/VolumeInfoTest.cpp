/*
 * Checks the capacity arithmetic of a volume and the choice and order of the volumes shown.
 * Made-up attributes go through fromAttributes one at a time, and through volumesFrom as a list,
 * so those tests need no particular disk. Volumes built by hand test the derived values without
 * that first filter. The last test reads the real machine and can therefore check only general
 * rules.
 */
#include "storage/StorageOverviewScanner.h"
#include "storage/VolumeInfo.h"

#include <gtest/gtest.h>

#include <limits>

namespace moravik {
namespace {

using FileSystem::VolumeAttributes;
using Read = std::vector<std::optional<VolumeAttributes>>;
constexpr auto kNone = std::nullopt;

// The name comes last and may be omitted, in which case the volume is named after its path.
VolumeAttributes attrs(std::string path, std::optional<std::int64_t> total,
                       std::optional<std::int64_t> available,
                       std::optional<std::string> name = kNone) {
    return {std::move(path), std::move(name), total, available};
}

// An empty expected value means the volume is left out; usedFraction is then not looked at and can
// keep its default.
struct BuildCase {
    const char *what;
    VolumeAttributes read;
    std::optional<VolumeInfo> expected;
    double usedFraction = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BuildCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const BuildCase &c, std::ostream *os) {
    *os << c.what;
}

class VolumeBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(VolumeBuild, FromOneReadOfAttributes) {
    const auto &c = GetParam();
    const auto v = VolumeInfo::fromAttributes(c.read);
    // Stops at a mismatch, so the checks below run only on the volume the case describes.
    ASSERT_EQ(v, c.expected);
    if (v) {
        EXPECT_DOUBLE_EQ(v->usedFraction(), c.usedFraction);
        EXPECT_GE(v->used(), 0);
        EXPECT_LE(v->used(), v->total);
    }
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The fraction is used over total: (500 - 80) / 500 = 0.84. A negative available figure is raised
// to 0, but one above the total is kept as read: with 150 of 100 the difference would be -50, and
// used() gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeBuild,
    ::testing::Values(BuildCase{"plain volume, named after its last component",
                                attrs("/media/ana/USB", 500, 80),
                                VolumeInfo{"/media/ana/USB", "USB", 500, 80}, 0.84},
                      BuildCase{"the root is named \"/\"", attrs("/", 100, 25),
                                VolumeInfo{"/", "/", 100, 25}, 0.75},
                      BuildCase{"a label wins over the path", attrs("/mnt/x", 10, 5, "Datos"),
                                VolumeInfo{"/mnt/x", "Datos", 10, 5}, 0.5},
                      BuildCase{"no total: left out", attrs("/mnt/a", kNone, 5), std::nullopt},
                      BuildCase{"total 0: left out", attrs("/mnt/a", 0, 0), std::nullopt},
                      BuildCase{"negative total: left out", attrs("/mnt/a", -4, 0), std::nullopt},
                      BuildCase{"available as read", attrs("/mnt/a", 100, 10),
                                VolumeInfo{"/mnt/a", "a", 100, 10}, 0.9},
                      BuildCase{"available missing: 0, used fraction 1",
                                attrs("/mnt/a", 100, kNone), VolumeInfo{"/mnt/a", "a", 100, 0},
                                1.0},
                      BuildCase{"available above total: used 0", attrs("/mnt/a", 100, 150),
                                VolumeInfo{"/mnt/a", "a", 100, 150}, 0.0},
                      BuildCase{"negative available: 0", attrs("/mnt/a", 100, -7),
                                VolumeInfo{"/mnt/a", "a", 100, 0}, 1.0},
                      BuildCase{"huge capacities do not overflow", attrs("/mnt/a", kMax, 0),
                                VolumeInfo{"/mnt/a", "a", kMax, 0}, 1.0}));

// These volumes do not pass through fromAttributes, so used() and usedFraction() must cope by
// themselves with totals of 0 or less.
TEST(VolumeInfoDerived, UsedIsNeverNegativeAndFractionIsZeroWithoutTotal) {
    EXPECT_EQ((VolumeInfo{"/x", "x", 10, 20}.used()), 0);
    EXPECT_EQ((VolumeInfo{"/x", "x", 0, 0}.usedFraction()), 0.0);
    EXPECT_EQ((VolumeInfo{"/x", "x", -5, 0}.usedFraction()), 0.0);
    // 10 minus the smallest 64-bit value does not fit in 64 bits; the expected answer is 0.
    EXPECT_EQ((VolumeInfo{"/x", "x", 10, std::numeric_limits<std::int64_t>::min()}.used()), 0);
    EXPECT_EQ((VolumeInfo{"/x", "x", 1, 1}.id()), "/x");
    EXPECT_EQ((VolumeInfo{"/media/a b", "", 1, 1}.url()), "file:///media/a%20b");
}

std::vector<std::string> paths(const std::vector<VolumeInfo> &volumes) {
    std::vector<std::string> out;
    for (const auto &v : volumes)
        out.push_back(v.path);
    return out;
}

TEST(VolumesFrom, RootComesFirstAndTheOthersKeepTheirOrder) {
    // The root is third and the others are out of alphabetical order, so sorting by path would be
    // noticed.
    const Read read{attrs("/media/b", 10, 1), attrs("/media/a", 10, 1), attrs("/", 10, 1),
                    attrs("/media/c", 10, 1)};
    EXPECT_EQ(paths(StorageOverviewScanner::volumesFrom(read)),
              (std::vector<std::string>{"/", "/media/b", "/media/a", "/media/c"}));
}

TEST(VolumesFrom, UnreadableAndCapacityLessVolumesAreLeftOut) {
    // Covers a total of 0, an entry that could not be read, and a missing total even though
    // available is known.
    const Read read{attrs("/media/zero", 0, 0), std::nullopt, attrs("/media/none", kNone, 3),
                    attrs("/media/ok", 10, 1), attrs("/", 10, 1)};
    EXPECT_EQ(paths(StorageOverviewScanner::volumesFrom(read)),
              (std::vector<std::string>{"/", "/media/ok"}));
    // With nothing usable the list stays empty; no root entry is made up.
    EXPECT_TRUE(StorageOverviewScanner::volumesFrom(Read{}).empty());
    EXPECT_TRUE(StorageOverviewScanner::volumesFrom(Read{std::nullopt}).empty());
}

TEST(Volumes, ThisMachineListsTheRootFirst) {
    const auto volumes = StorageOverviewScanner::volumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().path, "/");
    for (const auto &v : volumes) {
        EXPECT_GT(v.total, 0) << v.path;
        EXPECT_GE(v.available, 0) << v.path;
        EXPECT_FALSE(v.name.empty()) << v.path;
    }
}

} // namespace
} // namespace moravik
