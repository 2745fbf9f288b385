// Switching skins leaves no trace: every window switched from one skin to another looks, widget by
// widget, as it does after a fresh start in that skin.
#include "app/MainWindow.h"
#include "archive/ArchiveGrid.h"
#include "lang/Mnemonic.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace skeram;

namespace {

// Each name is compared with a checkable entry of the skin menu once its mnemonic is removed, and
// everyPair builds every ordered pair of distinct names from them: 4 × 3 = 12 cases.
const char *const kSkinNames[] = {"Windows", "Concrete", "Graphite", "Sunlight"};

// What a widget shows of its skin.
struct Look {
    // The fields are compared as whole strings. path names the widget by its chain of class names,
    // object names and child indexes. font is the font's text plus its resolve mask. palette is
    // every colour. sheet is every style sheet that reaches the widget.
    std::string path, font, palette, sheet;
};

std::string paletteText(const QPalette &p)
{
    std::string text;
    // Each colour of each group and role is written as #AARRGGBB, followed by a blank. Two
    // palettes therefore give the same text only if every colour, alpha included, matches.
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            text += p.color(group, role).name(QColor::HexArgb).toStdString() + ' ';
        }
    return text;
}

// The style sheets that reach the widget: its own, its parents', the application's.
std::string sheetInEffect(const QWidget *w)
{
    std::string sheet = qApp->styleSheet().toStdString();
    // Each ancestor adds its own sheet after a "|", even when that sheet is empty. This keeps the
    // position at which a sheet is set visible in the text.
    for (const QWidget *at = w; at; at = at->parentWidget())
        sheet += "|" + at->styleSheet().toStdString();
    return sheet;
}

void polishAll(QWidget *top)
{
    top->ensurePolished();
    // findChildren searches recursively, so every descendant is polished. Fonts and palettes that
    // come from style sheets are thus settled before they are read.
    for (QWidget *w : top->findChildren<QWidget *>())
        w->ensurePolished();
}

void collect(const QWidget *w, const std::string &path, std::vector<Look> &out)
{
    const QFont f = w->font();
    // The resolve mask tells an explicitly set font from an inherited font with the same values.
    out.push_back({path, f.toString().toStdString() + " resolve=" + std::to_string(f.resolveMask()),
                   paletteText(w->palette()), sheetInEffect(w)});
    // index counts only widget children in children() order. For example, a widget after two
    // non-widget objects and one widget is given [1]. The paths of two windows therefore line up
    // only when both build the same tree in the same order.
    int index = 0;
    for (const QObject *child : w->children()) {
        const auto *cw = qobject_cast<const QWidget *>(child);
        if (!cw)
            continue;
        collect(cw,
                path + "/" + cw->metaObject()->className() + "#" + cw->objectName().toStdString() + "[" +
                    std::to_string(index++) + "]",
                out);
    }
}

std::vector<Look> looks(TForm1 &form)
{
    polishAll(&form);
    std::vector<Look> out;
    collect(&form, "Form1", out);
    return out;
}

QAction *entryNamed(const TForm1 &form, const QString &caption)
{
    for (QAction *a : form.MM_Skin->actions())
        if (a->isCheckable() && mnemonic::plain(a->text()) == caption)
            return a;
    // Returns null when no checkable entry carries the caption. Non-checkable entries are never
    // matched.
    return nullptr;
}

class SkinSwitch : public ::testing::TestWithParam<std::pair<const char *, const char *>> {
protected:
    void SetUp() override
    {
        ui::installScript({});
        // Clears any skin left on the application by an earlier case, so it cannot leak into this
        // one.
        qApp->setStyleSheet(QString());
        const QDir shipped(test::binDir() + QStringLiteral("/Skins"));
        for (const QString &file : shipped.entryList({QStringLiteral("*.qss")}, QDir::Files)) {
            QFile in(shipped.filePath(file));
            // A shipped skin that cannot be read stops SetUp. The menu then lists exactly the
            // skins found in the copied folder.
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            dir.write(QStringLiteral("Skins/") + file, in.readAll());
        }
    }
    void TearDown() override
    {
        ui::removeScript();
        qApp->setStyleSheet(QString());
    }

