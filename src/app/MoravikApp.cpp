#include "app/MoravikApp.h"

#include "app/theme/DialogStyle.h"
#include "app/FramePace.h"
#include "app/ControlAccessible.h"
#include "app/ToolkitTranslations.h"

#include <QApplication>
#include <QIcon>
#include <QQuickStyle>

#include <utility>

namespace moravik {

void MoravikApp::prepareProcess() {
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    // Mesa's and NVIDIA's drivers keep compiled shaders under ~/.cache on every run, which the
    // junk screen would then offer. A user who set these on purpose keeps the choice.
    for (const auto &[name, off] :
         {std::pair{"MESA_SHADER_CACHE_DISABLE", "true"}, std::pair{"__GL_SHADER_DISK_CACHE", "0"}})
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, off);
}

void MoravikApp::prepareApplication() {
    QApplication::setApplicationName(QStringLiteral("Moravik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravik"));
    QApplication::setApplicationVersion(QStringLiteral(MORAVIK_VERSION));
    // The application id: on Wayland the window's app_id, by which the compositor finds the
    // desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.moravik.Moravik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Moravik/Theme/AppIcon21.svg")));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QApplication::setStyle(new DialogStyle); // the application owns it
    ControlAccessible::install();
    if (auto *app = QCoreApplication::instance()) {
        const QStringList missing = installToolkitTranslations(*app);
        if (!missing.isEmpty())
            qWarning("Moravik: Qt's Spanish texts (%s) are not installed; the chooser stays in "
                     "English. Debian installs them with qt6-translations-l10n.",
                     qPrintable(missing.join(QStringLiteral(", "))));
    }
}

MoravikApp::MoravikApp(Services services) : screens_(std::move(services)) {
    // The QML files are compiled in under qrc:/<module path>/.
    engine_.addImportPath(QStringLiteral("qrc:/"));
}

bool MoravikApp::load(bool show) {
    engine_.setInitialProperties({
        {QStringLiteral("screens"), QVariant::fromValue(&screens_)},
        {QStringLiteral("visible"), show},
    });
    engine_.load(QUrl(QStringLiteral("qrc:/Moravik/App/Main.qml")));
    dropForeignToolkitCatalogues(engine_);
    if (engine_.rootObjects().isEmpty())
        return false;
    window_ = qobject_cast<QQuickWindow *>(engine_.rootObjects().constFirst());
    if (window_)
        screens_.scanStore().setNextTurn(afterTheNextFrame(window_));
    return window_ != nullptr;
}

void MoravikApp::activate() {
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->requestActivate();
}

} // namespace moravik
