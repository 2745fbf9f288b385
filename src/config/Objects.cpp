/*
 * The constructor hands the base a one-column name table, the read and write kinds and the row
 * limit, then sizes the window and sets its texts. Each worker step reaches handOff on the
 * user-interface thread. A read refills the table once the block has arrived. A write rebuilds the
 * block from the table between 30 and 60. Closing marks the list read only when a read filled the
 * table and left no error.
 */
#include "config/Objects.h"

#include "config/EditorGrid.h"
#include "device/ProgressStrip.h"
#include "config/ObjectsBlock.h"
#include "lang/TextHolders.h"

#include <QLabel>
#include <QPushButton>

namespace skeram {

TForm3::TForm3(QWidget *parent)
    : ConfigEditor(parent, {{QStringLiteral("Object_Name"), EditorTable::Kind::Name, QString()}}, OperationKind::ReadObjects,
                   OperationKind::WriteObjects, static_cast<int>(proto::kObjectCount))
{
    setObjectName(QStringLiteral("Form3"));
    FormCreate();
}

void TForm3::FormCreate()
{
    resize(330, 398);
    applyTexts();
}

void TForm3::applyTexts()
{
    const TMesObjects &t = MesObjects();
    setWindowTitle(t.Handle);
    DBGridEh->setToolTip(t.Hint);
    Button->setText(t.Button);
    MemTableEh->setTitle(0, t.ObjectName);
}

QStringList TForm3::names() const
{
    QStringList list;
    // Rows past entryCount_ are left out, so a table holding extra rows never sends them.
    for (int r = 0; r < MemTableEh->rowCount() && r < entryCount_; ++r)
        list << MemTableEh->name(r);
    return list;
}

void TForm3::prepareWrite() { BuildObjectsBlock(operationData().objects, names(), lang_); }

void TForm3::handOff(const Step &step)
{
    OperationData &op = operationData();
    // When the strip takes the step itself, nothing below runs.
    if (Strip->showStep(step))
        return;
    const TMesPrDownload &t = MesPrDownload();
    switch (step.state) {
    case WorkerState::Connecting: showConnecting(); break;
    case WorkerState::ReadObjects:
        Label2->setText(t.ObjRd);
        // Only the hand-off after the block arrived (80) falls here. The table is filled anew,
        // so rows typed while the read ran cannot stand before the instrument's list.
        if (step.progress >= 80 && step.progress < 100) {
            MemTableEh->clear();
            for (const QString &name : ReadObjectNames(op.objects, lang_))
                MemTableEh->appendRow(name);
            filled_ = true;
        }
        break;
    case WorkerState::WriteObjects:
        Label2->setText(t.ObjWr);
        // The block is built again from the table as it stands at this hand-off. Edits made since
        // prepareWrite are therefore included.
        if (step.progress >= 30 && step.progress < 60)
            BuildObjectsBlock(op.objects, names(), lang_);
        break;
    case WorkerState::Closing:
        showReady();
        // All three conditions must hold. A read that ended with an error leaves listRead_
        // untouched.
        if (step.kind == OperationKind::ReadObjects && filled_ && step.error == ErrorCode::None)
            listRead_ = true;
        break;
    default: break;
    }
}

} // namespace skeram
