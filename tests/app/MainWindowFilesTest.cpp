// The main window's archive files, spreadsheet export and report.
#include "app/MainWindow.h"
#include "app/RecoveredArchivesWindow.h"
#include "archive/ArchiveFile.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/Units.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"
#include "support/Unzipped.h"

#include <QAction>
#include <QDateTime>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace skeram;

namespace {

// The Russian window-title prefix and the captions of warning and error boxes, which are in force
// when no language file is chosen.
const QString kHeader = QStringLiteral("СКЕРА-М-1.0");
const QString kWarning = QStringLiteral("Внимание");
const QString kError = QStringLiteral("Ошибка");

// All values follow from n: day 1 + n % 28, minute n % 60, and mpa rounded to one decimal and
// copied into reliability, with 300 impact bytes all equal to n. For example, row(3, 13.04) gives
// 4 January 12:03 and strength 13.0.
ArchiveRow row(int n, double mpa, const QString &cls = QStringLiteral("B15"))
{
    ArchiveRow r;
    r.n = n;
    r.dateTime = makeWallClock(2024, 1, 1 + n % 28, 12, n % 60, 0);
    r.mpa = roundOneDecimal(mpa);
    r.reliability = r.mpa;
    r.cls = cls;
    r.numberImp = 10;
    r.object = QStringLiteral("Объект");
    r.material = QStringLiteral("Бетон");
    r.impacts = QByteArray(300, static_cast<char>(n));
    return r;
}

// Rows numbered 1 to count, with strengths 11, 12 and so on in the same order.
std::vector<ArchiveRow> rows(int count)
{
    std::vector<ArchiveRow> v;
    for (int i = 1; i <= count; ++i)
        v.push_back(row(i, 10.0 + i));
    return v;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which compares unequal to any written
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every message box and file dialog goes through a script. Answers to boxes are taken from
// answers, front to back; an empty queue, or an answer the box does not offer, becomes Ok. Each
// file dialog's title is logged in titles, and nextFile is returned as the chosen path, an empty
// one meaning the dialog was cancelled.
class MainFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        answers.clear();
        titles.clear();
        ui::installScript({[this](const ui::ShownMessage &m) {
                               if (answers.empty())
                                   return QMessageBox::Ok;
                               const auto a = answers.front();
                               answers.erase(answers.begin());
                               // Masking with the box's buttons keeps a queued Yes from answering
                               // a box that only offers OK.
                               return (m.buttons & a) ? a : QMessageBox::Ok;
                           },
                           [this](const QString &title) {
                               titles << title;
                               return nextFile;
                           }});
        ui::shownMessages().clear();
        // The form is made after the script is installed, so boxes shown while it starts are
        // caught as well.
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        // The form goes before the script is removed, so anything it shows while closing still
        // reaches the script.
        form.reset();
        ui::removeScript();
    }
    const std::vector<ui::ShownMessage> &shown() const { return ui::shownMessages(); }
    void fill(int count) { form->MemTableEh->appendRows(rows(count)); }
    // What the window shows of the archive, to compare before and after.
    struct State {
        QString folder, name, caption;
        quint8 bits;
        int opened, rowCount;
        double firstStrength;
        bool operator==(const State &) const = default;
    };
    State state() const
    {
        return {form->archiveFolder, form->archiveFileName, form->windowTitle(), form->archiveBits, form->openedRowCount,
                form->MemTableEh->size(), form->MemTableEh->isEmpty() ? -1.0 : form->MemTableEh->row(0).reliability};
    }

    test::ProgramDir dir;
    std::unique_ptr<TForm1> form;
    std::vector<QMessageBox::StandardButton> answers;
    QStringList titles;
    QString nextFile;
};

} // namespace

