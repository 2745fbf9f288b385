/*
 * Turns a worker message into a message box. Its icon is mapped onto the dialog icon, and the box
 * is owned by the active modal dialog, else the active window, or by nothing when the message asks
 * for no owner.
 */
#include "device/WorkerMessages.h"

#include "ui/Dialogs.h"

#include <QApplication>
#include <QWidget>

namespace skeram {

void DialogMessageService::show(const WorkerMessage &m)
{
    // Warning stays when the icon holds a value outside the three cases.
    ui::Icon icon = ui::Icon::Warning;
    switch (m.icon) {
    case MessageIcon::Information: icon = ui::Icon::Information; break;
    case MessageIcon::Warning: icon = ui::Icon::Warning; break;
    case MessageIcon::Error: icon = ui::Icon::Error; break;
    }
    QWidget *owner = nullptr;
    if (!m.ownerless) {
        owner = QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
    }
    ui::message(owner, m.text, m.caption, icon);
}

void installDialogMessages()
{
    // A function-local static lives to program end, so the registered pointer stays valid; a
    // second call registers the same object again.
    static DialogMessageService service;
    setMessageService(&service);
}

} // namespace skeram
