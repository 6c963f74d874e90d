/*
 * Puts Qt's own texts into Spanish in layers. Two catalogues are loaded from Qt's translations
 * folder, then a small table of corrections is installed over them, because Qt asks the newest
 * translator first. Translators that a QML engine brings along would land on top of these, so
 * those in another language are removed once the engine has loaded.
 */
#include "app/ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <string_view>

namespace moravik {

namespace {

struct Correction {
    std::string_view context;
    std::string_view source;
    const char16_t *spanish;
};

// What Qt 6.4's Spanish catalogues lack (the file types moved to a context they do not have
// yet) or spell wrong.
constexpr std::array kCorrections{
    Correction{"QAbstractFileIconProvider", "Folder", u"Carpeta"},
    Correction{"QAbstractFileIconProvider", "File Folder", u"Carpeta"},
    Correction{"QAbstractFileIconProvider", "File", u"Archivo"},
    Correction{"QAbstractFileIconProvider", "Drive", u"Unidad"},
    Correction{"QAbstractFileIconProvider", "Shortcut", u"Acceso directo"},
    Correction{"QAbstractFileIconProvider", "Alias", u"Alias"},
    Correction{"QAbstractFileIconProvider", "Unknown", u"Desconocido"},
    Correction{"QFileDialog", "Go to the parent directory", u"Ir al directorio superior"},
};

class ToolkitCorrections : public QTranslator {
public:
    using QTranslator::QTranslator;

    // With no file loaded the base class would call itself empty, and installTranslator() would
    // then return false.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
                      int /*n*/) const override {
        if (!context || !sourceText)
            return {};
        // Context and source must both match: "File" becomes "Archivo" for the icon provider but
        // is left alone in any other context.
        for (const Correction &c : kCorrections)
            if (c.context == context && c.source == sourceText)
                return QString::fromUtf16(c.spanish);
        // A null string, not just an empty one, sends Qt on to the next translator.
        return {};
    }
};

// Matches by prefix, so "es" and "es_ES" both pass; a translator that names no language does not.
bool isSpanish(const QTranslator &translator) {
    return translator.language().startsWith(QLatin1String("es"));
}

} // namespace

QStringList installToolkitTranslations(QCoreApplication &app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList missing;
    // qtbase: widgets, dialogs, key names; qtdeclarative: Qt Quick and its controls.
    for (const QString &catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
        auto *translator = new QTranslator(&app);
        // Tries the file for es_ES first and then the one for es, such as qtbase_es.
        if (translator->load(QLocale(QLocale::Spanish, QLocale::Spain), catalogue,
                             QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            continue;
        delete translator;
        missing.push_back(catalogue);
    }
    // The last installed is asked first.
    QCoreApplication::installTranslator(new ToolkitCorrections(&app));
    return missing;
}

// Looks only at the engine's direct children; the translators installed above belong to the
// application and are not touched. The list is a copy, so deleting while looping does not disturb
// it.
void dropForeignToolkitCatalogues(QObject &engine) {
    for (QTranslator *translator : engine.findChildren<QTranslator *>(Qt::FindDirectChildrenOnly))
        if (!isSpanish(*translator)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
}

} // namespace moravik
