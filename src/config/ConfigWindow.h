#pragma once
// What the object names and the materials editors share: the grid over the editor table, the
// progress bar with its percentage, the status line and the write button; reading a list when
// the main window opens the editor and writing it back with the button, each as a device
// operation with this window as its hand-off target. A write is refused unless the list was
// read in this run, and rows the instrument cannot keep are written only when the operator
// agrees. Closing the window stops its running operation.

#include "config/EditorTable.h"
#include "device/DeviceWindow.h"
#include "device/OperationData.h"

namespace skeram {

class EditorGrid;

class ConfigEditor : public DeviceWindow {
    Q_OBJECT
public:
    EditorGrid *DBGridEh = nullptr;
    EditorTable *MemTableEh = nullptr;
    QPushButton *Button = nullptr;

    // The interface language (the main window's LangId): which name slot is read and written,
    // and the language of this window's own messages.
    void setLanguage(int lang);
    int language() const { return lang_; }

    // Starts reading the list with this window as the target; the caller then shows the window
    // modally. False, with a message, while another operation runs.
    bool startRead();
    // The button: writes the table back. False when the write was refused or cancelled.
    bool ButtonClick();
    // True once a read of the list has succeeded and until the window is shown again.
    bool listRead() const { return listRead_; }

    // Texts from the holder; empties the table. Runs on every show.
    void FormShow();
    void DBGridEhTitleClick(int column);

protected:
    ConfigEditor(QWidget *parent, std::vector<EditorTable::Field> fields, OperationKind readKind, OperationKind writeKind,
                 int entryCount);
    void showEvent(QShowEvent *event) override;

    // Caption, grid hint, button caption and the name column's title from the holder.
    virtual void applyTexts() = 0;
    // Before a write starts: whatever the instrument must receive, should the write be stopped
    // before its hand-offs build it.
    virtual void prepareWrite() {}

    // Pieces of every hand-off; the opening (progress, error status) is the strip's showStep.
    void showConnecting();
    void showReady();
    void hideProgress();

    OperationKind readKind_, writeKind_;
    int entryCount_;
    int lang_ = 0;
    bool filled_ = false;   // the running read has filled the table
    bool listRead_ = false;

private:
    void message(const QString &text, int icon);
};

} // namespace skeram
