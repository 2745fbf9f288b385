#pragma once
// Qt's global thread pool keeps its idle threads until the application object goes. Its threads
// are detached: the application's destructor waits for each and deletes it while the thread is
// still leaving, and the thread's last step frees its thread data. A test process that ends in that
// moment shows the thread data (152 bytes, made in QThread's constructor) to the leak checker as
// lost. The test mains end the pool themselves and let its threads leave the process first.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

namespace skeram::test {

inline int pooledThreadsInProcess()
{
    int n = 0;
#ifdef Q_OS_LINUX
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++n;
    }
#endif
    return n;
}

inline void letPoolThreadsEnd()
{
    QThreadPool::globalInstance()->waitForDone(); // waits for every pool thread and deletes it
    QElapsedTimer clock;
    clock.start();
    while (pooledThreadsInProcess() > 0 && clock.elapsed() < 2000)
        QThread::msleep(1);
}

} // namespace skeram::test
