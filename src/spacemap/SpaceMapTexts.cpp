/*
 * Builds the Spanish sentences and figures of the space-map screen from plain numbers and paths.
 * Each function depends on its arguments alone and keeps no state, so they can be called in any
 * order. Counts and sizes go through Formatters with the caller's locale, while the link and
 * skipped counts are written as plain digits. The two confirmation texts reuse the shorter pieces,
 * so a change to otherNames or folderDetail also shows up inside those sentences.
 */
#include "spacemap/SpaceMapTexts.h"

#include "common/Formatters.h"

#include <algorithm>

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
    // Only a missing value gives the dash; a largest file of 0 bytes is still formatted as a size.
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
    // A count of 0 is treated like 1, as a file with a single name.
    if (linkCount <= 1)
        return {};
    return QString::number(linkCount) + Formatters::kNumberSpace + QStringLiteral("nombres");
}

QString trashConfirmation(std::uint32_t linkCount) {
    const QString always = QStringLiteral("Moravik nunca borra archivos sin esta confirmación.");
    if (linkCount <= 1)
        return always;
    // The same limit as in otherNames has been passed here, so its text is never empty in this
    // sentence.
    return QStringLiteral("Este archivo tiene ") + otherNames(linkCount) +
           QStringLiteral(": su espacio vuelve solo cuando no queda ninguno, y la papelera se "
                          "ha vaciado. ") +
           always;
}

QString share(std::int64_t part, std::int64_t whole, const QLocale &locale) {
    // Leaving here on a zero or negative whole also keeps the division below from dividing by
    // zero.
    if (part <= 0 || whole <= 0)
        return QStringLiteral("0") + Formatters::kNumberSpace + QStringLiteral("%");
    // Converted to double before multiplying, so 100 times a large byte count cannot overflow an
    // integer.
    const double percent = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    // Tested before rounding: 7 of 1000 is 0.7, which would otherwise show as 1.
    if (percent < 1.0)
        return QStringLiteral("<1") + Formatters::kNumberSpace + QStringLiteral("%");
    // Adding 0.5 and cutting off the fraction rounds to the nearest whole: 12.4 becomes 12.9 and
    // shows 12, 12.5 becomes 13. The cap keeps a part larger than its whole at 100.
    return locale.toString(static_cast<qint64>(std::min(100.0, percent + 0.5))) +
           Formatters::kNumberSpace + QStringLiteral("%");
}

QString folderDetail(std::int64_t files, bool unreadableBelow, const QLocale &locale) {
    // Only exactly 1 takes the singular; 0 reads "archivos".
    QString text = Formatters::count(files, locale) + Formatters::kNumberSpace +
                   (files == 1 ? QStringLiteral("archivo") : QStringLiteral("archivos"));
    if (unreadableBelow)
        text += QStringLiteral(" · sin leer por completo");
    return text;
}

QString folderTrashConfirmation(std::int64_t size, std::int64_t files, const QLocale &locale) {
    // Passing false keeps the note about unread content out of the middle of this sentence.
    return QStringLiteral("La carpeta ocupa ") + Formatters::size(size, locale) +
           QStringLiteral(" en ") + folderDetail(files, false, locale) +
           QStringLiteral(". Moravik nunca borra archivos sin esta confirmación.");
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
