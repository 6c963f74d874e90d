#include "app/ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace moravik {

QStringList installToolkitTranslations(QCoreApplication &app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList missing;
    // qtbase: widgets, dialogs, key names; qtdeclarative: Qt Quick and its controls.
    for (const QString &catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Spanish, QLocale::Spain), catalogue,
                             QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            continue;
        delete translator;
        missing.push_back(catalogue);
    }
    return missing;
}

} // namespace moravik
