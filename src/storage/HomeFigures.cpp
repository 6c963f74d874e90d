/*
 * Computes the home screen's figures from category sizes and volume data, as functions without
 * state. segmentWidths gives the bar's widths, and segmentOffsets must be given those same widths
 * to place the segments. The geometry functions also accept a zero, negative or non-finite width,
 * as a layout may pass before it has settled.
 */
#include "storage/HomeFigures.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace moravik::HomeFigures {

namespace {
constexpr std::array<std::string_view, 7> kPalette = {"pink", "purple", "blue", "orange",
                                                      "mint", "red",    "gray"};
}

std::size_t colorIndex(std::size_t position) {
    return position % kPalette.size();
}
std::string_view colorName(std::size_t position) {
    return kPalette[colorIndex(position)];
}

std::vector<double> segmentWidths(std::span<const StorageCategory> categories, double barWidth) {
    // Summed in doubles: a sum of int64 sizes could overflow, and the ratio is a double anyway.
    double total = 0;
    for (const auto &c : categories)
        total += static_cast<double>(std::max<std::int64_t>(0, c.size));
    // Sizes are whole bytes, so this happens just when no category holds any, and avoids dividing
    // zero by zero.
    if (total < 1)
        total = 1;
    const double width = std::isfinite(barWidth) ? std::max(0.0, barWidth) : 0.0;
    std::vector<double> widths;
    widths.reserve(categories.size());
    for (const auto &c : categories) {
        const double share =
            width * (static_cast<double>(std::max<std::int64_t>(0, c.size)) / total);
        // For sizes 1, 999 and 0 in a bar of 100 the widths are 2, 99.9 and 0: the minimum can
        // make the sum exceed barWidth.
        widths.push_back(std::max(c.size > 0 ? kMinimumSegment : 0.0, share));
    }
    return widths;
}

std::vector<double> segmentOffsets(std::span<const double> widths) {
    std::vector<double> offsets;
    offsets.reserve(widths.size());
    double x = 0;
    bool first = true;
    for (double width : widths) {
        // The gap goes before a visible segment that follows another one: widths 10, 0, 5 start at
        // 0, 10 and 12.
        if (width > 0 && !first)
            x += kSegmentGap;
        offsets.push_back(x);
        if (width > 0) {
            x += width;
            first = false;
        }
    }
    return offsets;
}

int legendColumns(double width) {
    if (!std::isfinite(width))
        return 1;
    // One gap is added to the width because n columns need only n - 1 gaps: 432 gives 444 / 222 =
    // 2 columns, 431 gives 1.
    const double fit = std::floor((width + kLegendGap) / (kLegendColumnMinimum + kLegendGap));
    // Clamped while still a double, since converting one beyond int's range is undefined.
    return static_cast<int>(std::clamp(fit, 1.0, 1e6));
}

double usageFill(const VolumeInfo &volume) {
    return std::clamp(volume.usedFraction(), 0.0, 1.0);
}

int occupiedPercent(const VolumeInfo &volume) {
    if (volume.total <= 0)
        return 0;
    // used × 100 can overflow 64 bits on very large volumes, hence the 128-bit product.
    const __int128 percent = static_cast<__int128>(volume.used()) * 100 / volume.total;
    return static_cast<int>(std::clamp<__int128>(percent, 0, 100));
}

QString volumeName(const VolumeInfo &volume) {
    if (volume.name.empty())
        return textOf(kFallbackVolumeName);
    return displayText(volume.name);
}

std::string_view volumeIcon(const VolumeInfo &volume) {
    return volume.isStartupVolume() ? "internaldrive.fill" : "externaldrive.fill";
}

QString usedOfTotal(const VolumeInfo &volume, const QLocale &locale) {
    return Formatters::size(volume.used(), locale) + QStringLiteral(" usados de ") +
           Formatters::size(volume.total, locale);
}

QString availableAndOccupied(const VolumeInfo &volume, const QLocale &locale) {
    return Formatters::size(volume.available, locale) + QStringLiteral(" disponibles · ") +
           QString::number(occupiedPercent(volume)) + QStringLiteral("% ocupado");
}

} // namespace moravik::HomeFigures
