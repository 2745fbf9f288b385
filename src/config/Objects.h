#pragma once
// TForm3: the object names editor. Reads the instrument's 29 object names into a one-column
// grid, lets the operator edit them, and writes them back; the name slot of the interface
// language is the one read and written, everything else in the objects block goes back as read.

#include "config/ConfigWindow.h"

namespace skeram {

class TForm3 : public ConfigEditor {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    // Caption, placement, table and grid; run by the constructor, after the first retranslation.
    void FormCreate();

    // Kinds 1 (read objects) and 3 (write objects).
    void handOff(const Step &step) override;

    // The names of the table in its current order, at most 29.
    QStringList names() const;

protected:
    void applyTexts() override;
    // Builds the objects block from the table, as the hand-off at 30 % does again.
    void prepareWrite() override;
};

} // namespace skeram