TEST(ChangeMyProjName, NumbersOn)
{
    // These cases show the rule. A .skr ending is dropped: both of them in a.skr.skr, none in the
    // upper-case Plan.SKR. A trailing number goes up by one and loses its leading zeros (Test07
    // gives Test8). A name without a number gets " 0", and .skr is added back. The number plus one
    // must fit a signed 32-bit int: 2147483646 gives 2147483647, while 2147483647 and anything
    // larger give 0.
    const struct {
        const char *name, *next;
    } cases[] = {
        {"Arhive 0.skr", "Arhive 1.skr"},
        {"Arhive 9.skr", "Arhive 10.skr"},
        {"Test07.skr", "Test8.skr"},
        {"Object.skr", "Object 0.skr"},
        {"Object 0.skr", "Object 1.skr"},
        {"a.skr.skr", "a 0.skr"},
        {"Plan.SKR", "Plan.SKR 0.skr"},
        // A number too large for 32 bits starts again at 0 instead of failing.
        {"x 99999999999.skr", "x 0.skr"},
        {"x 2147483647.skr", "x 0.skr"},
        {"x 2147483646.skr", "x 2147483647.skr"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TForm1::ChangeMyProjName(QString::fromUtf8(c.name)), QString::fromUtf8(c.next)) << c.name;
}

TEST_F(MainFiles, NewPicksTheNextFreeNameAndWritesNothing)
{
    dir.write(QStringLiteral("Arhive 0.skr"), "x");
    dir.write(QStringLiteral("Arhive 1.skr"), "x");
    // With an empty table, New asks nothing. It picks the first Arhive N.skr that does not exist
    // in the folder, here 2, and marks the archive named and unsaved without writing a file.
    form->NewExecute();
    EXPECT_EQ(form->archiveFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(form->archiveFileName, QStringLiteral("Arhive 2.skr"));
    EXPECT_EQ(form->archiveBits, Unsaved | Named);
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - Arhive 2.skr*"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Arhive 2.skr"))));
    EXPECT_TRUE(shown().empty()); // an empty table: no question
}

TEST_F(MainFiles, SaveQuestionBeforeASecondNew)
{
    // Each answer gets a fresh form. Yes writes the 20 rows to Arhive 0.skr, so the new name moves
    // on to Arhive 1.skr. No discards the rows and leaves Arhive 0.skr free, and Cancel keeps both
    // the rows and the name.
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        SCOPED_TRACE(answer);
        // The Yes pass leaves Arhive 0.skr behind; removing it lets every pass start from the same
        // name.
        QFile::remove(dir.file(QStringLiteral("Arhive 0.skr")));
        form = std::make_unique<TForm1>();
        ui::shownMessages().clear();
        form->NewExecute();
        fill(20);
        answers = {answer};
        form->NewExecute();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].text, QStringLiteral("Сохранить Arhive 0.skr ?"));
        EXPECT_EQ(shown()[0].caption, kWarning);
        EXPECT_EQ(shown()[0].icon, ui::Icon::Question);
        EXPECT_EQ(shown()[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(form->MemTableEh->size(), answer == QMessageBox::Cancel ? 20 : 0) << "Cancel keeps the rows";
        const QString first = dir.file(QStringLiteral("Arhive 0.skr"));
        if (answer == QMessageBox::Yes) {
            const QByteArray bytes = readAll(first);
            // The save on the way to New writes the binary form, checked by its first bytes; a
            // plain Save writes the text form, as a later test shows.
            EXPECT_TRUE(bytes.startsWith("\x89SKR")) << "binary form";
            const ArchiveLoadResult loaded = loadArchiveData(bytes);
            ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
            EXPECT_EQ(loaded.rows.size(), 20u);
            EXPECT_EQ(form->archiveFileName, QStringLiteral("Arhive 1.skr"));
        } else {
            EXPECT_FALSE(QFile::exists(first));
            EXPECT_EQ(form->archiveFileName, QStringLiteral("Arhive 0.skr"));
        }
        EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - ") + form->archiveFileName + u'*');
    }
}

TEST_F(MainFiles, OverwriteQuestionInsideTheSaveQuestion)
{
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        SCOPED_TRACE(answer);
        form = std::make_unique<TForm1>();
        form->NewExecute(); // Arhive 0.skr, not yet on disk
        fill(3);
        const QString path = form->archivePath();
        dir.write(QStringLiteral("Arhive 0.skr"), "someone else's");
        ui::shownMessages().clear();
        // Yes to the save question, then the given answer to the overwrite question, which appears
        // because the file turned up after New chose its name.
        answers = {QMessageBox::Yes, answer};
        form->IsSaveCurrentDataExecute();
        ASSERT_EQ(shown().size(), 2u);
        EXPECT_EQ(shown()[1].text, QStringLiteral("Файл с таким именем Arhive 0.skr cуществует, Заменить его?"));
        EXPECT_EQ(shown()[1].caption, kWarning);
        EXPECT_EQ(readAll(path).startsWith("\x89SKR"), answer == QMessageBox::Yes);
        // With either answer the bits stay Unsaved | Named, even when the file was written.
        EXPECT_EQ(form->archiveBits, Unsaved | Named) << "the question changes no bits";
        // Removing the file lets the next pass's New pick Arhive 0.skr again.
        QFile::remove(path);
    }
}

