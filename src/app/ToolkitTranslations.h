#pragma once
// Qt's own texts (the folder chooser, standard buttons, a text field's menu) in Spanish, as the
// rest of the window, whatever language the user's session has.

#include <QStringList>

class QCoreApplication;

namespace moravik {

// Installs Qt's Spanish catalogues from Qt's translations folder on `app` (which owns them).
// Returns the catalogues that could not be loaded: with qt6-translations-l10n missing, Qt's
// texts stay English and nothing else changes.
QStringList installToolkitTranslations(QCoreApplication &app);

} // namespace moravik
