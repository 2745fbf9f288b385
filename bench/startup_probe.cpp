// Preloaded into the real program by bench_startup: when the main window is first shown it
// prints "shown" and ends the process at once (no settings are written, nothing else runs).

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>
#include <cstdlib>

namespace {

class ShowProbe : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits("QMainWindow")) {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

void installProbe() { QCoreApplication::instance()->installEventFilter(new ShowProbe); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
