#include "app/MoravikApp.h"

#include "app/ToolkitTranslations.h"

#include <QApplication>
#include <QIcon>
#include <QQuickStyle>

namespace moravik {

void MoravikApp::prepareApplication() {
    QApplication::setApplicationName(QStringLiteral("Moravik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravik"));
    QApplication::setApplicationVersion(QStringLiteral(MORAVIK_VERSION));
    // The application id: on Wayland the window's app_id, by which the compositor finds the
    // desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.moravik.Moravik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Moravik/Theme/AppIcon21.svg")));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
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
    if (engine_.rootObjects().isEmpty())
        return false;
    window_ = qobject_cast<QQuickWindow *>(engine_.rootObjects().constFirst());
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
