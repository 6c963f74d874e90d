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

// "3 nombres" for a file with other names, else empty.
QString otherNames(std::uint32_t linkCount);

// The move-to-Trash confirmation's text; a file with other names frees its space only when
// every name is gone.
QString trashConfirmation(std::uint32_t linkCount);

// "12 %" of the parent, "<1 %" for a little above nothing; "0 %" for nothing.
QString share(std::int64_t part, std::int64_t whole, const QLocale &locale = QLocale());

// A folder row's detail: "1.234 archivos", then " · sin leer por completo" when something in
// it could not be read.
QString folderDetail(std::int64_t files, bool unreadableBelow, const QLocale &locale = QLocale());

// The move-to-Trash confirmation of a folder: its size and file count.
QString folderTrashConfirmation(std::int64_t size, std::int64_t files,
                                const QLocale &locale = QLocale());

// The same for a result read from an exported analysis: it names the exported folder (a path on
// the machine that wrote it) and says the result is imported; while it is read, the file.
QString importedSubtitle(const QString &rootPath, bool reading);

// The status line while an exported analysis is read.
QString importStatus(std::int64_t entriesRead, const QLocale &locale = QLocale());

} // namespace moravik::SpaceMapTexts
