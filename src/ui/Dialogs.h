#pragma once
// Message boxes and file dialogs of every window go through here, so that the tests can answer
// them (a modal box would otherwise stop an offscreen test) and check what was shown.

#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace skeram::ui {

enum class Icon { None, Information, Warning, Error, Question };

struct ShownMessage {
    QString text;
    QString caption;
    Icon icon;
    QMessageBox::StandardButtons buttons;
    // How the box built for it would render the text (recorded only where widgets can be built).
    Qt::TextFormat textFormat = Qt::AutoText;
};

QMessageBox::StandardButton message(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The box that message() shows. Its text is plain: file names, names from the instrument, lines
// of an archive and language texts are shown as typed, never as markup or links.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// File dialogs; an empty result means the operator cancelled.
QString openFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter,
                     const QString &defaultSuffix, QString *selectedFilter = nullptr);

// For tests: answer boxes and dialogs without showing them, and keep what was shown.
struct Script {
    std::function<QMessageBox::StandardButton(const ShownMessage &)> answer; // default: the first button
    std::function<QString(const QString &title)> fileName;                   // default: cancel
};
void installScript(Script script);
void removeScript();
bool scripted();
std::vector<ShownMessage> &shownMessages();
// The file dialogs asked for while a script answers them, as the window passed them.
struct ShownFileDialog {
    QString title, dir, filter;
};
std::vector<ShownFileDialog> &shownFileDialogs();

} // namespace skeram::ui