// Cancel in the overwrite question stops New as well; No there writes nothing and goes on.
TEST_F(MainFiles, CancelInTheOverwriteQuestionStopsNew)
{
    for (const auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
        SCOPED_TRACE(answer);
        form = std::make_unique<TForm1>();
        form->NewExecute();
        fill(4);
        dir.write(QStringLiteral("Arhive 0.skr"), "someone else's");
        // Taken after the rows and the other file are in place, to compare against after Cancel.
        const State before = state();
        answers = {QMessageBox::Yes, answer};
        form->NewExecute();
        // Neither answer overwrites the other file.
        EXPECT_EQ(readAll(dir.file(QStringLiteral("Arhive 0.skr"))), QByteArray("someone else's"));
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(state(), before);
        } else {
            EXPECT_TRUE(form->MemTableEh->isEmpty());
            EXPECT_EQ(form->archiveFileName, QStringLiteral("Arhive 1.skr"));
        }
        QFile::remove(dir.file(QStringLiteral("Arhive 0.skr")));
    }
}

TEST_F(MainFiles, ASaveThatFailsKeepsRowsBitsAndFile)
{
    form->NewExecute();
    fill(5);
    // Pointing the folder at a path that does not exist makes every write fail.
    form->archiveFolder = dir.file(QStringLiteral("gone")); // a folder that does not exist
    const State before = state();

    answers = {QMessageBox::Yes};
    form->NewExecute();
    // First the save question, then the error of the failed write; New goes no further.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[1].caption, kError);
    EXPECT_EQ(state(), before) << "New stops: the rows the operator wanted kept are still there";

    ui::shownMessages().clear();
    // Save reports the same failure and leaves everything as it was, bits included.
    form->SaveExecute();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, kError);
    EXPECT_EQ(state(), before);
}

TEST_F(MainFiles, SaveWritesTheTextFormOfAllRowsInTheGridsOrder)
{
    form->NewExecute();
    fill(6);
    // Sorted by strength, highest first, and filtered down to no visible rows. Save still writes
    // all six rows in the sorted order, so the numbers come back 6 down to 1.
    form->DataSource->sort(F_Reliability, Qt::DescendingOrder);
    form->DataSource->setSearchText(QStringLiteral("no row has this"));
    ASSERT_EQ(form->DataSource->rowCount(), 0);
    form->SaveExecute();
    EXPECT_TRUE(shown().empty());
    // A successful Save clears Unsaved and removes the star from the title.
    EXPECT_EQ(form->archiveBits, Named);
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - Arhive 0.skr"));
    const QByteArray bytes = readAll(form->archivePath());
    EXPECT_TRUE(bytes.startsWith("SKERAM-ARCHIVE-TEXT 1\n"));
    const ArchiveLoadResult loaded = loadArchiveData(bytes);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(loaded.rows.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(loaded.rows[static_cast<size_t>(i)].n, 6 - i);
}

TEST_F(MainFiles, SaveWithoutRowsOrAfterOpen)
{
    form->NewExecute();
    // An empty table gives the "not read" warning with an error icon, and no file is written.
    form->SaveExecute();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, QStringLiteral("Архив не считан"));
    EXPECT_EQ(shown()[0].caption, kWarning);
    EXPECT_EQ(shown()[0].icon, ui::Icon::Error);
    EXPECT_FALSE(QFile::exists(form->archivePath()));

    // Right after Open, Save does nothing at all.
    ArchiveTable t;
    t.replaceAll(rows(2));
    const QString path = dir.file(QStringLiteral("opened.skr"));
    ASSERT_TRUE(saveArchive(path, t, {}, ArchiveForm::Binary, nullptr));
    ASSERT_TRUE(form->OpenAccept(path));
    const QByteArray bytes = readAll(path);
    ui::shownMessages().clear();
    // Opening leaves nothing unsaved, so Save neither asks anything nor rewrites the file, whose
    // bytes stay the same.
    form->SaveExecute();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(readAll(path), bytes);
}

