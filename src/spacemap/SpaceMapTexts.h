#pragma once
// The texts of the space-map screen that are composed from the store's numbers.

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace moravik::SpaceMapTexts {

// "Analizando… 1.234 archivos" (grouped) while scanning, else
// "Análisis completado · 1234 elementos no accesibles" (plain digits, no singular form).
QString status(bool isScanning, std::int64_t scannedCount, std::int64_t skippedCount,
               const QLocale &locale = QLocale());

// The status after a scan that ended without a result (no thread, no memory).
QString failedStatus();

QString analysedSize(std::int64_t totalSize, const QLocale &locale = QLocale());
QString fileCount(std::int64_t count, const QLocale &locale = QLocale());
// "—" when there are no files.
QString largestFile(std::optional<std::int64_t> largestSize, const QLocale &locale = QLocale());

// The header's subtitle: the chosen folder's path, or the invitation to choose one.
QString subtitle(const std::optional<QString> &rootPath);

} // namespace moravik::SpaceMapTexts
