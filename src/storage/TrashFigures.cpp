/*
 * Builds the sentences of the Trash card from a finished measurement. The screen reader text is
 * put together from the same size and left-out texts the card shows, so the two cannot drift
 * apart.
 */
#include "storage/TrashFigures.h"

#include "common/DisplayText.h"
#include "common/Formatters.h"
#include "storage/HomeFigures.h"

#include <QStringList>

namespace moravik::TrashFigures {

QString size(const TrashMeasurement::TrashSize &trash, const QLocale &locale) {
    return Formatters::size(trash.size, locale);
}

QString leftOut(const TrashMeasurement::TrashSize &trash, const QLocale &locale) {
    QStringList parts;
    // Each part that is zero or empty adds no sentence; with none added the join gives an empty
    // string, which accessibleDescription relies on.
    if (trash.heldElsewhere > 0)
        parts << QStringLiteral("Otros %1 son de archivos que también tienen un nombre fuera de "
                                "la papelera: vaciarla no los libera.")
                     .arg(Formatters::size(trash.heldElsewhere, locale));
    if (trash.unreadable > 0)
        parts << QStringLiteral("%1\u00a0elementos de la papelera no se pudieron leer y no están "
                                "contados.")
                     .arg(locale.toString(static_cast<qlonglong>(trash.unreadable)));
    if (!trash.silent.empty()) {
        QStringList names;
        for (const auto &volume : trash.silent)
            names << QStringLiteral("«") + HomeFigures::volumeName(volume) + QStringLiteral("»");
        // The parentheses let arg() fill whichever sentence is chosen; without them it would bind
        // to the plural one alone. Two silent volumes A and B read «A», «B».
        parts << (trash.silent.size() == 1
                      ? QStringLiteral("La papelera de %1 no responde y no está contada.")
                      : QStringLiteral("Las papeleras de %1 no responden y no están contadas."))
                     .arg(names.join(QStringLiteral(", ")));
    }
    return parts.join(QLatin1Char(' '));
}

QString accessibleDescription(const TrashMeasurement::TrashSize &trash, const QLocale &locale) {
    QString out = textOf(kTitle) + QStringLiteral(": ") + size(trash, locale) +
                  QStringLiteral(". ") + textOf(kNote);
    if (const QString rest = leftOut(trash, locale); !rest.isEmpty())
        out += QLatin1Char(' ') + rest;
    return out;
}

} // namespace moravik::TrashFigures
