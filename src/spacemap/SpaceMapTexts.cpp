#include "spacemap/SpaceMapTexts.h"

#include "common/Formatters.h"

namespace moravik::SpaceMapTexts {

QString status(bool isScanning, std::int64_t scannedCount, std::int64_t skippedCount,
               const QLocale &locale) {
    if (isScanning)
        return QStringLiteral("Analizando… ") + Formatters::count(scannedCount, locale) +
               Formatters::kNumberSpace + QStringLiteral("archivos");
    return QStringLiteral("Análisis completado · ") + QString::number(skippedCount) +
           Formatters::kNumberSpace + QStringLiteral("elementos no accesibles");
}

QString failedStatus() {
    return QStringLiteral("Análisis no completado");
}

QString analysedSize(std::int64_t totalSize, const QLocale &locale) {
    return Formatters::size(totalSize, locale);
}

QString fileCount(std::int64_t count, const QLocale &locale) {
    return Formatters::count(count, locale);
}

QString largestFile(std::optional<std::int64_t> largestSize, const QLocale &locale) {
    if (!largestSize)
        return QStringLiteral("—");
    return Formatters::size(*largestSize, locale);
}

QString subtitle(const std::optional<QString> &rootPath) {
    if (!rootPath)
        return QStringLiteral("Elige una carpeta para empezar");
    return *rootPath;
}

} // namespace moravik::SpaceMapTexts
