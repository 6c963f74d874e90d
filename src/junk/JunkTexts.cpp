#include "junk/JunkTexts.h"

#include "common/Formatters.h"
#include "common/DisplayText.h"
#include "platform/PathBytes.h"
#include "platform/Places.h"

namespace moravik::JunkTexts {

QString rowName(const JunkItem &item) {
    return displayText(item.name());
}

QString rowDetail(const JunkItem &item) {
    return textOf(rawValue(item.kind)) + QStringLiteral(" \u00b7 ") + displayText(item.origin);
}

QString rowFolder(const JunkItem &item) {
    const std::string_view folder = PathBytes::parentPath(item.path);
    const std::string home = Places::homeFolder();
    if (!home.empty() && home != "/" && folder.starts_with(home) &&
        (folder.size() == home.size() || folder[home.size()] == '/'))
        return QStringLiteral("~") + displayText(folder.substr(home.size()));
    return displayText(folder);
}

QString confirmationMessage(std::size_t count) {
    return QStringLiteral("\u00bfMover %1\u00a0elementos a la Papelera?").arg(count);
}

QString confirmationInformative(std::int64_t bytes) {
    // Moving to the Trash frees nothing yet: the space comes back when the Trash is emptied.
    return QStringLiteral("Liberar\u00e1s aproximadamente %1 cuando vac\u00edes la Papelera; "
                          "hasta entonces podr\u00e1s recuperarlos desde ella.")
        .arg(Formatters::size(bytes));
}

QString confirmButton() {
    return QStringLiteral("Limpiar");
}
QString cancelButton() {
    return QStringLiteral("Cancelar");
}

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
