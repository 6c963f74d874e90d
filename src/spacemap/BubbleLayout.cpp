/*
 * Turns sizes, largest first, into circles to draw. layout() fixes one reference from the first
 * size, then takes each diameter from the size and each centre from the index alone. No state is
 * kept, so equal input gives equal positions.
 */
#include "spacemap/BubbleLayout.h"

#include <algorithm>
#include <cmath>

namespace moravik::BubbleLayout {

std::int64_t referenceSize(std::span<const std::int64_t> sizes) {
    if (sizes.empty())
        return 1;
    return std::max<std::int64_t>(sizes.front(), 1);
}

double diameter(std::int64_t size, std::int64_t reference, double width) {
    // A negative size counts as 0, which keeps the root real; the reference is raised to 1 again
    // for direct callers, so the division never meets zero.
    const double ratio = std::sqrt(static_cast<double>(std::max<std::int64_t>(size, 0)) /
                                   static_cast<double>(std::max<std::int64_t>(reference, 1)));
    // A quarter of the reference gives ratio 0.5 and 102 here; a width of 200 then caps it at 68.
    const double natural = 52 + 100 * ratio;
    const double capped = std::min(natural, maxWidthShare * width);
    // The floor comes last and wins over the width cap.
    return std::max(capped, minDiameter);
}

void centre(int index, double width, double height, double &x, double &y) {
    const double angle = index * goldenAngle;
    // The square root spaces the spiral evenly: index 4 in 400 by 300 lies 33 from the middle.
    const double distance =
        index == 0 ? 0.0 : 0.055 * std::sqrt(static_cast<double>(index)) * std::min(width, height);
    x = width / 2 + std::cos(angle) * distance;
    y = height / 2 + std::sin(angle) * distance;
}

std::vector<Bubble> layout(std::span<const std::int64_t> sizes, double width, double height) {
    const std::size_t count = std::min<std::size_t>(sizes.size(), maxBubbles);
    const std::int64_t reference = referenceSize(sizes);
    std::vector<Bubble> bubbles(count);
    for (std::size_t i = 0; i < count; ++i) {
        Bubble &b = bubbles[i];
        b.diameter = diameter(sizes[i], reference, width);
        centre(static_cast<int>(i), width, height, b.x, b.y);
        b.showsName = b.diameter > nameAbove;
    }
    return bubbles;
}

} // namespace moravik::BubbleLayout