TEST_F(MainFiles, SaveAsNamesAnUnnamedArchiveThenWritesCopies)
{
    nextFile = dir.file(QStringLiteral("a.skr"));
    // With no rows, Save As still shows its dialog, then reports the archive as not read and
    // writes nothing.
    form->SaveAsExecute();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, QStringLiteral("Архив не считан"));
    EXPECT_EQ(shown()[0].caption, kError);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Сохранить как...")});
    EXPECT_FALSE(QFile::exists(nextFile));

    fill(4); // as a download leaves it: rows, no name
    // The first Save As of an unnamed archive names it after the chosen file and clears its
    // unsaved state.
    form->SaveAsExecute();
    EXPECT_EQ(form->archiveBits, Named);
    EXPECT_EQ(form->archiveFileName, QStringLiteral("a.skr"));
    EXPECT_EQ(form->archiveFolder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - a.skr"));
    EXPECT_TRUE(readAll(nextFile).startsWith("SKERAM-ARCHIVE-TEXT"));

    nextFile = dir.file(QStringLiteral("b.skr"));
    // A second Save As only writes a copy: the name and the title stay a.skr.
    form->SaveAsExecute();
    EXPECT_TRUE(loadArchive(nextFile).ok);
    EXPECT_EQ(form->archiveFileName, QStringLiteral("a.skr"));
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - a.skr"));

    // A copy that cannot be written is reported and names nothing.
    form->archiveBits = 0;
    ui::shownMessages().clear();
    // SaveAsAccept skips the dialog. With no bits set the archive is unnamed, yet a failed write
    // names nothing and the bits stay 0.
    form->SaveAsAccept(dir.file(QStringLiteral("gone/c.skr")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].caption, kError);
    EXPECT_EQ(form->archiveBits, 0);
    EXPECT_EQ(form->archiveFileName, QStringLiteral("a.skr"));
}

// The file dialogs speak the interface language: titles and filter names come from the language
// file, the patterns stay the program's own; switching back brings the Russian texts back.
TEST_F(MainFiles, FileDialogsSpeakTheInterfaceLanguage)
{
    dir.copyFromBin(QStringLiteral("RUS.ini"));
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    fill(2);
    struct Want {
        QString open, saveAs, exportTitle, archiveFilter;
    };
    // Indexed by language, 0 Russian and 1 English. Only the titles and the filter names differ;
    // the patterns in brackets stay the same.
    const Want want[2] = {
        {QStringLiteral("Открыть"), QStringLiteral("Сохранить как..."), QStringLiteral("Экспорт в Excel"),
         QStringLiteral("СКЕРА-M-1.0 (*.skr);;Все Файлы (*.*)")},
        {QStringLiteral("Open"), QStringLiteral("Save As"), QStringLiteral("Export to Excel"),
         QStringLiteral("SKERA-M-1.0 (*.skr);;All files (*.*)")},
    };
    const QString exportFilter = QStringLiteral("Excel 2003 (*.xls);;Excel 2007 (*.xlsx);;CSV (*.csv)");
    // English, Russian, then English again, to show that switching back restores the Russian texts
    // and that the English file is read again.
    for (int lang : {1, 0, 1}) {
        if (lang)
            form->EnglishExecute();
        else
            form->RussianExecute();
        ui::shownFileDialogs().clear();
        nextFile.clear(); // each dialog is cancelled
        form->OpenExecute();
        form->SaveAsExecute();
        form->ExportToExelExecute();
        const std::vector<ui::ShownFileDialog> &d = ui::shownFileDialogs();
        ASSERT_EQ(d.size(), 3u) << lang;
        EXPECT_EQ(d[0].title, want[lang].open) << lang;
        EXPECT_EQ(d[0].filter, want[lang].archiveFilter) << lang;
        EXPECT_EQ(d[1].title, want[lang].saveAs) << lang;
        EXPECT_EQ(d[1].filter, want[lang].archiveFilter) << lang;
        EXPECT_EQ(d[2].title, want[lang].exportTitle) << lang;
        EXPECT_EQ(d[2].filter, exportFilter) << lang;
    }
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(form->MemTableEh->size(), 2); // cancelled dialogs change nothing
}

