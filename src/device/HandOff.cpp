#include "device/HandOff.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#if defined(__SANITIZE_THREAD__)
#define SKERAM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SKERAM_TSAN 1
#endif
#endif
#ifdef SKERAM_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace skeram {

namespace {
// The blocking hand-off waits on a futex inside Qt, which ThreadSanitizer cannot see. These marks
// tell it that the hand-off orders what the two threads do around it; outside a ThreadSanitizer
// build they are empty.
void tsanRelease([[maybe_unused]] void *addr)
{
#ifdef SKERAM_TSAN
    __tsan_release(addr);
#endif
}

void tsanAcquire([[maybe_unused]] void *addr)
{
#ifdef SKERAM_TSAN
    __tsan_acquire(addr);
#endif
}
} // namespace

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
    char order = 0; // its address names this hand-off
    tsanRelease(&order);
    QMetaObject::invokeMethod(
        app,
        [&fn, &order] {
            tsanAcquire(&order);
            fn();
            tsanRelease(&order);
        },
        Qt::BlockingQueuedConnection);
    tsanAcquire(&order);
}

} // namespace skeram
