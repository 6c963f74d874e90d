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

QString importedSubtitle(const QString &rootPath, bool reading) {
    if (reading)
        return QStringLiteral("Abriendo el an\u00e1lisis ") + rootPath + QStringLiteral("\u2026");
    return rootPath + QStringLiteral(" \u00b7 an\u00e1lisis importado");
}

QString importStatus(std::int64_t entriesRead, const QLocale &locale) {
    return QStringLiteral("Leyendo el an\u00e1lisis\u2026 ") +
           Formatters::count(entriesRead, locale) + Formatters::kNumberSpace +
           QStringLiteral("elementos");
}

} // namespace moravik::SpaceMapTexts
