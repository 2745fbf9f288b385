/*
 * Shows the archive recovery copies in a dialog parented to the main window and lets the operator
 * open or delete the selected one. refresh fills the list from TForm1::recoveryCopies(), showing
 * each file name and keeping the full path in the item's UserRole data, which selected() reads
 * back. The Open button and activating an item both go through openSelected, which hands the path
 * to the form's OpenRecoveryCopy and closes the dialog only when that succeeds. Delete asks first,
 * removes the file and then rebuilds the list. updateButtons enables both buttons only while a row
 * is current.
 */
#include "app/RecoveredArchivesWindow.h"

#include "app/MainWindow.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace skeram {

RecoveredArchivesDialog::RecoveredArchivesDialog(TForm1 &form) : QDialog(&form), form_(form)
{
    setObjectName(QStringLiteral("RecoveredArchives"));
    QString title = Mes().RecoveredArchives;
    // The ellipsis is removed whether it is written as one character or as three dots.
    title.remove(QStringLiteral("…")).remove(QStringLiteral("..."));
    setWindowTitle(title);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Copies"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QString openText = form.Open->text();
    // The Open button reuses the main window's Open text, with its '&' mnemonic markers stripped.
    open_ = buttons->addButton(openText.remove(u'&'), QDialogButtonBox::AcceptRole);
    open_->setObjectName(QStringLiteral("OpenCopy"));
    delete_ = buttons->addButton(Mes().DeleteFile, QDialogButtonBox::DestructiveRole);
    delete_->setObjectName(QStringLiteral("DeleteCopy"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(460, 300);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The buttons act themselves; the box's accepted signal would close the list before that.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(open_, &QPushButton::clicked, this, [this] {
        if (openSelected())
            accept();
    });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteSelected(); });
    // Activating an item, for example by double-click or Enter, opens it just as the Open button
    // does.
    connect(list_, &QListWidget::itemActivated, this, [this] {
        if (openSelected())
            accept();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    refresh();
}

void RecoveredArchivesDialog::refresh()
{
    list_->clear();
    for (const QString &path : TForm1::recoveryCopies()) {
        const QFileInfo info(path);
        auto *item = new QListWidgetItem(info.fileName(), list_);
        item->setData(Qt::UserRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
    // The first copy is selected at once; an empty list leaves both buttons disabled.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    updateButtons();
}

QString RecoveredArchivesDialog::selected() const
{
    const QListWidgetItem *item = list_->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void RecoveredArchivesDialog::updateButtons()
{
    const bool any = list_->currentItem() != nullptr;
    open_->setEnabled(any);
    delete_->setEnabled(any);
}

bool RecoveredArchivesDialog::openSelected()
{
    const QString path = selected();
    // An empty path stops here, so OpenRecoveryCopy is only called with a selected copy.
    return !path.isEmpty() && form_.OpenRecoveryCopy(path);
}

bool RecoveredArchivesDialog::deleteSelected()
{
    const QString path = selected();
    if (path.isEmpty())
        return false;
    const QString name = QFileInfo(path).fileName();
    if (ui::message(this, Mes().DeleteFileQuestion + u' ' + name + QStringLiteral(" ?"), Mes().Warning,
                    ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    QFile file(path);
    // When removal fails, the list is left unchanged and QFile's error text gives the reason.
    if (!file.remove()) {
        ui::message(this, name + QStringLiteral(": ") + file.errorString(), Mes().Error, ui::Icon::Error);
        return false;
    }
    // Rebuilding drops the deleted copy and selects the first copy that remains.
    refresh();
    return true;
}

} // namespace skeram
