/*
 * Checks the sizes and positions of the bubbles drawn for a list of files. A diameter grows with
 * the square root of a file's share of the largest one, from 52 to 152, and is then limited by the
 * width of the area. Positions start at the centre and move outwards along a spiral by index,
 * whatever the file's size.
 */
#include "spacemap/BubbleLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace moravik {
namespace {

struct Row {
    double diameter, x, y;
    bool showsName;
};

// The worked example: a 600 × 400 area, files of 1000, 250, 100, 40, 10, 1 and 0 bytes.
TEST(BubbleLayout, WorkedExampleToAHundredthOfAPoint) {
    // Diameters follow 52 + 100 × √(size / 1000): 250 bytes give 52 + 50 = 102, and 40 bytes give
    // 52 + 20 = 72.
    const std::vector<std::int64_t> sizes{1000, 250, 100, 40, 10, 1, 0};
    const std::vector<Row> expected{
        {152.00, 300.00, 200.00, true}, {102.00, 283.78, 214.86, true},
        {83.62, 302.72, 169.01, false}, {72.00, 323.18, 230.24, false},
        {62.00, 256.67, 192.34, false}, {55.16, 341.51, 173.60, false},
        {52.00, 286.01, 252.04, false},
    };
    const auto bubbles = BubbleLayout::layout(sizes, 600, 400);
    ASSERT_EQ(bubbles.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // Half a unit of the last decimal written in the table.
        EXPECT_NEAR(bubbles[i].diameter, expected[i].diameter, 0.005);
        EXPECT_NEAR(bubbles[i].x, expected[i].x, 0.005);
        EXPECT_NEAR(bubbles[i].y, expected[i].y, 0.005);
        EXPECT_EQ(bubbles[i].showsName, expected[i].showsName);
    }
}

TEST(BubbleLayout, NeverMoreThanFourteenBubbles) {
    std::vector<std::int64_t> sizes;
    for (int i = 20; i > 0; --i)
        sizes.push_back(i * 100);
    EXPECT_EQ(BubbleLayout::layout(sizes, 600, 400).size(), 14u);
    // Keeps the three largest, as the list was built in descending order.
    sizes.resize(3);
    const auto three = BubbleLayout::layout(sizes, 600, 400);
    ASSERT_EQ(three.size(), 3u);
    // Index 0 has distance zero, so the first bubble is exactly in the middle.
    EXPECT_DOUBLE_EQ(three[0].x, 300);
    EXPECT_DOUBLE_EQ(three[0].y, 200);
    EXPECT_TRUE(BubbleLayout::layout({}, 600, 400).empty());
}

struct DiameterCase {
    std::int64_t size, reference;
    double width, diameter;
};

class BubbleDiameter : public ::testing::TestWithParam<DiameterCase> {};

// The width cap applies first and the floor of 42 last: at width 100 the cap gives 34, which the
// floor raises to 42. At 130 the cap of 44.2 is above the floor and stands, though it is less than
// the natural minimum of 52.
TEST_P(BubbleDiameter, CapAndFloor) {
    const auto c = GetParam();
    EXPECT_NEAR(BubbleLayout::diameter(c.size, c.reference, c.width), c.diameter, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, BubbleDiameter,
                         ::testing::Values(DiameterCase{1000, 1000, 1000, 152}, // natural, uncapped
                                           DiameterCase{1000, 1000, 400, 136},  // 34 % of 400
                                           DiameterCase{1000, 1000, 100, 42}, // floor wins over 34
                                           DiameterCase{1, 1000, 100,
                                                        42}, // every bubble at the floor
                                           DiameterCase{0, 1, 1000, 52},  // ratio 0
                                           DiameterCase{0, 1, 130, 44.2}, // 0.34 × 130 below 52
                                           DiameterCase{1, 4, 500, 102}));

TEST(BubbleLayout, LargestFileOfZeroBytesCountsAsOne) {
    const std::vector<std::int64_t> zeros{0, 0};
    // A reference of 1 avoids dividing zero by zero; each ratio is then 0 and the diameter 52.
    EXPECT_EQ(BubbleLayout::referenceSize(zeros), 1);
    for (const auto &b : BubbleLayout::layout(zeros, 600, 400))
        EXPECT_DOUBLE_EQ(b.diameter, 52);
}

TEST(BubbleLayout, NameOnlyAboveEightyFivePoints) {
    // A single bubble is min(152, 0.34 W): 85 exactly at W = 250, just above at W = 250.03.
    const std::vector<std::int64_t> one{5000};
    EXPECT_FALSE(BubbleLayout::layout(one, 250, 400)[0].showsName);
    const auto above = BubbleLayout::layout(one, 85.01 / 0.34, 400)[0];
    EXPECT_NEAR(above.diameter, 85.01, 1e-9);
    EXPECT_TRUE(above.showsName);
}

TEST(BubbleLayout, FourteenthBubbleSitsAtSpiralDistance) {
    std::vector<std::int64_t> sizes(14, 10);
    const auto b = BubbleLayout::layout(sizes, 600, 400);
    // The fourteenth bubble has index 13, so its distance is 0.055 × √13 × 400, about 79.32. With
    // equal sizes, only the index can set it apart.
    const double distance = std::hypot(b[13].x - 300, b[13].y - 200);
    EXPECT_NEAR(distance, 0.055 * std::sqrt(13.0) * 400, 1e-9);
}

} // namespace
} // namespace moravik
