#pragma once
// Placeholder until this window is built.

#include <QDialog>

namespace skeram {

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);
};

} // namespace skeram