// A language file without the dialogs' keys (one from before they were keys) leaves the
// Russian texts, not empty titles or a filter without a name.
TEST_F(MainFiles, FileDialogsWithAnOlderLanguageFile)
{
    // An English file with only the Open key under [MainForm] and none of the dialog keys.
    dir.write(QStringLiteral("ENG.ini"), "[MainForm]\nOpen=Open\n");
    form->EnglishExecute();
    ui::shownFileDialogs().clear();
    form->OpenExecute();
    ASSERT_EQ(ui::shownFileDialogs().size(), 1u);
    EXPECT_EQ(ui::shownFileDialogs()[0].title, QStringLiteral("Открыть"));
    EXPECT_EQ(ui::shownFileDialogs()[0].filter, QStringLiteral("СКЕРА-M-1.0 (*.skr);;Все Файлы (*.*)"));
}

TEST_F(MainFiles, OpenRecomputesStrengthInTheCurrentUnit)
{
    ArchiveTable t;
    t.replaceAll({row(1, 25.0), row(2, 40.0)});
    const QString path = dir.file(QStringLiteral("mpa.skr"));
    ASSERT_TRUE(saveArchive(path, t, {}, ArchiveForm::Text, nullptr));

    // The unit is switched to kgf/cm² before opening. The file holds MPa, so the shown strength is
    // recomputed and rounded to one decimal: 25 MPa gives 254.9 and 40 gives 407.9, while mpa
    // keeps the stored value.
    form->kgs_cm2Execute();
    nextFile = path;
    form->OpenExecute();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Открыть")});
    ASSERT_EQ(form->MemTableEh->size(), 2);
    EXPECT_DOUBLE_EQ(form->MemTableEh->row(0).reliability, 254.9);
    EXPECT_DOUBLE_EQ(form->MemTableEh->row(1).reliability, 407.9);
    EXPECT_DOUBLE_EQ(form->MemTableEh->row(0).mpa, 25.0);
    // Dimension 1 is the unit just chosen, and the strength column's title ends in it.
    EXPECT_EQ(form->options.Dimension(), 1);
    EXPECT_TRUE(form->MemTableEh->title(F_Reliability).endsWith(QStringLiteral("кгс/см2")));
    EXPECT_EQ(form->MemTableEh->title(F_N), QStringLiteral("№"));
    EXPECT_EQ(form->openedRowCount, 2);
    EXPECT_EQ(form->archiveBits, Named);
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - mpa.skr"));
}

TEST_F(MainFiles, AFileThatCannotBeLoadedChangesNothing)
{
    ArchiveTable t;
    t.replaceAll(rows(3));
    const QString good = dir.file(QStringLiteral("good.skr"));
    ASSERT_TRUE(saveArchive(good, t, {}, ArchiveForm::Binary, nullptr));
    ASSERT_TRUE(form->OpenAccept(good));
    // A row added after the open makes the table differ from the file, so a failed open that
    // reloaded or cleared the table would change the state.
    form->MemTableEh->appendRows({row(9, 30.0)}); // a download after the open
    const State before = state();

    QByteArray damaged = readAll(good);
    // Three failures: a binary file cut short by 5 bytes, a text file with only a header and one
    // field line, and a missing file. Each must give a single error that starts with the file's
    // name and changes nothing.
    damaged.chop(5);
    dir.write(QStringLiteral("cut.skr"), damaged);
    dir.write(QStringLiteral("other.skr"), "SKERAM-ARCHIVE-TEXT 1\nFIELD\tN\tinteger\t0\n");
    for (const QString &name : {QStringLiteral("cut.skr"), QStringLiteral("other.skr"), QStringLiteral("missing.skr")}) {
        SCOPED_TRACE(name.toStdString());
        ui::shownMessages().clear();
        EXPECT_FALSE(form->OpenAccept(dir.file(name)));
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].caption, kError);
        EXPECT_EQ(shown()[0].icon, ui::Icon::Error);
        EXPECT_TRUE(shown()[0].text.startsWith(name + QStringLiteral(": "))) << shown()[0].text.toStdString();
        EXPECT_EQ(state(), before);
    }
}