    // A main window with all its windows, started in the skin named, shown as at start-up.
    std::unique_ptr<TForm1> start(const char *skin)
    {
        {
            // The menu's order is the folder's: the stored position is found from a first start.
            TForm1 probe;
            const QList<QAction *> all = probe.MM_Skin->actions();
            // Only checkable entries before the match are counted. If the skin is the third of
            // them, SkinNum=2. If the name is absent, position ends at the number of checkable
            // entries.
            int position = 0;
            for (QAction *a : all) {
                if (!a->isCheckable())
                    continue;
                if (mnemonic::plain(a->text()) == QLatin1String(skin))
                    break;
                ++position;
            }
            // The setting is written before the real window is built, so that window starts in the
            // named skin.
            dir.write(QStringLiteral("setting.ini"), "[Form1]\nSkinNum=" + QByteArray::number(position) + "\n");
        }
        // The probe window may have applied a skin to the application. Clearing it makes the start
        // behave like a first launch.
        qApp->setStyleSheet(QString());
        auto form = std::make_unique<TForm1>();
        form->CreateForms();
        form->move(0, 0);
        form->resize(1000, 640);
        form->show();
        QApplication::processEvents();
        return form;
    }

    test::ProgramDir dir;
};

TEST_P(SkinSwitch, LeavesTheWindowsAsAFreshStartInTheNewSkin)
{
    const auto [from, to] = GetParam();
    std::vector<Look> fresh;
    {
        auto form = start(to);
        ASSERT_TRUE(entryNamed(*form, QLatin1String(to))->isChecked());
        fresh = looks(*form);
    }
    auto form = start(from);
    looks(*form); // every window polished in the first skin, as after opening each once
    QAction *entry = entryNamed(*form, QLatin1String(to));
    ASSERT_NE(entry, nullptr);
    // Triggering the entry switches skins at run time. processEvents lets the queued style and
    // polish events settle before the widgets are read.
    entry->trigger();
    QApplication::processEvents();
    const std::vector<Look> switched = looks(*form);
    EXPECT_TRUE(ui::shownMessages().empty());

    // The grid's frozen № column lies over its first column row for row, with the same shading.
    QTableView *grid = form->DBGridEh->view();
    auto *frozen = grid->findChild<QTableView *>(QStringLiteral("FrozenColumn"));
    ASSERT_NE(frozen, nullptr);
    // The frozen view must match the grid's header height, row height and alternate shading, or
    // its rows drift or change colour against the grid's.
    EXPECT_EQ(frozen->horizontalHeader()->height(), grid->horizontalHeader()->height());
    EXPECT_EQ(frozen->verticalHeader()->defaultSectionSize(), grid->verticalHeader()->defaultSectionSize());
    EXPECT_EQ(frozen->palette().color(QPalette::AlternateBase), grid->palette().color(QPalette::AlternateBase));
    EXPECT_TRUE(frozen->alternatingRowColors());

    // A different widget count, or a path mismatch below, means the trees differ. The comparison
    // would then be meaningless, so the test stops there.
    ASSERT_EQ(switched.size(), fresh.size());
    int differences = 0;
    // Reporting stops after ten widgets that differ, which keeps a failing case's output readable.
    for (size_t i = 0; i < fresh.size() && differences < 10; ++i) {
        ASSERT_EQ(switched[i].path, fresh[i].path);
        const bool same = switched[i].font == fresh[i].font && switched[i].palette == fresh[i].palette &&
                          switched[i].sheet == fresh[i].sheet;
        EXPECT_EQ(switched[i].font, fresh[i].font) << fresh[i].path;
        EXPECT_EQ(switched[i].palette, fresh[i].palette) << fresh[i].path;
        EXPECT_EQ(switched[i].sheet, fresh[i].sheet) << fresh[i].path;
        differences += same ? 0 : 1;
    }
}

std::vector<std::pair<const char *, const char *>> everyPair()
{
    std::vector<std::pair<const char *, const char *>> pairs;
    for (const char *from : kSkinNames)
        for (const char *to : kSkinNames)
            if (std::string(from) != to)
                pairs.emplace_back(from, to);
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryPair, SkinSwitch, ::testing::ValuesIn(everyPair()),
                         [](const auto &info) { return std::string(info.param.first) + "To" + info.param.second; });

} // namespace
