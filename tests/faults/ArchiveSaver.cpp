// Child of the save-under-kill test: saves one of its archives over a file and says when the
// save starts and how long it took.
//   skeram_test_archive_saver TARGET SEED text|binary

#include "KillSaveRows.h"
#include "archive/ArchiveFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    skeram::ArchiveTable table;
    table.replaceAll(skeram::test::killSaveRows(skeram::test::kKillSaveRows, args[2].toInt()));
    const auto form = args[3] == QLatin1String("binary") ? skeram::ArchiveForm::Binary : skeram::ArchiveForm::Text;
    std::printf("saving\n");
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!skeram::saveArchive(args[1], table, {}, form, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("saved %lld\n", static_cast<long long>(clock.nsecsElapsed() / 1000));
    return 0;
}
