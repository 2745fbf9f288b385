/*
 * Defines only the main window's constructor and destructor, both with empty bodies.
 */
#include "app/Mainform.h"
namespace skeram {
TForm1::TForm1(QWidget *parent) : QMainWindow(parent) {}
TForm1::~TForm1() = default;
} // namespace skeram
