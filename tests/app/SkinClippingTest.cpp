// No text of the archive grid is cut in any skin or language at 1000 × 640: every column is at
// least as wide as its title and its values need in the fonts and paddings the skin gives them,
// and the chart's axis titles fit beside its plot.
#include "app/MainWindow.h"
#include "archive/ArchiveGrid.h"
#include "lang/Mnemonic.h"
#include "archive/ArchiveTable.h"
#include "archive/ImpactChart.h"
#include "config/EditorGrid.h"
#include "config/EditorTable.h"
#include "config/Materials.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAbstractAxis>
#include <QAction>
#include <QChart>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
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
    // The main window in the skin and the language of this case.
    void dress(TForm1 &form) const
    {
        const auto [skin, lang] = GetParam();
        for (QAction *a : form.MM_Skin->actions())
            if (a->isCheckable() && mnemonic::plain(a->text()) == QLatin1String(skin))
                a->trigger();
        if (lang == 1)
            form.EnglishExecute();
    }
    test::ProgramDir dir;
};

TEST_P(SkinClipping, EveryColumnFitsItsTitleAndValuesAt1000Pixels)
{
    TForm1 form;
    dress(form);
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
    // The chart's axis titles run along the plot and are elided where they do not fit it.
    auto *chart = form.findChild<ImpactChart *>();
    ASSERT_NE(chart, nullptr);
    for (QAbstractAxis *axis : chart->chart()->axes()) {
        const bool vertical = axis->orientation() == Qt::Vertical;
        const QFontMetrics fm(axis->titleFont());
        EXPECT_LE(fm.horizontalAdvance(axis->titleText()), vertical ? chart->plotRect().height() : chart->plotRect().width())
            << "axis title " << axis->titleText().toStdString();
    }
}

// The row numbers of the editors stand in the middle of their rows, as large as the cells' text:
// a skin's sort-arrow rules must not take the arrow's room off the vertical header's labels.
TEST_P(SkinClipping, EditorRowNumbersStandInTheMiddleOfTheirRows)
{
    TForm1 form;
    dress(form);
    TForm4 materials;
    materials.resize(640, 400);
    materials.show();
    for (int i = 0; i < 3; ++i)
        materials.MemTableEh->appendRow(QStringLiteral("Бетон B15"), {1, 1, 1, 1});
    QApplication::processEvents();

    QHeaderView *rows = materials.DBGridEh->verticalHeader();
    const QImage image = rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    const auto unlike = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 120;
    };
    for (int row = 0; row < 3; ++row) {
        const int top = rows->sectionViewportPosition(row), height = rows->sectionSize(row);
        // The section's own colour at each line is taken beside its right border, where no digit is.
        const int plain = static_cast<int>((rows->width() - 4) * scale);
        int first = -1, last = -1;
        for (int y = static_cast<int>(top * scale) + 2; y < static_cast<int>((top + height) * scale) - 2; ++y)
            for (int x = 0; x < plain; ++x)
                if (unlike(image.pixel(x, y), image.pixel(plain, y))) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        ASSERT_GE(first, 0) << "no number drawn in row " << row + 1;
        const double middle = (first + last) / 2.0 / scale, rowMiddle = top + height / 2.0;
        EXPECT_NEAR(middle, rowMiddle, 3.0) << "row " << row + 1;
        // As tall as the cells' digits: at least half a line of the grid's font.
        EXPECT_GE((last - first + 1) / scale, materials.DBGridEh->fontMetrics().ascent() / 2.0) << "row " << row + 1;
    }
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
