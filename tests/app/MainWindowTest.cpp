// The main window: settings, language switch, units, grid behaviour.
#include "app/MainWindow.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/ImpactChart.h"
#include "archive/StatisticsPanel.h"
#include "archive/Units.h"
#include "lang/IniFile.h"
#include "lang/Mnemonic.h"
#include "lang/TextHolders.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <memory>

using namespace skeram;

namespace {

class MainWindow : public ::testing::Test {
protected:
    // Installing an empty script and clearing the record of shown messages before each test keeps
    // scripted answers and messages from an earlier test out of the next one; TearDown removes the
    // script again.
    void SetUp() override { ui::installScript({}); ui::shownMessages().clear(); }
    void TearDown() override { ui::removeScript(); }

    // Each call builds a fresh main window that reads its settings from the fixture's program
    // directory, so a test that opens a window twice sees what the first one wrote.
    std::unique_ptr<TForm1> make() { return std::make_unique<TForm1>(); }
    QString ini(const QString &key) const
    {
        // Reads one key of the Form1 section of setting.ini. The default "?" makes a missing key
        // fail any comparison with a real value instead of matching an empty string.
        return IniFile(dir.file(QStringLiteral("setting.ini"))).readString(QStringLiteral("Form1"), key, QStringLiteral("?"));
    }
    // Builds a minimal archive row with the given number and strength in MPa. The day cycles
    // through 1 to 28 via n % 28, so every n gives a valid January date.
    static ArchiveRow row(int n, double mpa)
    {
        ArchiveRow r;
        r.n = n;
        r.dateTime = makeWallClock(2024, 1, 1 + n % 28, 12, 0, 0);
        // Strength is kept to one decimal, as the window's own conversions do, so comparisons
        // against converted values are exact.
        r.mpa = roundOneDecimal(mpa);
        // Reliability is the displayed strength and starts equal to mpa because MPa is the unit of
        // a fresh window.
        r.reliability = r.mpa;
        r.cls = QStringLiteral("B 15");
        // 300 zero bytes of impact data. The tests below place impact k's float at byte k * 20 +
        // 8, so this holds room for 15 such records.
        r.impacts = QByteArray(300, '\0');
        return r;
    }

    // gtest creates a new fixture for each test, so each test gets its own program directory for
    // settings, language files and skins.
    test::ProgramDir dir;
};

TEST_F(MainWindow, FirstStartWithoutSettings)
{
    auto f = make();
    EXPECT_EQ(f->pos(), QPoint(0, 0));
    EXPECT_EQ(f->size(), QSize(400, 200));
    // A value of zero means no option bit is set: Russian, no tray, MPa, first skin.
    EXPECT_EQ(f->options.value, 0);
    EXPECT_TRUE(f->Russian->isChecked());
    EXPECT_FALSE(f->MinimizeToTray->isChecked());
    EXPECT_TRUE(f->MPa->isChecked());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("СКЕРА-М-1.0"));
    EXPECT_EQ(f->MemTableEh->title(F_Reliability), QStringLiteral("Прочность, МПа"));
    // Eight visible columns, Impacts and MPa never shown.
    for (int c = 0; c < ArchiveFieldCount; ++c)
        EXPECT_EQ(f->DBGridEh->view()->isColumnHidden(c), c >= kVisibleFieldCount) << c;
}

TEST_F(MainWindow, StoredSettingsAreReadByTheirRules)
{
    for (const char *name : {"A", "B", "C"}) // so that skin menu position 2 exists
        dir.write(QStringLiteral("Skins/%1.qss").arg(QLatin1String(name)),
                  QByteArray("/* Style: ") + name + " */\nQWidget { }\n");
    // Each stored value exercises one reading rule. Width 100 is below the minimum, LangId 3 is
    // outside the known languages, MinToTray "yes" is not taken as true, SkinNum is written in
    // hex, and Dimension 1 selects kgf/cm².
    dir.write(QStringLiteral("setting.ini"), "[Form1]\nLeft=10\nWidth=100\nTop=20\nHeight=300\nLangId=3\n"
                                             "MinToTray=yes\nSkinNum=0x2\nDimension=1\n");
    {
        auto f = make();
        // The stored width of 100 is raised to the minimum, while the stored height of 300 is
        // kept.
        EXPECT_EQ(f->width(), 190); // the minimum width
        EXPECT_EQ(f->height(), 300);
        // The out-of-range language id 3 ends up as 1, English.
        EXPECT_EQ(f->options.LangId(), 1);
        EXPECT_TRUE(f->English->isChecked());
        EXPECT_FALSE(f->options.MinToTray());
        EXPECT_EQ(f->options.SkinNum(), 2);
        EXPECT_TRUE(f->kgs_cm2->isChecked());
        // SaveSettings writes the corrected values back, so the file afterwards holds 190 and 1
        // rather than the 100 and 3 that were read.
        EXPECT_TRUE(f->SaveSettings());
    }
    EXPECT_EQ(ini(QStringLiteral("LangId")), QStringLiteral("1"));
    EXPECT_EQ(ini(QStringLiteral("Width")), QStringLiteral("190"));
    EXPECT_EQ(ini(QStringLiteral("Dimension")), QStringLiteral("1"));
}

