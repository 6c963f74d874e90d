// Compiled into every executable that shows QML (through the moravik_qml target): the static QML
// modules register themselves only when imported by name here.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(MoravikPlatformPlugin)
Q_IMPORT_QML_PLUGIN(MoravikThemePlugin)
Q_IMPORT_QML_PLUGIN(MoravikAppPlugin)
Q_IMPORT_QML_PLUGIN(MoravikSpaceMapPlugin)
Q_IMPORT_QML_PLUGIN(MoravikStoragePlugin)
Q_IMPORT_QML_PLUGIN(MoravikJunkPlugin)
