#pragma once
// Placeholder until this window is built.

#include <QDialog>

namespace skeram {

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
};

} // namespace skeram
