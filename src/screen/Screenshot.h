#pragma once
// Placeholder until this window is built.

#include <QDialog>

namespace skeram {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
};

} // namespace skeram
