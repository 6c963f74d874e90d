#pragma once
// The texts of the home screen's Trash card, computed here so that its view only binds.

#include "storage/TrashMeasurement.h"

#include <QLocale>
#include <QString>
#include <string_view>

namespace moravik::TrashFigures {

inline constexpr std::string_view kTitle = "Papelera";
inline constexpr std::string_view kIcon = "trash.fill";
inline constexpr std::string_view kMeasuring = "Midiendo la papelera…";
// What moving to the Trash does not do: the disk gets its space back only when it is emptied.
inline constexpr std::string_view kNote = "Este espacio vuelve a quedar libre cuando vacías la "
                                          "papelera desde el gestor de archivos.";
// Shown until a measurement ends: no size is claimed before one is known.
inline constexpr std::string_view kUnknownSize = "—";
// A measurement that could not end (no thread to be had, memory ran out) and no size before it.
inline constexpr std::string_view kNotMeasured = "No se ha podido medir la papelera.";

// The size the Trash card shows.
QString size(const TrashMeasurement::TrashSize &trash, const QLocale &locale = QLocale());

// What the size leaves out, one sentence for each part: files that also have names outside the
// Trash, entries that could not be read, volumes whose Trash did not answer. Empty when the
// size is the whole story.
QString leftOut(const TrashMeasurement::TrashSize &trash, const QLocale &locale = QLocale());

// The card for a screen reader: title, size, the note and what is left out.
QString accessibleDescription(const TrashMeasurement::TrashSize &trash,
                              const QLocale &locale = QLocale());

} // namespace moravik::TrashFigures