TEST_F(MainWindow, SettingsSurviveARestart)
{
    {
        auto f = make();
        f->EnglishExecute();
        f->MinimizeToTreyExecute();
        f->kgs_cm2Execute();
        f->resize(700, 500);
        // Closing the window writes its settings; the second window built below reads them back.
        f->close();
    }
    auto f = make();
    EXPECT_EQ(f->options.LangId(), 1);
    EXPECT_TRUE(f->options.MinToTray());
    EXPECT_EQ(f->options.Dimension(), 1);
    EXPECT_EQ(f->size(), QSize(700, 500));
    // The grid keeps its own DBGrid section in the same file, next to Form1.
    EXPECT_TRUE(IniFile(dir.file(QStringLiteral("setting.ini"))).hasKey(QStringLiteral("DBGrid"), QStringLiteral("(Default)")));
}

TEST_F(MainWindow, ReadOnlySettingsEndTheProgramWithStatusOne)
{
    dir.write(QStringLiteral("setting.ini"), "[Form1]\nLangId=0\n");
    // Making setting.ini read-only makes the save on close fail.
    QFile::setPermissions(dir.file(QStringLiteral("setting.ini")), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    auto f = make();
    f->show();
    // The window is closed from inside the event loop, so the exit status comes from
    // QApplication::exec.
    QTimer::singleShot(0, f.get(), [&] { f->close(); });
    const int rc = QApplication::exec();
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(f->settingsWriteFailed());
    // Owner write access is given back once the checks are done, so the file can be rewritten or
    // removed afterwards.
    QFile::setPermissions(dir.file(QStringLiteral("setting.ini")), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(MainWindow, MinimumSize)
{
    auto f = make();
    f->resize(100, 50);
    // Both sides are clamped up: 100 to the minimum width of 190 and 50 to the minimum height of
    // 200.
    EXPECT_EQ(f->size(), QSize(190, 200));
}

TEST_F(MainWindow, LanguageSwitchRetitlesEverything)
{
    // Without ENG.ini in the program directory, the English texts below would not be available.
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    auto f = make();
    f->archiveFileName = QStringLiteral("Arhive 3.skr");
    // Named and Unsaved together make the title carry the file name followed by an asterisk.
    f->archiveBits = Named | Unsaved;
    // The unit is switched before the language to show that the column title keeps kgf/cm² across
    // a language switch.
    f->kgs_cm2Execute();
    f->EnglishExecute();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("SKERA-M-1.0 - Arhive 3.skr*"));
    EXPECT_EQ(f->MemTableEh->title(F_Reliability), QStringLiteral("Strength, kgf/cm²"));
    EXPECT_EQ(f->DownloadArchive->text(), QStringLiteral("&Download"));
    EXPECT_EQ(f->MM_File->title(), QStringLiteral("&File"));
    EXPECT_EQ(f->MM_Instrument->title(), QStringLiteral("&Instrument"));
    EXPECT_TRUE(f->English->isChecked());
    EXPECT_FALSE(f->Russian->isChecked());
    f->RussianExecute();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("СКЕРА-М-1.0 - Arhive 3.skr*"));
    // The Russian unit text is spelled with a plain 2, while the English one uses a superscript ².
    EXPECT_EQ(f->MemTableEh->title(F_Reliability), QStringLiteral("Прочность, кгс/см2"));
}

TEST_F(MainWindow, EnglishWithoutAFileKeepsTheRussianTexts)
{
    // This language file defines only File, so every other text stays Russian while English is
    // selected.
    dir.write(QStringLiteral("ENG.ini"), "[MainForm]\nFile=File\n");
    auto f = make();
    f->EnglishExecute();
    EXPECT_TRUE(f->English->isChecked());
    // A file without mnemonics: the menu still gives each entry a letter of its own.
    EXPECT_EQ(f->MM_File->title(), QStringLiteral("&File"));
    EXPECT_EQ(f->MM_Settings->title(), QStringLiteral("&Настройки"));
    // The grid is told the language even when the file lacks its texts.
    EXPECT_EQ(f->DBGridEh->language(), 1); // the grid's own texts follow the language
}

TEST_F(MainWindow, UnitSwitchRewritesTheStrengthColumn)
{
    auto f = make();
    // The third row's 147.1 MPa is chosen to leave the displayable kgf/cm² range.
    f->MemTableEh->appendRows({row(1, 25.0), row(2, 40.0), row(3, 147.1), row(4, 35.0)});
    // Making row 2 current checks that the unit switch does not move the current row.
    f->DBGridEh->view()->setCurrentIndex(f->DataSource->index(2, 0));
    f->kgs_cm2Execute();
    EXPECT_EQ(f->options.Dimension(), 1);
    // 25.0 MPa becomes 254.9 and 40.0 becomes 407.9. That is a factor of about 10.2 kgf/cm² per
    // MPa, rounded to one decimal.
    EXPECT_DOUBLE_EQ(f->MemTableEh->row(0).reliability, 254.9);
    EXPECT_DOUBLE_EQ(f->MemTableEh->row(1).reliability, 407.9);
    EXPECT_DOUBLE_EQ(f->MemTableEh->row(2).reliability, kOutOfRange);
    EXPECT_EQ(f->DBGridEh->view()->currentIndex().row(), 2);
    f->kgs_cm2Execute(); // already active: nothing changes
    EXPECT_DOUBLE_EQ(f->MemTableEh->row(0).reliability, 254.9);
    // Switching back restores each reliability from mpa itself rather than converting 254.9 back,
    // so every row matches its mpa exactly.
    f->MPaExecute();
    for (int r = 0; r < 4; ++r)
        EXPECT_DOUBLE_EQ(f->MemTableEh->row(r).reliability, f->MemTableEh->row(r).mpa);
    EXPECT_EQ(f->DBGridEh->view()->currentIndex().row(), 2);
    EXPECT_TRUE(f->MPa->isChecked());
    EXPECT_FALSE(f->kgs_cm2->isChecked());
}

TEST_F(MainWindow, TitleClicksSortAscendingThenDescending)
{
    auto f = make();
    f->show();
    f->MemTableEh->appendRows({row(1, 9.5), row(2, 100.0), row(3, 35.0)});
    QHeaderView *h = f->DBGridEh->view()->horizontalHeader();
    // Maps proxy row 0 back to the table and returns that row's number, which shows which
    // measurement the sort put first.
    auto firstN = [&] { return f->MemTableEh->row(f->DataSource->mapToSource(f->DataSource->index(0, 0)).row()).n; };
    // The click point is the middle of the strength column's header section, in header viewport
    // coordinates.
    const QPoint title(h->sectionViewportPosition(F_Reliability) + h->sectionSize(F_Reliability) / 2, h->height() / 2);
    // The first click sorts ascending, so 9.5 MPa (row 1) comes first. The second click sorts
    // descending, so 100.0 MPa (row 2) comes first.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(firstN(), 1);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(firstN(), 2);
    EXPECT_EQ(f->archiveBits, 0); // sorting does not mark the archive unsaved
}

TEST_F(MainWindow, GridDeleteAsksFirst)
{
    auto f = make();
    f->MemTableEh->appendRows({row(1, 10), row(2, 20), row(3, 30)});
    QTableView *v = f->DBGridEh->view();
    v->selectRow(0);
    // Rows 0 and 2 are both selected, so a deletion would remove two rows and leave row 2.
    v->selectionModel()->select(f->DataSource->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The scripted answer No declines the confirmation; deleteSelectedRows then returns false and
    // all three rows remain.
    ui::installScript({[](const ui::ShownMessage &) { return QMessageBox::No; }, {}});
    EXPECT_FALSE(f->DBGridEh->deleteSelectedRows());
    EXPECT_EQ(f->MemTableEh->size(), 3);
    ui::installScript({[](const ui::ShownMessage &) { return QMessageBox::Yes; }, {}});
    EXPECT_TRUE(f->DBGridEh->deleteSelectedRows());
    ASSERT_EQ(f->MemTableEh->size(), 1);
    EXPECT_EQ(f->MemTableEh->row(0).n, 2);
    EXPECT_EQ(f->archiveBits, 0);
}

TEST_F(MainWindow, SearchPanelNarrowsTheRows)
{
    auto f = make();
    f->MemTableEh->appendRows({row(1, 12.5), row(2, 40.0), row(3, 12.5)});
    // The search text matches the strength 12.5 of rows 1 and 3 and hides row 2.
    QTest::keyClicks(f->DBGridEh->searchEdit(), QStringLiteral("12.5"));
    EXPECT_EQ(f->DataSource->rowCount(), 2);
    f->DBGridEh->searchEdit()->clear();
    EXPECT_EQ(f->DataSource->rowCount(), 3);
}

// The chart shows the current row on screen: a new set of rows and a search that hides the
// current row move it to the first row shown, and without rows the chart is empty.
TEST_F(MainWindow, TheChartNeverKeepsARowThatIsGone)
{
    auto f = make();
    // Builds a row whose impact count is given, so the chart's bar count shows whose data it
    // draws.
    const auto withImpacts = [](int n, int count) {
        ArchiveRow r = row(n, 10.0 * n);
        r.numberImp = count;
        return r;
    };
    const ImpactChart *chart = f->DBGridEh->chart();
    f->MemTableEh->appendRows({withImpacts(1, 5), withImpacts(2, 9)});
    // The first appended row becomes current, so the chart shows its 5 bars.
    EXPECT_EQ(chart->barCount(), 5);

    // Replacing every row moves the current row to source row 0. That row has 0 impacts, so the
    // chart empties instead of keeping the old 5 bars.
    f->MemTableEh->replaceAll({withImpacts(3, 0), withImpacts(4, 12)}); // an archive opened over them
    EXPECT_EQ(f->DBGridEh->currentSourceRow(), 0);
    EXPECT_EQ(chart->barCount(), 0);

    // Only row 4, with 40.0 MPa, matches "40". It is source row 1 and carries 12 impacts.
    QTest::keyClicks(f->DBGridEh->searchEdit(), QStringLiteral("40")); // only the row with 12 impacts
    ASSERT_EQ(f->DataSource->rowCount(), 1);
    EXPECT_EQ(f->DBGridEh->currentSourceRow(), 1);
    EXPECT_EQ(chart->barCount(), 12);

    // The second click adds to the text already in the field, giving "404", which matches no row,
    // so the chart has no row to show.
    QTest::keyClicks(f->DBGridEh->searchEdit(), QStringLiteral("4")); // "404": nothing
    ASSERT_EQ(f->DataSource->rowCount(), 0);
    EXPECT_EQ(chart->barCount(), 0);

    f->DBGridEh->searchEdit()->clear();
    // Clearing the table after clearing the search must also leave the chart empty.
    f->MemTableEh->clear();
    EXPECT_EQ(chart->barCount(), 0);
}

TEST_F(MainWindow, ScrollBarFollowsTheOpenedRowCount)
{
    auto f = make();
    f->resize(600, 400);
    f->show();
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(row(i, 20));
    f->MemTableEh->appendRows(rows);
    // With no opened row count, three rows in a 420-pixel window fit, so no scroll bar is shown.
    f->openedRowCount = 0;
    f->resize(600, 420);
    // The events are run twice so that layout work queued while the first batch runs is also done
    // before the policy is read.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(f->DBGridEh->view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // An opened count of 50 forces the scroll bar on even though only three rows are loaded.
    f->openedRowCount = 50; // a file of 50 rows was opened and does not fit
    f->resize(600, 400);
    QApplication::processEvents();
    EXPECT_EQ(f->DBGridEh->view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    std::vector<ArchiveRow> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(row(i, 20));
    f->MemTableEh->appendRows(many);
    f->openedRowCount = 0; // rows that do not fit always get a scroll bar
    f->resize(600, 410);
    QApplication::processEvents();
    EXPECT_EQ(f->DBGridEh->view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The instrument's operations have a menu of their own: the very actions of the tool bar, so
// that both are enabled and disabled together, with their pictures and keys.
TEST_F(MainWindow, InstrumentMenuHoldsTheToolBarsActions)
{
    auto f = make();
    // The menu and the tool bar must hold these very action objects in this order, not copies, so
    // one state change shows in both.
    const QList<QAction *> operations{f->DownloadArchive, f->Objects, f->Materials, f->Screenshot, f->TimeSynch};
    EXPECT_EQ(f->MM_Instrument->actions(), operations);
    EXPECT_EQ(f->ToolBar1->actions(), operations);
    // value(1) gives a null pointer when the bar has fewer than two entries, so a missing menu
    // fails the comparison rather than crashing.
    EXPECT_EQ(f->menuBar()->actions().value(1), f->MM_Instrument->menuAction()); // after File
    for (const QAction *a : operations)
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    EXPECT_EQ(f->DownloadArchive->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    EXPECT_EQ(f->SaveAs->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    EXPECT_EQ(f->Exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_TRUE(f->MM_File->actions().contains(f->SaveAs));
    EXPECT_TRUE(f->MM_File->actions().contains(f->Exit));
}

// Every menu and every entry has a letter of its own, in both languages, and the shipped language
// files give the letters of all their menu texts themselves.
TEST_F(MainWindow, EveryMenuEntryHasAMnemonicOfItsOwn)
{
    dir.copyFromBin(QStringLiteral("RUS.ini"));
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    for (const char *skin : {"Concrete.qss", "Graphite.qss", "Sunlight.qss"})
        dir.copyFromBin(QStringLiteral("Skins/") + QLatin1String(skin));
    auto f = make();
    for (const int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        // Each pass selects one language and checks that language's menus.
        lang ? f->EnglishExecute() : f->RussianExecute();
        // The first list is the menu bar's own entries; each submenu found below adds its own
        // list.
        QList<QList<QAction *>> menus{f->menuBar()->actions()};
        for (const QMenu *menu : f->menuBar()->findChildren<QMenu *>())
            menus << menu->actions();
        EXPECT_GE(menus.size(), 8); // the bar, File, Instrument, Settings, Language, Skin, Units, Help
        for (const QList<QAction *> &entries : std::as_const(menus)) {
            // Letters are collected per menu, so two menus may share a letter but two entries of
            // one menu may not.
            QSet<QChar> letters;
            for (const QAction *a : entries) {
                if (a->isSeparator())
                    continue;
                const QChar letter = mnemonic::of(a->text());
                EXPECT_FALSE(letter.isNull()) << a->text().toStdString();
                EXPECT_FALSE(letters.contains(letter)) << a->text().toStdString();
                letters.insert(letter);
            }
        }
        // The raw texts from the language file must carry their own mark, not only the texts the
        // menu gives letters to.
        const MainFormTexts t = readMainFormTexts(lang);
        for (const QString *text : {&t.File, &t.New, &t.Open, &t.Save, &t.SaveAs, &t.ExportToExcel, &t.Print, &t.Exit,
                                    &t.RecoveredArchives, &t.Instrument, &t.Download, &t.Objects, &t.Materials,
                                    &t.Screenshot, &t.TimeSynch, &t.Settings, &t.Language, &t.Russian, &t.English,
                                    &t.MinimizeToTray, &t.Skin, &t.Dimension, &t.Help, &t.Information, &t.WebSite,
                                    &t.About})
            EXPECT_FALSE(mnemonic::of(*text).isNull()) << text->toStdString();
        // Outside the menus the texts read without the mark.
        EXPECT_FALSE(Mes().Save.contains(u'&'));
    }
}

// The chart keeps at least a third of the height below the search panel, a taller window grows
// it too, and the operator's splitter position comes back after a restart.
TEST_F(MainWindow, ChartKeepsAThirdAndTheSplitterPositionIsStored)
{
    // The chart's height as a fraction of the splitter's height.
    const auto chartShare = [](const TForm1 &f) {
        return static_cast<double>(f.DBGridEh->chart()->height()) / f.DBGridEh->splitter()->height();
    };
    {
        auto f = make();
        f->resize(1000, 640);
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        QApplication::processEvents();
        EXPECT_GE(chartShare(*f), 1.0 / 3 - 0.01);
        const int before = f->DBGridEh->chart()->height();
        f->resize(1000, 1000);
        QApplication::processEvents();
        EXPECT_GE(chartShare(*f), 1.0 / 3 - 0.01);
        EXPECT_GT(f->DBGridEh->chart()->height(), before + 100);

        // The operator moves the splitter: up keeps the place, down past the third stops there.
        QSplitter *splitter = f->DBGridEh->splitter();
        // Sets the sizes so that the lower pane gets detailShare of the height, then emits
        // splitterMoved by hand, as a drag of the handle would, because setSizes alone does not
        // emit it.
        const auto drag = [&](double detailShare) {
            const int h = splitter->height();
            const int at = static_cast<int>(h * (1 - detailShare));
            splitter->setSizes({at, h - at});
            Q_EMIT splitter->splitterMoved(at, 1);
        };
        drag(0.7);
        EXPECT_NEAR(f->DBGridEh->detailShare(), 0.7, 0.02);
        f->resize(1000, 700);
        QApplication::processEvents();
        // After a resize, the lower pane still holds about 0.7 of the height: the operator's share
        // is kept, not reset.
        EXPECT_NEAR(static_cast<double>(splitter->sizes().value(1)) / splitter->height(), 0.7, 0.03);
        // A share of 0.1 would leave the chart under a third, so the test expects it held at a
        // third.
        drag(0.1);
        EXPECT_GE(chartShare(*f), 1.0 / 3 - 0.01);
        drag(0.6);
        f->close();
    }
    // The share 0.6 is stored as an integer in thousandths, 600.
    EXPECT_NEAR(IniFile(dir.file(QStringLiteral("setting.ini"))).readInteger(QStringLiteral("DBGrid"), QStringLiteral("DetailShare"), 0),
                600, 3);
    {
        auto f = make();
        EXPECT_NEAR(f->DBGridEh->detailShare(), 0.6, 0.003);
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        QApplication::processEvents();
        QSplitter *splitter = f->DBGridEh->splitter();
        EXPECT_NEAR(static_cast<double>(splitter->sizes().value(1)) / splitter->height(), 0.6, 0.03);
    }
    // A stored share that makes no sense keeps the default.
    for (const char *stored : {"abc", "0", "-5", "5000"}) {
        dir.write(QStringLiteral("setting.ini"), QByteArray("[DBGrid]\nDetailShare=") + stored + "\n");
        auto f = make();
        // Non-numbers, zero, negative values and 5000 (above 1000 thousandths) all leave the
        // default share of 0.5.
        EXPECT_NEAR(f->DBGridEh->detailShare(), 0.5, 1e-9) << stored;
    }
}

// The chart, the highlighted row and the grid's current row agree after keys, clicks, sorts,
// searches, deletions, loading and downloads.
TEST_F(MainWindow, ChartHighlightAndCurrentRowAlwaysAgree)
{
    // Each row's single impact is its number, so the chart tells which row it shows.
    const auto numbered = [](int n) {
        // The impact is written at byte 8, where the first impact's float sits, so bar 0 of the
        // chart equals n.
        ArchiveRow r = row(n, 10.0 + n);
        r.numberImp = 1;
        const float v = static_cast<float>(n);
        std::memcpy(r.impacts.data() + 8, &v, 4);
        return r;
    };
    std::vector<ArchiveRow> rows;
    for (int n = 1; n <= 40; ++n)
        rows.push_back(numbered(n));
    auto f = make();
    f->resize(1000, 640);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    QTableView *v = f->DBGridEh->view();
    const ImpactChart *chart = f->DBGridEh->chart();
    // Checks four things after each step: there is a current source row; the chart draws its
    // single bar with value n; exactly one row is selected and it is that same row; and the
    // current cell lies inside the viewport.
    const auto expectAgreement = [&](const char *after) {
        SCOPED_TRACE(after);
        QApplication::processEvents();
        const int current = f->DBGridEh->currentSourceRow();
        ASSERT_GE(current, 0);
        ASSERT_EQ(chart->barCount(), 1);
        EXPECT_EQ(chart->barValue(0), f->MemTableEh->row(current).n);
        const QModelIndexList selected = v->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(f->DataSource->mapToSource(selected.front()).row(), current);
        EXPECT_TRUE(v->viewport()->rect().intersects(v->visualRect(v->currentIndex())));
    };
    f->MemTableEh->appendRows(rows);
    expectAgreement("the first rows");
    v->setFocus();
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    expectAgreement("Ctrl+End");
    // With 40 rows, Ctrl+End moves to the last proxy row, 39.
    EXPECT_EQ(v->currentIndex().row(), 39);
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    expectAgreement("Ctrl+Home");
    EXPECT_EQ(v->currentIndex().row(), 0);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_PageDown);
    expectAgreement("Down, Page Down");
    QTest::keyClick(v, Qt::Key_Up, Qt::ControlModifier);
    expectAgreement("Ctrl+Up");
    v->scrollToTop();
    // A click on column 1 of proxy row 2, after scrolling to the top so that row is on screen.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(f->DataSource->index(2, 1)).center());
    expectAgreement("a click");
    EXPECT_EQ(v->currentIndex().row(), 2);

    // The current measurement is remembered so the sort can be shown to keep it current while its
    // position changes.
    const int shown = f->MemTableEh->row(f->DBGridEh->currentSourceRow()).n;
    v->sortByColumn(F_Reliability, Qt::DescendingOrder);
    expectAgreement("a sort");
    EXPECT_EQ(f->MemTableEh->row(f->DBGridEh->currentSourceRow()).n, shown); // the same measurement

    // "1" matches many rows; whether or not the current row is among them, the three must still
    // agree.
    QTest::keyClicks(f->DBGridEh->searchEdit(), QStringLiteral("1"));
    expectAgreement("a search");
    f->DBGridEh->searchEdit()->clear();
    expectAgreement("the search cleared");

    // The scripted Yes confirms the Delete key's question, so one of the 40 rows goes.
    ui::installScript({[](const ui::ShownMessage &) { return QMessageBox::Yes; }, {}});
    v->setFocus();
    QTest::keyClick(v, Qt::Key_Delete);
    expectAgreement("a deletion");
    EXPECT_EQ(f->MemTableEh->size(), 39);

    // Replacing all rows with the first five moves the current row to proxy row 0.
    rows.resize(5);
    f->MemTableEh->replaceAll(rows);
    expectAgreement("an archive loaded");
    EXPECT_EQ(v->currentIndex().row(), 0);
    // The last row is made current before the download appends rows 41 and 42 below it.
    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    f->MemTableEh->appendRows({numbered(41), numbered(42)});
    expectAgreement("a download");
}

TEST_F(MainWindow, MinimizeToTrayToggles)
{
    auto f = make();
    // Toggling twice brings the flag back, and the option value returns to zero.
    f->MinimizeToTreyExecute();
    EXPECT_TRUE(f->MinimizeToTray->isChecked());
    f->MinimizeToTreyExecute();
    EXPECT_FALSE(f->MinimizeToTray->isChecked());
    EXPECT_EQ(f->options.value, 0);
}

} // namespace

// Every label of every window shows its text as written: language texts and names never render
// as markup or links.
TEST_F(MainWindow, LabelsShowTheirTextsAsWritten)
{
    auto f = make();
    // CreateForms builds the other windows as children, so their labels are found here too.
    f->CreateForms();
    const QList<QLabel *> labels = f->findChildren<QLabel *>();
    EXPECT_GE(labels.size(), 10); // the grid's search label, the device windows' and the about window's
    for (const QLabel *label : labels) {
        if (!label->pixmap().isNull())
            continue; // a picture, not a text
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString() << " of "
                                                      << label->window()->objectName().toStdString();
    }
}

// Rows whose strength and impacts are any float a record or a file can carry: the grid shows
// them, the chart draws each one as it becomes current, and the window keeps answering.
TEST_F(MainWindow, RowsOfExtremeValuesKeepTheWindowResponsive)
{
    // Each row below pairs extreme float impacts with an extreme strength; NaN is not a constant
    // expression, so it is a plain const.
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const QList<QList<float>> impacts = {
        {1e5f, 1e5f, 1e5f},
        {1e9f, 30.0f},
        {kMax, -kMax, kNaN, kInf, -kInf, std::numeric_limits<float>::denorm_min(), 1e16f, -1e9f},
        {kMax},
        {-kMax},
        {kNaN},
    };
    // 3.4028234663852886e38 is the largest float written as a double, so its sign pair tests both
    // ends of the float range.
    const double strengths[] = {1e5, 1e9, std::nan(""), 3.4028234663852886e38, -3.4028234663852886e38,
                                std::numeric_limits<double>::infinity()};
    std::vector<ArchiveRow> rows;
    for (int i = 0; i < impacts.size(); ++i) {
        ArchiveRow r = row(i + 1, 0);
        r.mpa = r.reliability = strengths[i];
        r.numberImp = static_cast<int>(impacts[i].size());
        for (int k = 0; k < impacts[i].size(); ++k)
            std::memcpy(r.impacts.data() + k * 20 + 8, &impacts[i][k], 4);
        rows.push_back(r);
    }
    auto f = make();
    f->resize(800, 600);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    QElapsedTimer clock;
    clock.start();
    f->MemTableEh->appendRows(rows);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        SCOPED_TRACE(i);
        QElapsedTimer step;
        step.start();
        // Nothing has been sorted or searched yet, so proxy row i is source row i.
        f->DBGridEh->view()->setCurrentIndex(f->DataSource->index(i, F_N));
        EXPECT_EQ(f->DBGridEh->chart()->barCount(), impacts[i].size());
        EXPECT_FALSE(f->MemTableEh->displayText(i, F_Reliability).isEmpty());
        // The event loop still runs: a queued call comes through, and the window paints.
        bool answered = false;
        // A zero-delay call queued on the window runs only if the event loop is not stuck in
        // drawing.
        QTimer::singleShot(0, f.get(), [&] { answered = true; });
        // qWait runs the event loop for 20 ms, giving the queued call its chance to run.
        QTest::qWait(20);
        EXPECT_TRUE(answered);
        EXPECT_FALSE(f->grab().isNull());
        EXPECT_LT(step.elapsed(), 10000); // generous: a hang or a tick per tenth takes far longer
    }
    f->kgs_cm2Execute(); // the unit switch rewrites every strength
    f->MPaExecute();
    // The whole run, including both full unit conversions, must finish within a minute.
    EXPECT_LT(clock.elapsed(), 60000);
}

// The statistics beside the chart follow the window's unit and language.
TEST_F(MainWindow, StatisticsFollowTheUnitAndTheLanguage)
{
    // The English file is copied in, but the window starts in Russian until EnglishExecute runs.
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    auto f = make();
    f->MemTableEh->appendRows({row(1, 25.0), row(2, 30.0), row(3, 35.0)});
    StatisticsPanel *panel = f->DBGridEh->statistics();
    EXPECT_EQ(f->DBGridEh->detailTabs()->tabText(1), QStringLiteral("Статистика"));
    // Recomputing on demand makes the lines current before they are read.
    panel->recomputeNow();
    ASSERT_FALSE(panel->lines().empty());
    // The mean of 25.0, 30.0 and 35.0 MPa is 30.0.
    EXPECT_DOUBLE_EQ(panel->lines()[0].stats.mean, 30.0);
    EXPECT_EQ(panel->unitLabel()->text(), QStringLiteral("Прочность, МПа"));

    f->kgs_cm2Execute();
    EXPECT_EQ(panel->unit(), Unit::Kgf);
    panel->recomputeNow();
    // The mean is taken over the converted, rounded values 254.9, 305.9 and 356.9, not 30 MPa
    // converted.
    EXPECT_NEAR(panel->lines()[0].stats.mean, (254.9 + 305.9 + 356.9) / 3, 1e-9);
    EXPECT_EQ(panel->unitLabel()->text(), QStringLiteral("Прочность, кгс/см2"));

    f->EnglishExecute();
    // Both tab titles come from the English file once English is selected.
    EXPECT_EQ(f->DBGridEh->detailTabs()->tabText(0), QStringLiteral("Impacts"));
    EXPECT_EQ(f->DBGridEh->detailTabs()->tabText(1), QStringLiteral("Statistics"));
    panel->recomputeNow();
    EXPECT_EQ(panel->lines()[0].label, QStringLiteral("All rows"));
    EXPECT_EQ(panel->unitLabel()->text(), QStringLiteral("Strength, kgf/cm²"));
}
