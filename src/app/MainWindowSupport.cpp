// Help for support: the protocol log of the next device operation, written to a file the
// operator names, so that a failing exchange can be sent in and played back by the simulator.
#include "app/MainWindow.h"

#include "device/DeviceOperations.h"
#include "device/ProtocolLog.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace skeram {

namespace {
int language = 0;
} // namespace

void TForm1::SupportInit()
{
    SaveProtocolLog = new QAction(this);
    SaveProtocolLog->setObjectName(QStringLiteral("SaveProtocolLog"));
    connect(SaveProtocolLog, &QAction::triggered, this, &TForm1::SaveProtocolLogExecute);
    MM_Help->addSeparator();
    MM_Help->addAction(SaveProtocolLog);
    // A log that lost lines says so once the operation is over.
    connect(&DeviceOperations::instance(), &DeviceOperations::busyChanged, this, [this](bool busy) {
        QString why;
        if (!busy && protocollog::takeFailure(&why))
            ui::message(this, why, Mes().Error, ui::Icon::Error);
    });
}

void TForm1::SupportRetranslate(int lang)
{
    language = lang & 1;
    SaveProtocolLog->setText(supportTexts(language).entry);
}

void TForm1::SaveProtocolLogExecute()
{
    const SupportTexts &t = supportTexts(language);
    QString title = t.entry;
    title.chop(1); // the ellipsis belongs to the menu entry only
    const QString file = ui::saveFileName(this, title, QDir::homePath() + QStringLiteral("/skeram-usb.jsonl"),
                                          t.filter, QStringLiteral("jsonl"));
    if (file.isEmpty())
        return;
    QString why;
    if (!protocollog::setFileForNextOperation(file, &why))
        ui::message(this, file + QStringLiteral("\n") + why, Mes().Error, ui::Icon::Error);
}

} // namespace skeram
