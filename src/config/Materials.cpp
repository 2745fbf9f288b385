#include "config/Materials.h"

#include "config/EditorGrid.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace skeram {

namespace {
std::vector<EditorTable::Field> materialFields()
{
    std::vector<EditorTable::Field> f{{QStringLiteral("Materials_Name"), EditorTable::Kind::Name, QString()}};
    for (const char *name : kCoefficientNames)
        f.push_back({QLatin1String(name), EditorTable::Kind::Coefficient, QLatin1String(name)});
    return f;
}
} // namespace

TForm4::TForm4(QWidget *parent)
    : ConfigEditor(parent, materialFields(), OperationKind::ReadMaterials, OperationKind::WriteMaterials, static_cast<int>(proto::kMaterialCount))
{
    setObjectName(QStringLiteral("Form4"));
    FormCreate();
}

void TForm4::FormCreate()
{
    resize(643, 387);
    applyTexts();
}

void TForm4::applyTexts()
{
    const TMesMaterials &t = MesMaterials();
    setWindowTitle(t.Handle);
    DBGridEh->setToolTip(t.Hint);
    Button->setText(t.Button);
    MemTableEh->setTitle(0, t.MaterialName);
}

std::vector<Material> TForm4::materials() const
{
    std::vector<Material> list;
    for (int r = 0; r < MemTableEh->rowCount() && r < entryCount_; ++r) {
        Material m;
        m.name = MemTableEh->name(r);
        for (int c = 0; c < 4; ++c)
            m.a[static_cast<size_t>(c)] = MemTableEh->coefficient(r, c);
        list.push_back(m);
    }
    return list;
}

void TForm4::buildBlock()
{
    OperationData &op = operationData();
    const MaterialsBuild b = BuildMaterialsBlock(op.materials, materials(), lang_);
    op.materialsRangeFlag = b.rangeFlag;
    // The refused value becomes the current cell, so the operator sees which one to mend.
    if (!b.ok() && b.entry < MemTableEh->rowCount())
        DBGridEh->setCurrentIndex(MemTableEh->index(b.entry, b.rangeFlag));
}

void TForm4::handOff(const Step &step)
{
    OperationData &op = operationData();
    showProgress(step);
    const bool writing = step.kind == OperationKind::WriteMaterials;
    // Built at every connecting hand-off whatever error code it carries: the worker checks the
    // range flag right after it, and must never check one left by an earlier write.
    if (writing && step.state == WorkerState::Connecting) {
        written_.clear();
        buildBlock();
    }
    if (writing && step.state == WorkerState::WriteMaterials && step.progress > 0)
        written_.insert(step.progress * static_cast<int>(proto::kMaterialCount) / 100 - 1);
    if (writing && step.state == WorkerState::Closing) {
        closeWrite(step);
        return;
    }
    if (showErrorStatus(step))
        return;
    switch (step.state) {
    case WorkerState::Connecting: showConnecting(); break;
    case WorkerState::ReadMaterials:
        // Only the hand-off after the last entry reaches 100: the table is filled once, from
        // 25 sound entries.
        if (step.progress >= 100) {
            MemTableEh->clear();
            for (const Material &m : ReadMaterials(op.materials, lang_))
                MemTableEh->appendRow(m.name, {m.a[0], m.a[1], m.a[2], m.a[3]});
            filled_ = true;
        }
        break;
    case WorkerState::Closing:
        showReady();
        if (filled_ && step.error == ErrorCode::None)
            listRead_ = true;
        break;
    default: break;
    }
}

void TForm4::closeWrite(const Step &step)
{
    const OperationData &op = operationData();
    const ConfigTexts &t = configTexts(lang_);
    if (op.materialsRangeFlag != 0) {
        // The worker has said why; the status must not say "ready".
        Label2->setText(t.rangeRefused);
        hideProgress();
        return;
    }
    // A failed entry does not stop the write, and a later good one clears the error code: the
    // entries that never reached the instrument are named here instead.
    QStringList missing;
    for (int i = 0; i < static_cast<int>(proto::kMaterialCount); ++i)
        if (!written_.count(i))
            missing << QString::number(i + 1);
    if (missing.isEmpty()) {
        if (!showErrorStatus(step))
            showReady();
        return;
    }
    Label2->setText(MesPrDownload().ErrLink);
    hideProgress();
    const QString text = t.entriesNotWritten.arg(missing.join(QStringLiteral(", ")));
    // Shown after the hand-off returns, so the worker can end meanwhile.
    QTimer::singleShot(0, this, [this, text] { ui::message(this, text, MesPrDownload().Warning, ui::Icon::Warning); });
}

} // namespace skeram