TEST_F(MainFiles, CommandLineHalvesOfAPathWithABlank)
{
    QDir(dir.path()).mkpath(QStringLiteral("My Data"));
    ArchiveTable t;
    t.replaceAll(rows(2));
    ASSERT_TRUE(saveArchive(dir.file(QStringLiteral("My Data/a.skr")), t, {}, ArchiveForm::Text, nullptr));
    // The path arrives split at its blank into two arguments, as from an unquoted command line,
    // and is opened as My Data/a.skr.
    form->OpenFromCommandLine({dir.file(QStringLiteral("My")), QStringLiteral("Data/a.skr")});
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(form->MemTableEh->size(), 2);
    EXPECT_EQ(form->archiveFolder, dir.file(QStringLiteral("My Data")));
    EXPECT_EQ(form->archiveFileName, QStringLiteral("a.skr"));
}

// One archive file dropped on the window opens as from the open dialog, once the drag has ended;
// anything else is not taken.
TEST_F(MainFiles, AnArchiveDroppedOnTheWindowOpens)
{
    ArchiveTable t;
    t.replaceAll(rows(4));
    const QString file = dir.file(QStringLiteral("dropped.skr"));
    ASSERT_TRUE(saveArchive(file, t, {}, ArchiveForm::Text, nullptr));
    QDir(dir.path()).mkpath(QStringLiteral("folder"));

    // Builds drag data holding only the parts given: URLs, text, or both.
    const auto mime = [](const QList<QUrl> &urls, const QString &text) {
        auto data = std::make_unique<QMimeData>();
        if (!urls.isEmpty())
            data->setUrls(urls);
        if (!text.isEmpty())
            data->setText(text);
        return data;
    };
    // The event starts ignored, so isAccepted reports only what the window's handler decided.
    const auto entered = [this](const QMimeData &data) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(form.get(), &enter);
        return enter.isAccepted();
    };
    const QUrl fileUrl = QUrl::fromLocalFile(file);
    // Refused: two files, a folder, a URL that is not a local file, and a path given only as text.
    EXPECT_FALSE(entered(*mime({fileUrl, fileUrl}, {}))) << "two files";
    EXPECT_FALSE(entered(*mime({QUrl::fromLocalFile(dir.file(QStringLiteral("folder")))}, {}))) << "a folder";
    EXPECT_FALSE(entered(*mime({QUrl(QStringLiteral("https://example.com/a.skr"))}, {}))) << "not a local file";
    EXPECT_FALSE(entered(*mime({}, file))) << "a path as text";

    const auto data = mime({fileUrl}, {});
    ASSERT_TRUE(entered(*data));
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop is accepted but the open waits for the event loop, so the table stays empty until
    // events are processed.
    EXPECT_TRUE(form->MemTableEh->isEmpty()) << "opened only after the drop has returned";
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(form->MemTableEh->size(), 4);
    EXPECT_EQ(form->archiveFileName, QStringLiteral("dropped.skr"));
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - dropped.skr"));
}

TEST_F(MainFiles, ExportWritesTheShownRows)
{
    fill(3);
    nextFile = dir.file(QStringLiteral("out.xlsx"));
    form->ExportToExelExecute();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Экспорт в Excel")});
    EXPECT_TRUE(shown().empty());
    // An xlsx file is a zip archive; the workbook inside must name the sheet Архив измерений1.
    EXPECT_TRUE(QString::fromUtf8(test::unzipped(nextFile, QStringLiteral("xl/workbook.xml"))).contains(QStringLiteral("name=\"Архив измерений1\"")));

    // A file that cannot be written: the export's words, then the file and the reason.
    form->ExportToExelAccept(dir.file(QStringLiteral("gone/out.xlsx")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.startsWith(QStringLiteral("Экспорт данных - Ошибка !!!\n"))) << shown()[0].text.toStdString();
    EXPECT_TRUE(shown()[0].text.contains(QDir::toNativeSeparators(dir.file(QStringLiteral("gone/out.xlsx")))));
    EXPECT_TRUE(shown()[0].text.contains(QStringLiteral("Нет такого файла или папки"))) << shown()[0].text.toStdString();
    EXPECT_EQ(shown()[0].caption, kError);
}

// CSV from the window: the conventions of the interface language.
TEST_F(MainFiles, CsvInTheInterfaceLanguage)
{
    fill(3);
    form->ExportToExelAccept(dir.file(QStringLiteral("ru.csv")));
    form->EnglishExecute();
    form->ExportToExelAccept(dir.file(QStringLiteral("en.csv")));
    EXPECT_TRUE(shown().empty());
    for (const char *name : {"ru.csv", "en.csv"}) {
        QFile f(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << name;
        // The second line is the first data row. Russian separates fields with ';' and English
        // with ','; either way there is one separator fewer than there are visible fields.
        const QByteArray second = bytes.split('\n').value(1);
        const char separator = name[0] == 'r' ? ';' : ',';
        EXPECT_EQ(second.count(separator), kVisibleFieldCount - 1) << name << ": " << second.toStdString();
    }
}

TEST_F(MainFiles, XlsWithoutASpreadsheetApplication)
{
    fill(3);
    const QByteArray path = qgetenv("PATH");
    // PATH then holds only the test folder, so no program to convert to .xls can be found. It is
    // restored before any assertion can end the test.
    qputenv("PATH", dir.path().toLocal8Bit()); // nothing to convert with
    form->ExportToExelAccept(dir.file(QStringLiteral("out.xls")));
    qputenv("PATH", path);
    // Two errors, the likely cause first, and no .xls file is left behind.
    ASSERT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0].text, QStringLiteral("Возможно Excel не установлен на компьютере"));
    EXPECT_EQ(shown()[1].text, QStringLiteral("Экспорт данных - Ошибка !!!"));
    for (const auto &m : shown()) {
        EXPECT_EQ(m.caption, kError);
        EXPECT_EQ(m.icon, ui::Icon::Error);
    }
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("out.xls"))));
}

