#pragma once
// Where the bubble map draws its bubbles: a sunflower spiral around the area's centre, each
// bubble's diameter growing with the square root of its file's share of the largest file.

#include <cstdint>
#include <span>
#include <vector>

namespace moravik {

struct Bubble {
    double x = 0; // centre, from the drawing area's left edge
    double y = 0; // centre, from the top edge, growing downwards
    double diameter = 0;
    bool showsName = false;
};

namespace BubbleLayout {

inline constexpr int maxBubbles = 14;
inline constexpr double goldenAngle = 2.399963; // six decimals on purpose: the positions are fixed
inline constexpr double minDiameter = 42;
inline constexpr double maxWidthShare = 0.34;
inline constexpr double nameAbove = 85; // strictly greater shows the name

// The reference size: the first (largest) size, at least 1.
std::int64_t referenceSize(std::span<const std::int64_t> sizes);

double diameter(std::int64_t size, std::int64_t reference, double width);
void centre(int index, double width, double height, double &x, double &y);

// One bubble per size, for at most the first `maxBubbles` sizes, which come largest first.
std::vector<Bubble> layout(std::span<const std::int64_t> sizes, double width, double height);

} // namespace BubbleLayout
} // namespace moravik
