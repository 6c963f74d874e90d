#include "app/FramePace.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace moravik {

namespace {
// One step waiting for a frame or the time-out, whichever comes first; it then goes.
class PendingStep : public QObject {
public:
    explicit PendingStep(std::function<void()> step) : step_(std::move(step)) {}
    void run() {
        if (!step_)
            return;
        const std::function<void()> step = std::move(step_);
        step_ = nullptr;
        deleteLater();
        step();
    }

private:
    std::function<void()> step_;
};
} // namespace

ScanStore::NextTurn afterTheNextFrame(QQuickWindow *window) {
    return [window = QPointer<QQuickWindow>(window)](std::function<void()> step) {
        auto *pending = new PendingStep(std::move(step));
        // frameSwapped comes on the render thread: the step runs on this one.
        if (window)
            QObject::connect(
                window, &QQuickWindow::frameSwapped, pending, [pending] { pending->run(); },
                Qt::QueuedConnection);
        QTimer::singleShot(kFrameWaitMs, pending, [pending] { pending->run(); });
    };
}

} // namespace moravik