TEST_F(MainFiles, PrintPreviewOffersPdf)
{
    fill(5);
    nextFile = dir.file(QStringLiteral("report.pdf"));
    bool sawPreview = false;
    // Runs once the preview's modal loop has started. It triggers the ExportPdf action if there is
    // one, which asks for a file through the script and gets nextFile, then closes the preview.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        sawPreview = true;
        if (auto *pdf = preview->findChild<QAction *>(QStringLiteral("ExportPdf")))
            pdf->trigger();
        preview->reject();
    });
    form->PrintExecute();
    EXPECT_TRUE(sawPreview);
    EXPECT_TRUE(shown().empty());
    // A file starting with %PDF shows that the preview's PDF action wrote it.
    EXPECT_TRUE(readAll(nextFile).startsWith("%PDF"));
    EXPECT_EQ(titles, QStringList{QStringLiteral("Экспорт в PDF")});
}

// The recovery copies found at start-up are named in the status bar and listed under File →
// "Recovered archives…", where each opens as a named, unsaved archive or is deleted.
TEST_F(MainFiles, RecoveredArchivesAreNamedListedOpenedAndDeleted)
{
    ArchiveTable t;
    t.replaceAll(rows(3));
    const QString older = dir.file(QStringLiteral("Recovered/Arhive 2024-01-01 10-00-00.skr"));
    const QString newer = dir.file(QStringLiteral("Recovered/Arhive 2024-02-01 10-00-00.skr"));
    QDir(dir.path()).mkpath(QStringLiteral("Recovered"));
    ASSERT_TRUE(saveArchive(older, t, {}, ArchiveForm::Binary, nullptr));
    t.appendRows(rows(1));
    ASSERT_TRUE(saveArchive(newer, t, {}, ArchiveForm::Binary, nullptr));
    // Moves the older copy's file time a day back, so the two copies differ in file time as well
    // as in name; the list must show the newer one first.
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    f.close();

    // A new form looks for recovery copies as it starts, so it is made only after both files
    // exist.
    form = std::make_unique<TForm1>();
    const QString status = form->statusBar()->currentMessage();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Есть восстановленные архивы"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Arhive 2024-01-01 10-00-00.skr")));
    EXPECT_TRUE(status.contains(QStringLiteral("Arhive 2024-02-01 10-00-00.skr")));
    EXPECT_TRUE(form->MM_File->actions().contains(form->RecoveredArchives));
    EXPECT_EQ(form->RecoveredArchives->text(), QStringLiteral("&Восстановленные архивы…"));

    RecoveredArchivesDialog list(*form);
    ASSERT_EQ(list.list()->count(), 2);
    EXPECT_EQ(list.list()->item(0)->text(), QStringLiteral("Arhive 2024-02-01 10-00-00.skr")) << "newest first";
    // Opening a copy loads its 4 rows as a named but unsaved archive, with the copy's name and a
    // star in the title.
    ASSERT_TRUE(list.openSelected());
    EXPECT_EQ(form->MemTableEh->size(), 4);
    EXPECT_EQ(form->archiveBits, Named | Unsaved);
    EXPECT_EQ(form->windowTitle(), kHeader + QStringLiteral(" - Arhive 2024-02-01 10-00-00.skr*"));

    // No to the delete question keeps the file. Yes deletes it, leaves one entry in the list, and
    // the last message names the deleted file.
    answers = {QMessageBox::No};
    list.list()->setCurrentRow(1);
    EXPECT_FALSE(list.deleteSelected());
    EXPECT_TRUE(QFile::exists(older));
    answers = {QMessageBox::Yes};
    ASSERT_TRUE(list.deleteSelected());
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_EQ(list.list()->count(), 1);
    EXPECT_TRUE(shown().back().text.contains(QStringLiteral("Arhive 2024-01-01 10-00-00.skr")));

    // The menu entry shows the same list.
    bool listed = false;
    // Runs inside the modal loop the menu action starts: checks that the dialog lists the one
    // remaining copy, then closes it.
    QTimer::singleShot(0, form.get(), [&] {
        auto *shownList = qobject_cast<RecoveredArchivesDialog *>(QApplication::activeModalWidget());
        listed = shownList && shownList->list()->count() == 1;
        if (shownList)
            shownList->reject();
    });
    form->RecoveredArchives->trigger();
    EXPECT_TRUE(listed);
}

