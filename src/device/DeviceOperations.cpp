#include "device/DeviceOperations.h"

#include "device/ProtocolLog.h"
#include "device/Usb01Binding.h"
#include "device/UsbThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace skeram {

DeviceOperations &DeviceOperations::instance()
{
    // Never deleted: it must outlive every window that might still be shown in an operation.
    static DeviceOperations *ops = [] {
        auto *o = new DeviceOperations;
        // A worker must not outlive the event loop that serves its hand-offs.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, o, [o] { o->shutdown(); });
        return o;
    }();
    return *ops;
}

DeviceOperations::DeviceOperations() = default;

TUSBThread *DeviceOperations::start(OperationKind kind, HandOffTarget *window)
{
    if (busy_)
        return nullptr;
    OperationData &op = operationData();
    op.state = WorkerState::Connecting;
    op.kind = kind;
    worker_.reset(); // the previous worker has ended: busy_ is cleared only then
    recording_.begin(link_ ? *link_ : static_cast<UsbLink &>(LibUSB()));
    worker_ = std::make_unique<TUSBThread>(recording_);
    op.currentWorker = worker_.get();
    worker_->Attach(window);
    connect(worker_.get(), &QThread::finished, this, &DeviceOperations::onWorkerFinished, Qt::QueuedConnection);
    busy_ = true;
    worker_->start();
    Q_EMIT busyChanged(true);
    return worker_.get();
}

HandOffTarget *DeviceOperations::currentWindow() const { return worker_ ? worker_->window() : nullptr; }

void DeviceOperations::abort()
{
    if (busy_ && worker_)
        worker_->requestAbort();
}

void DeviceOperations::abort(HandOffTarget *window)
{
    if (busy_ && worker_ && worker_->window() == window)
        worker_->requestAbort();
}

void DeviceOperations::release(HandOffTarget *window)
{
    if (!busy_ || !worker_ || worker_->window() != window)
        return;
    worker_->requestAbort();
    // A hand-off the worker has already asked for is served while this waits; it must find no
    // window. The worker reads its window on this thread only, inside the hand-off.
    worker_->Attach(nullptr);
    waitForIdle();
}

void DeviceOperations::onWorkerFinished()
{
    if (!busy_ || !worker_)
        return;
    worker_->wait(); // run() has returned; this only lets the thread end completely
    // The worker may end without a last hand-off (an abort right after a step): its final writes
    // to the operation data are read below, ordered by the worker's end.
    [[maybe_unused]] const bool ended = worker_->ended();
    Q_ASSERT(ended);
    busy_ = false;
    protocollog::operationEnded();
    const OperationData &op = operationData();
    Q_EMIT busyChanged(false);
    Q_EMIT finished(op.kind, op.errorCode);
}

bool DeviceOperations::waitForIdle(int timeoutMs)
{
    if (!busy_)
        return true;
    QEventLoop loop;
    connect(this, &DeviceOperations::busyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    QTimer timer;
    if (timeoutMs >= 0) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
    }
    loop.exec();
    return !busy_;
}

void DeviceOperations::shutdown()
{
    abort();
    waitForIdle();
}

} // namespace skeram
