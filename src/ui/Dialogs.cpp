/*
 * Routes every message box and file dialog through one place. With a Script installed, each call
 * is appended to shownMessages or shownFileDialogs and answered by the script's callbacks. Without
 * a callback it falls back to the first button or to cancel. With no script, the real Qt box or
 * dialog runs modally. The script and both lists are function-local statics shared by all callers,
 * and nothing here clears the lists, so tests do so through the returned references.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>
#include <optional>

namespace skeram::ui {

namespace {
std::optional<Script> &script()
{
    // Empty until installScript; its presence alone switches every call below to scripted answers.
    static std::optional<Script> s;
    return s;
}

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton firstButton(QMessageBox::StandardButtons buttons)
{
    // Buttons are tried in this fixed order, not the mask's: Yes | No gives Yes, and a mask with
    // none of the four, such as Save | Discard, gives NoButton.
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}
} // namespace

void installScript(Script s) { script() = std::move(s); }
void removeScript() { script().reset(); }
bool scripted() { return script().has_value(); }

std::vector<ShownMessage> &shownMessages()
{
    static std::vector<ShownMessage> list;
    return list;
}

std::vector<ShownFileDialog> &shownFileDialogs()
{
    static std::vector<ShownFileDialog> list;
    return list;
}

std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                                        QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(toQt(icon), caption, QString(), buttons, parent);
    // Set before the text: the box would otherwise guess rich text from a name such as "<b>x</b>".
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

QMessageBox::StandardButton message(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                                    QMessageBox::StandardButtons buttons)
{
    ShownMessage shown{text, caption, icon, buttons};
    if (script()) {
        // The box is built as it would be shown, so that tests see how its text renders (where
        // a widget can be built at all).
        const QCoreApplication *app = QCoreApplication::instance();
        // Widgets need a QApplication and its own thread; elsewhere textFormat keeps AutoText. The
        // temporary box is destroyed at the end of the statement.
        if (qobject_cast<const QApplication *>(app) && QThread::currentThread() == app->thread())
            shown.textFormat = messageBox(parent, text, caption, icon, buttons)->textFormat();
        shownMessages().push_back(shown);
        return script()->answer ? script()->answer(shown) : firstButton(buttons);
    }
    const std::unique_ptr<QMessageBox> box = messageBox(parent, text, caption, icon, buttons);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

QString openFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    if (script()) {
        shownFileDialogs().push_back({title, dir, filter});
        return script()->fileName ? script()->fileName(title) : QString();
    }
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                     const QString &defaultSuffix, QString *selectedFilter)
{
    if (script()) {
        shownFileDialogs().push_back({title, dir, filter});
        // The scripted path leaves *selectedFilter untouched.
        return script()->fileName ? script()->fileName(title) : QString();
    }
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own overwrite questions where it needs them.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setDefaultSuffix(defaultSuffix);
    // *selectedFilter works both ways: a non-empty value preselects that filter, and it receives
    // the chosen filter only when a file is accepted.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    // Cancelling, or accepting with no file selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

} // namespace skeram::ui
