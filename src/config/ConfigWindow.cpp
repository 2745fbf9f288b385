#include "config/ConfigWindow.h"

#include "config/EditorGrid.h"
#include "device/DeviceOperations.h"
#include "device/ProgressStrip.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>

namespace skeram {

ConfigEditor::ConfigEditor(QWidget *parent, std::vector<EditorTable::Field> fields, OperationKind readKind,
                           OperationKind writeKind, int entryCount)
    : DeviceWindow(parent), readKind_(readKind), writeKind_(writeKind), entryCount_(entryCount)
{
    MemTableEh = new EditorTable(std::move(fields), this);
    MemTableEh->setObjectName(QStringLiteral("MemTableEh"));
    DBGridEh = new EditorGrid(this);
    DBGridEh->setTable(MemTableEh);
    DBGridEh->setMinimumSize(200, 120);
    connect(DBGridEh->horizontalHeader(), &QHeaderView::sectionClicked, this, &ConfigEditor::DBGridEhTitleClick);

    Strip->setTextIndent(6);
    Button = operationButton([this] { ButtonClick(); });

    // The grid takes what the window grows by; the rest keeps its natural height.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 0, 1, 2);
    column->setSpacing(5);
    column->addWidget(DBGridEh, 1);
    column->addWidget(Strip);
    column->addWidget(Button);

    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // The table is not edited while an operation reads or writes it (the button is grey then too).
    EditorGrid *grid = DBGridEh;
    connect(&DeviceOperations::instance(), &DeviceOperations::busyChanged, grid,
            [grid](bool busy) { grid->setEditable(!busy); });
}

void ConfigEditor::setLanguage(int lang)
{
    lang_ = lang & 1;
    DBGridEh->setLanguage(lang_);
}

void ConfigEditor::message(const QString &text, int icon)
{
    ui::message(this, text, MesPrDownload().Warning, static_cast<ui::Icon>(icon));
}

bool ConfigEditor::startRead()
{
    DeviceOperations &ops = DeviceOperations::instance();
    if (ops.busy()) {
        message(configTexts(lang_).busy, int(ui::Icon::Warning));
        return false;
    }
    listRead_ = false;
    filled_ = false;
    Strip->restartHint();
    return ops.start(readKind_, this) != nullptr;
}

bool ConfigEditor::ButtonClick()
{
    DeviceOperations &ops = DeviceOperations::instance();
    const ConfigTexts &t = configTexts(lang_);
    if (ops.busy()) {
        message(t.busy, int(ui::Icon::Warning));
        return false;
    }
    DBGridEh->commitOpenEditor();
    // Without a read the block holds zeros or a damaged list: the other language's names and
    // the instrument's own bytes would be overwritten with them.
    if (!listRead_) {
        message(t.readFirst, int(ui::Icon::Warning));
        return false;
    }
    const int rows = MemTableEh->rowCount();
    if (rows > entryCount_ &&
        ui::message(this, t.tooManyRows.arg(rows).arg(entryCount_), MesPrDownload().Warning, ui::Icon::Question,
                    QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return false;
    filled_ = false;
    Strip->restartHint();
    prepareWrite();
    return ops.start(writeKind_, this) != nullptr;
}

void ConfigEditor::showEvent(QShowEvent *event)
{
    // Coming back from minimised is not a new showing.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void ConfigEditor::FormShow()
{
    applyTexts();
    Strip->noteEarlierOperation(this);
    MemTableEh->clear();
    // The list shown from now on comes from the next read.
    listRead_ = false;
    DBGridEh->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void ConfigEditor::DBGridEhTitleClick(int column)
{
    // The header keeps the marker; the table sorts its rows, so the order shown is the order written.
    if (!DBGridEh->horizontalHeader()->sectionsClickable())
        return;
    const Qt::SortOrder order = DBGridEh->horizontalHeader()->sortIndicatorOrder();
    MemTableEh->sort(column, order);
}

void ConfigEditor::showConnecting()
{
    Strip->setProgressVisible(true);
    Strip->setStatus(MesPrDownload().Connection);
}

void ConfigEditor::showReady()
{
    Strip->setStatus(MesPrDownload().Ready);
    hideProgress();
}

void ConfigEditor::hideProgress() { Strip->setProgressVisible(false); }

} // namespace skeram
