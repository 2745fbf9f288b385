#pragma once
// TForm2: the progress window of the archive download, and its part of the hand-off. It shows
// the step in its caption, the percentage in the bar and Label1, the status in Label2, and at
// the end moves the records into the archive table and closes. Closing it by hand (the title
// bar, Escape or Cancel) stops the download.

#include "archive/ArchiveTable.h"
#include "archive/Units.h"
#include "device/DeviceWindow.h"

#include <QPointer>

namespace skeram {

class TForm2 : public DeviceWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    // Caption, placement, border, the two labels and the bar's range; run by the constructor,
    // so create the window after the first retranslation.
    void FormCreate();

    // The table the next download fills (the main window's archive table).
    void setTable(ArchiveTable *table) { table_ = table; }
    ArchiveTable *table() const { return table_; }
    // The unit of the strengths the next download writes into the table (the main window's
    // Dimension option).
    void setUnit(Unit unit) { unit_ = unit; }
    Unit unit() const { return unit_; }

    void handOff(const Step &step) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<ArchiveTable> table_;
    Unit unit_ = Unit::MPa;
};

} // namespace skeram
