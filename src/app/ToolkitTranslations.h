#pragma once
// Qt's own texts (the folder chooser, standard buttons, a text field's menu) in Spanish, as the
// rest of the window, whatever language the user's session has.

#include <QStringList>

class QCoreApplication;
class QObject;

namespace moravik {

// Installs Qt's Spanish catalogues from Qt's translations folder on `app` (which owns them),
// and ahead of them the program's Spanish for the few texts those catalogues lack or get wrong
// (the chooser's "Folder" type, a parent-folder description missing its first letter).
// Returns the catalogues that could not be loaded: with qt6-translations-l10n missing, Qt's
// texts stay English and nothing else changes.
QStringList installToolkitTranslations(QCoreApplication &app);

// QQmlApplicationEngine installs Qt's catalogue for the system's language (qt_de under a German
// session) at its first load, ahead of the Spanish ones, so it would win. Called after that
// load: removes and deletes the engine's translators of any language but Spanish.
void dropForeignToolkitCatalogues(QObject &engine);

} // namespace moravik
