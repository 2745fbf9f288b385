#pragma once
// File → "Recovered archives…": the recovery copies, newest first. Open opens the chosen one as a
// named, unsaved archive and closes the list; Delete removes it after a question.

#include <QDialog>

class QListWidget;
class QPushButton;

namespace skeram {

class TForm1;

class RecoveredArchivesDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecoveredArchivesDialog(TForm1 &form);

    QListWidget *list() const { return list_; }
    void refresh();
    bool openSelected();
    bool deleteSelected();

private:
    QString selected() const;
    void updateButtons();

    TForm1 &form_;
    QListWidget *list_;
    QPushButton *open_;
    QPushButton *delete_;
};

} // namespace skeram
