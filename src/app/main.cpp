#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravik"));
    QMainWindow window;
    window.setMinimumSize(980, 650);
    window.setWindowTitle(QStringLiteral("Moravik"));
    auto *label = new QLabel(QStringLiteral("Moravik"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    window.raise();
    window.activateWindow();
    return app.exec();
}
