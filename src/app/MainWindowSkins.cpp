// The skin menu of the main window: built from the skin files at start-up, applies the chosen
// skin and remembers its menu position in the option byte.
#include "app/MainWindow.h"
#include "app/Skins.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QSet>

namespace skeram {

namespace {
constexpr int kSkinLimit = 48;
const QString kSkinPattern = QStringLiteral(".qss");

// The skin entries of the sub-menu, in menu order ("Windows" first).
QList<QAction *> skinEntries(const QMenu *menu)
{
    QList<QAction *> entries;
    if (!menu)
        return entries;
    for (QAction *action : menu->actions())
        if (action->actionGroup() && action->isCheckable())
            entries.append(action);
    return entries;
}

QString menuCaption(QString name)
{
    // A file name may hold '&', which a menu would take for a mnemonic.
    return name.replace(u'&', QLatin1String("&&"));
}
} // namespace

int TForm1::LookDir(const QString &folder, const QString &pattern, int limit, QStringList &names)
{
    names.clear();
    if (limit <= 0)
        return 0;
    // Listed in the file system's own order, hidden files too.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (names.size() < limit && it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            continue;
        const QString name = info.fileName();
        if (name.contains(pattern, Qt::CaseSensitive))
            names.append(name);
    }
    return static_cast<int>(names.size());
}

void TForm1::SkinInit()
{
    // Built once at start-up; a repeated call starts afresh, styles and menu alike.
    delete skins_;
    skins_ = new SkinManager(this);
    // The installed skins, then the user's own; a user file of the same name takes its place.
    QStringList candidates, folders;
    for (const QString &folder : paths::skinsDirs()) {
        QStringList names;
        LookDir(folder, kSkinPattern, kSkinLimit, names);
        for (const QString &name : std::as_const(names)) {
            const qsizetype at = candidates.indexOf(name);
            if (at >= 0) {
                folders[at] = folder;
            } else if (candidates.size() < kSkinLimit) {
                candidates.append(name);
                folders.append(folder);
            }
        }
    }

    QSet<QActionGroup *> oldGroups;
    for (QAction *old : skinEntries(MM_Skin))
        oldGroups.insert(old->actionGroup());
    qDeleteAll(oldGroups); // each takes its entries with it
    auto *group = new QActionGroup(MM_Skin);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);

    auto addEntry = [&](const QString &name, const QString &caption) {
        auto *entry = new QAction(caption, group);
        entry->setObjectName(name);
        entry->setCheckable(true);
        MM_Skin->addAction(entry);
        connect(entry, &QAction::triggered, this, &TForm1::EnebleSkinExecute);
        return entry;
    };
    addEntry(QStringLiteral("SkinNon"), QString::fromLatin1(SkinManager::kNativeName));

    for (qsizetype c = 0; c < candidates.size(); ++c) {
        const QString &file = candidates[c];
        const QString path = folders[c] + u'/' + file;
        if (!skins_->isValidStyleFile(path) || !skins_->load(path))
            continue;
        const qsizetype place = skins_->skinList.size();
        const qsizetype dot = file.lastIndexOf(u'.');
        const QString name = dot < 0 ? file : file.left(dot);
        skins_->skinList.append(name);
        addEntry(QStringLiteral("Skin") + QString::number(place), menuCaption(name));
    }
    // The menu is refreshed when it opens, the moment the operator can see its check marks.
    connect(MM_Skin, &QMenu::aboutToShow, this, &TForm1::RefreshSkinExecute, Qt::UniqueConnection);

    const QList<QAction *> entries = skinEntries(MM_Skin);
    // A stored position whose skin file is gone falls back to the native look.
    const int stored = options.SkinNum();
    entries.value(stored < entries.size() ? stored : 0)->setChecked(true);
    completeMnemonics();
    EnebleSkinExecute();
}

void TForm1::EnebleSkinExecute()
{
    if (!skins_)
        return;
    const QList<QAction *> entries = skinEntries(MM_Skin);
    int i = 0;
    while (i < entries.size() && !entries[i]->isChecked())
        ++i;
    if (i == entries.size() || i == skins_->currentSkin)
        return;
    const QString name = i == 0 ? QString::fromLatin1(SkinManager::kNativeName) : skins_->skinList.value(i - 1);
    if (!skins_->switchTo(name)) {
        ui::message(this, Mes().UnLoadSkin, Mes().Error, ui::Icon::Error);
        return;
    }
    skins_->currentSkin = static_cast<quint8>(i);
    options.setSkinNum(i & 0x0F);
}

void TForm1::RefreshSkinExecute()
{
    const QList<QAction *> entries = skinEntries(MM_Skin);
    if (entries.isEmpty())
        return;
    for (const QAction *entry : entries)
        if (entry->isChecked())
            return;
    const int stored = options.SkinNum();
    entries[stored < entries.size() ? stored : 0]->setChecked(true);
}

} // namespace skeram
