#include "device/HandOff.h"

#include <QCoreApplication>
#include <QThread>
#include <QtCore/qtsan_impl.h>
#include <cstdio>

namespace skeram {

void HandOffCommon(HandOffTarget *window, Step &step)
{
    if (!window)
        return;
    OperationData &op = operationData();
    if (op.abortFlag) {
        op.abortFlag = 0;
        window->closeWindow();
        return;
    }
    if (step.progress > 100)
        step.progress = 100;
    if (step.kind != OperationKind::Clock)
        window->handOff(step);
}

namespace {
class StderrMessages : public MessageService {
public:
    void show(const WorkerMessage &m) override
    {
        const QByteArray line = (m.caption + QStringLiteral(": ") + m.text + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
};

MessageService *&installed()
{
    static MessageService *service = nullptr;
    return service;
}
} // namespace

void setMessageService(MessageService *service) { installed() = service; }

MessageService &messageService()
{
    static StderrMessages fallback;
    return installed() ? *installed() : fallback;
}

void runOnUiThread(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // The blocking call waits on a futex, which ThreadSanitizer cannot see; the marks tell it
    // that the call orders the worker's steps around the hand-off (they are empty otherwise).
    char order = 0; // its address names this hand-off
    QtTsan::futexRelease(&order);
    QMetaObject::invokeMethod(
        app,
        [&fn, &order] {
            QtTsan::futexAcquire(&order);
            fn();
            QtTsan::futexRelease(&order);
        },
        Qt::BlockingQueuedConnection);
    QtTsan::futexAcquire(&order);
}

} // namespace skeram
