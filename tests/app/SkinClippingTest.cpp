// No text of the archive grid is cut in any skin or language at 1000 × 640: every column is at
// least as wide as its title and its values need in the fonts and paddings the skin gives them.
#include "app/MainWindow.h"
#include "archive/ArchiveGrid.h"
#include "lang/Mnemonic.h"
#include "archive/ArchiveTable.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace skeram;

namespace {

// The widest values the columns meet in practice: a two-digit month and hour, four-digit strength
// in kgf/cm², a 13-character name as the instrument's slots hold them.
ArchiveRow wideRow(int n)
{
    ArchiveRow r;
    r.n = n;
    r.dateTime = makeWallClock(2024, 12, 28, 23, 58, 58);
    r.mpa = 99.9;
    r.reliability = 1018.8;
    r.cls = QStringLiteral("B 27.5");
    r.numberImp = 15;
    r.object = QStringLiteral("Перекрытие 12");
    r.nObject = 99;
    r.material = QStringLiteral("Мелкозернист.");
    r.impacts = QByteArray(300, '\0');
    return r;
}

class SkinClipping : public ::testing::TestWithParam<std::pair<const char *, int>> {
protected:
    void SetUp() override
    {
        ui::installScript({});
        qApp->setStyleSheet(QString());
        dir.copyFromBin(QStringLiteral("RUS.ini"));
        dir.copyFromBin(QStringLiteral("ENG.ini"));
        const QDir shipped(test::binDir() + QStringLiteral("/Skins"));
        for (const QString &file : shipped.entryList({QStringLiteral("*.qss")}, QDir::Files))
            dir.copyFromBin(QStringLiteral("Skins/") + file);
    }
    void TearDown() override
    {
        ui::removeScript();
        qApp->setStyleSheet(QString());
    }
    test::ProgramDir dir;
};

TEST_P(SkinClipping, EveryColumnFitsItsTitleAndValuesAt1000Pixels)
{
    const auto [skin, lang] = GetParam();
    TForm1 form;
    for (QAction *a : form.MM_Skin->actions())
        if (a->isCheckable() && mnemonic::plain(a->text()) == QLatin1String(skin))
            a->trigger();
    if (lang == 1)
        form.EnglishExecute();
    form.move(0, 0);
    form.resize(1000, 640);
    form.show();
    for (int i = 1; i <= 40; ++i)
        form.MemTableEh->appendRow(wideRow(i));
    QApplication::processEvents();

    QTableView *view = form.DBGridEh->view();
    auto *frozen = view->findChild<QTableView *>(QStringLiteral("FrozenColumn"));
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(ui::shownMessages().empty());
    int visible = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        ++visible;
        // The frozen view draws the first column over the grid's own.
        QTableView *shown = c == 0 ? frozen : view;
        const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
        const std::string what = title.toStdString();
        // The title, wrapped where the header wraps, fits beside the padding and the sort marker
        // the style reserves, and its lines fit the header's height.
        const QHeaderView *header = shown->horizontalHeader();
        const QFontMetrics fm = header->fontMetrics();
        const int textWidth = shown->columnWidth(c) - (header->sectionSizeHint(c) - fm.horizontalAdvance(title));
        const QRect text = fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::AlignCenter | Qt::TextWordWrap, title);
        // A single line is measured by its advance, as the header elides by it.
        EXPECT_LE(std::min(text.width(), fm.horizontalAdvance(title)), textWidth) << "title " << what;
        const int padding = header->sizeHint().height() - fm.height();
        EXPECT_LE(text.height(), header->height() - padding) << "title " << what;
        if (text.height() > fm.height())
            EXPECT_TRUE(view->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::TextWordWrap)
                << "title " << what;
        EXPECT_GE(shown->columnWidth(c), static_cast<QAbstractItemView *>(shown)->sizeHintForColumn(c)) << "values of " << what;
    }
    EXPECT_EQ(visible, 8);
    // The row numbers on the left fit their header too.
    EXPECT_GE(view->verticalHeader()->width(), view->verticalHeader()->sizeHint().width());
}

std::vector<std::pair<const char *, int>> everySkinAndLanguage()
{
    std::vector<std::pair<const char *, int>> all;
    for (const char *skin : {"Windows", "Concrete", "Graphite", "Sunlight"})
        for (int lang : {0, 1})
            all.emplace_back(skin, lang);
    return all;
}

INSTANTIATE_TEST_SUITE_P(EverySkin, SkinClipping, ::testing::ValuesIn(everySkinAndLanguage()), [](const auto &info) {
    return std::string(info.param.first) + (info.param.second ? "English" : "Russian");
});

} // namespace
