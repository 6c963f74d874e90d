/*
 * Turns the cleaner's items, counts and byte totals into Spanish text ready to show. The functions
 * keep no state between calls and return a fresh string. Names, origins and folders pass through
 * displayText before they join a sentence, and the folders of rows and of scan warnings share
 * fromHome, so both abbreviate the home folder alike.
 */
#include "junk/JunkTexts.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "platform/PathBytes.h"
#include "platform/Places.h"

#include <QStringList>

namespace moravik::JunkTexts {

QString rowName(const JunkItem &item) {
    return displayText(item.name());
}

QString rowDetail(const JunkItem &item) {
    return textOf(rawValue(item.kind)) + QStringLiteral(" \u00b7 ") + displayText(item.origin);
}

namespace {

// `folder` with the home folder written "~".
QString fromHome(std::string_view folder) {
    const std::string home = Places::homeFolder();
    // The match must end at a slash or at the end of the folder: with home "/home/ana",
    // "/home/ana/x" becomes "~/x" but "/home/anabel" stays whole. An empty home would otherwise
    // match every absolute path, and a home of "/" would turn the root itself into "~".
    if (!home.empty() && home != "/" && folder.starts_with(home) &&
        (folder.size() == home.size() || folder[home.size()] == '/'))
        return QStringLiteral("~") + displayText(folder.substr(home.size()));
    return displayText(folder);
}

constexpr qsizetype kLongestPlaceShown = 60;
constexpr std::size_t kPlacesNamed = 3;

} // namespace

QString rowFolder(const JunkItem &item) {
    return fromHome(PathBytes::parentPath(item.path));
}

// The two warnings are independent, so the result holds neither, one or both, parted by a space;
// with neither, joining the empty list gives "".
QString leftOut(const std::vector<std::string> &silentPlaces, bool leftoversUnchecked) {
    QStringList sentences;
    if (!silentPlaces.empty()) {
        const auto quoted = [](const std::string &place) {
            return QStringLiteral("\u00ab") +
                   shortenedInTheMiddle(fromHome(place), kLongestPlaceShown) +
                   QStringLiteral("\u00bb");
        };
        if (silentPlaces.size() == 1) {
            sentences << QStringLiteral("No se ha analizado %1: su disco no responde.")
                             .arg(quoted(silentPlaces.front()));
        } else {
            QStringList named;
            // At least two places get here, so `named` ends with two or three entries and
            // named.last() below is valid.
            for (std::size_t i = 0; i < silentPlaces.size() && i < kPlacesNamed; ++i)
                named << quoted(silentPlaces[i]);
            QString list;
            // Five places give "A, B, C y 2 más", since the remainder is counted from the full
            // list; two give "A y B" and three "A, B y C".
            if (silentPlaces.size() > kPlacesNamed)
                list =
                    named.join(QStringLiteral(", ")) +
                    QStringLiteral(" y %1\u00a0m\u00e1s").arg(silentPlaces.size() - kPlacesNamed);
            else
                list = named.mid(0, named.size() - 1).join(QStringLiteral(", ")) +
                       QStringLiteral(" y ") + named.last();
            // The list goes in last: a "%1" inside a folder's name is then plain text, not a
            // marker that a later arg() would fill.
            sentences << QStringLiteral("No se han analizado %1\u00a0carpetas cuyo disco no "
                                        "responde: %2.")
                             .arg(silentPlaces.size())
                             .arg(list);
        }
    }
    if (leftoversUnchecked)
        sentences << QStringLiteral("No se buscan posibles restos: una carpeta de programas no "
                                    "responde.");
    return sentences.join(QLatin1Char(' '));
}

QString confirmationMessage(std::size_t count) {
    return QStringLiteral("\u00bfMover %1\u00a0elementos a la Papelera?").arg(count);
}

QString confirmationInformative(std::int64_t bytes, std::int64_t shared) {
    // Moving to the Trash frees nothing yet: the space comes back when the Trash is emptied.
    QString text = QStringLiteral("Liberar\u00e1s aproximadamente %1 cuando vac\u00edes la "
                                  "Papelera; hasta entonces podr\u00e1s recuperarlos desde ella.")
                       .arg(Formatters::size(bytes));
    if (shared > 0)
        text += QStringLiteral(" Otros %1 son archivos que tienen tambi\u00e9n otro nombre fuera "
                               "de lo elegido: seguir\u00e1n ocupando su espacio.")
                    .arg(Formatters::size(shared));
    return text;
}

QString confirmButton() {
    return QStringLiteral("Limpiar");
}
QString cancelButton() {
    return QStringLiteral("Cancelar");
}

// Vanished items are not failures: 0 failures and 2 vanished still read as a completed cleaning,
// followed by the sentence on the 2 items.
QString cleanResult(std::size_t failures, std::size_t vanished) {
    QString text = failures == 0
                       ? QStringLiteral("Limpieza completada.")
                       : QStringLiteral("Limpieza parcial: %1\u00a0elementos no se pudieron mover.")
                             .arg(failures);
    if (vanished > 0)
        text += QStringLiteral(" %1\u00a0elementos ya no exist\u00edan y se han quitado de la "
                               "lista.")
                    .arg(vanished);
    return text;
}

} // namespace moravik::JunkTexts
