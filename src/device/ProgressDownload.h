#pragma once
// Placeholder until this window is built.

#include <QDialog>

namespace skeram {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

} // namespace skeram
