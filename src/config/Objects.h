#pragma once
// Placeholder until this window is built.

#include <QDialog>

namespace skeram {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
};

} // namespace skeram
