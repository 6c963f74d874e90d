#pragma once
// Every number and text the home screen shows, computed here so that its views only bind.

#include "storage/StorageCategory.h"
#include "storage/VolumeInfo.h"

#include <QLocale>
#include <QString>
#include <span>
#include <string_view>
#include <vector>

namespace moravik::HomeFigures {

// The screen's fixed texts.
inline constexpr std::string_view kTitle = "Estado de almacenamiento";
inline constexpr std::string_view kSubtitle = "Una vista general de tus discos y del espacio usado";
inline constexpr std::string_view kRefresh = "Actualizar";
inline constexpr std::string_view kRefreshIcon = "arrow.clockwise";
inline constexpr std::string_view kProgress = "Calculando tamaños… Puede tardar unos minutos";
inline constexpr std::string_view kHeading = "Uso del disco principal";
inline constexpr std::string_view kNote =
    "“Sistema y otros” es una estimación que incluye el sistema operativo, datos del sistema, "
    "instantáneas del sistema de archivos y archivos del usuario fuera de las carpetas mostradas.";
// Shown for a volume whose name is empty.
inline constexpr std::string_view kFallbackVolumeName = "Disco del sistema";

// Bar and legend geometry, in points.
inline constexpr double kSegmentGap = 2;
inline constexpr double kMinimumSegment = 2;
inline constexpr double kLegendColumnMinimum = 210;
inline constexpr double kLegendGap = 12;

// The category palette by position: pink, purple, blue, orange, mint, red, gray.
std::string_view colorName(std::size_t position);
std::size_t colorIndex(std::size_t position); // position modulo 7

// Widths of the category bar's segments for a bar `barWidth` wide: barWidth × size ÷ total
// (the gaps are not taken off barWidth), at least 2 points for a category holding any byte, 0
// for an empty one; all 0 when every size is 0.
std::vector<double> segmentWidths(std::span<const StorageCategory> categories, double barWidth);

// Where each segment starts, for the widths above: the segments that show follow one another
// from the bar's leading edge, 2 points apart. An empty one takes no room and no gap, so an
// empty category never shows as a wider gap between its neighbours.
std::vector<double> segmentOffsets(std::span<const double> widths);

// Columns of the legend in `width`: as many of at least 210 points, 12 apart, as fit; at least 1.
int legendColumns(double width);

// What part of a volume's usage bar is filled: usedFraction capped at 1.
double usageFill(const VolumeInfo &volume);

// used ÷ total as a whole percentage, cut toward zero (0.999 is 99, a full volume 100). Taken
// from the byte counts, so 29 bytes of 100 is 29, not 28 as 0.29 × 100 in doubles would give.
int occupiedPercent(const VolumeInfo &volume);

// The volume's name for display, kFallbackVolumeName when it is empty.
QString volumeName(const VolumeInfo &volume);
// "internaldrive.fill" for "/", "externaldrive.fill" for every other volume.
std::string_view volumeIcon(const VolumeInfo &volume);
// "420 GB usados de 500 GB".
QString usedOfTotal(const VolumeInfo &volume, const QLocale &locale = QLocale());
// "80 GB disponibles · 84% ocupado".
QString availableAndOccupied(const VolumeInfo &volume, const QLocale &locale = QLocale());

} // namespace moravik::HomeFigures
