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

QString otherNames(std::uint32_t linkCount) {
    if (linkCount <= 1)
        return {};
    return QString::number(linkCount) + Formatters::kNumberSpace + QStringLiteral("nombres");
}

QString trashConfirmation(std::uint32_t linkCount) {
    const QString always = QStringLiteral("Moravik nunca borra archivos sin esta confirmación.");
    if (linkCount <= 1)
        return always;
    return QStringLiteral("Este archivo tiene ") + otherNames(linkCount) +
           QStringLiteral(": su espacio vuelve solo cuando no queda ninguno, y la papelera se "
                          "ha vaciado. ") +
           always;
}

} // namespace moravik::SpaceMapTexts