// Texts from outside the program - file names, lines of an archive, language texts - are shown
// as typed: a name that looks like markup is not rendered and carries no link.
TEST(MessageBoxes, ShowTheirTextAsPlainText)
{
    // Markup in the text or in the caption must reach the label as typed, not rendered as rich
    // text.
    for (const QString &text : {QStringLiteral("<font size=6 color=red>Archive damaged! Call +7…</font>.skr"),
                                QStringLiteral("<a href=\"http://x\">link</a>"), QStringLiteral("<b>a</b>\n<i>b</i>")}) {
        const std::unique_ptr<QMessageBox> box = ui::messageBox(nullptr, text, QStringLiteral("<b>caption</b>"), ui::Icon::Error);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), text);
        // qt_msgbox_label is the object name of the label QMessageBox shows its text in.
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
    }
}

TEST_F(MainFiles, NamesLinesAndLanguageTextsAreShownAsTyped)
{
    // File names that look like markup. The open fails because the content is not an archive, and
    // the error begins with the name as typed.
    const QString names[] = {QStringLiteral("<font size=6 color=red>Archive damaged! Call +7….skr"),
                             QStringLiteral("<a href=\"http:x\">link.skr")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        dir.write(name, "not an archive");
        ui::shownMessages().clear();
        EXPECT_FALSE(form->OpenAccept(dir.file(name)));
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_TRUE(shown()[0].text.startsWith(name + QStringLiteral(": "))) << shown()[0].text.toStdString();
        EXPECT_EQ(shown()[0].textFormat, Qt::PlainText);
    }

    // A line of an archive quoted in the load error.
    ArchiveTable t;
    t.replaceAll(rows(1));
    QByteArray text = encodeArchive(t, {}, ArchiveForm::Text);
    // An extra line carrying markup goes before END of a valid text archive; the load error quotes
    // it unchanged.
    text.replace("\nEND", "\n<b>big</b>\t<a href=\"http://x\">x</a>\nEND");
    dir.write(QStringLiteral("line.skr"), text);
    ui::shownMessages().clear();
    EXPECT_FALSE(form->OpenAccept(dir.file(QStringLiteral("line.skr"))));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(shown()[0].text.contains(QStringLiteral("<b>big</b>"))) << shown()[0].text.toStdString();
    EXPECT_EQ(shown()[0].textFormat, Qt::PlainText);

    // A language text.
    const QString link = QStringLiteral("<a href=\"http://x\">Nothing read</a>");
    // The "not read" language text itself holds a link, and the message shows it as plain text.
    dir.write(QStringLiteral("ENG.ini"), "[MainForm]\nArchiveNotRead=" + link.toUtf8() + "\n");
    form->EnglishExecute();
    // Clearing the table makes Save As report the archive as not read.
    form->MemTableEh->clear();
    ui::shownMessages().clear();
    form->SaveAsAccept(dir.file(QStringLiteral("x.skr")));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].text, link);
    EXPECT_EQ(shown()[0].textFormat, Qt::PlainText);
}
