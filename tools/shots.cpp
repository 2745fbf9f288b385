#include "app/Mainform.h"
#include "archive/ArchiveTable.h"
#include "archive/Units.h"
#include "lang/Paths.h"
#include <QApplication>
#include <QTimer>
using namespace skeram;
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    paths::setBaseDir(QString::fromLocal8Bit(qgetenv("SHOT_DIR")));
    TForm1 f; f.CreateForms();
    f.resize(900, 600);
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < 40; ++i) { ArchiveRow r; r.n = i+1; r.dateTime = makeWallClock(2024, 3, 1+i%28, 10, i, 5); r.mpa = 20 + i*0.7; r.reliability = roundOneDecimal(r.mpa); r.cls = "B 15"; r.numberImp = 10; r.object = QString::fromUtf8("Фундамент"); r.nObject = 3; r.material = QString::fromUtf8("Бетон"); r.impacts = QByteArray(300, 0); rows.push_back(r);} 
    f.MemTableEh->appendRows(rows);
    if (qgetenv("SHOT_LANG") == "1") f.EnglishExecute();
    f.show();
    QTimer::singleShot(300, [&]{ f.grab().save(QString::fromLocal8Bit(qgetenv("SHOT_OUT"))); app.quit(); });
    return app.exec();
}
