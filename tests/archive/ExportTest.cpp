/*
 * Checks the spreadsheet and CSV exports of an archive table, and the cell-text rules they share.
 * Each test fills an ArchiveTable, usually from sampleRows, and gives it titles. It then passes a
 * list of row indices that fixes which rows go out and in what order; the expectations rely on
 * sample row i having N = i + 1. XLSX results are read back by unzipping single members and
 * matching their XML, and CSV results by splitting lines or by the small parser below.
 * cleanCellText and guardFormula are tested on their own and then again through both exporters, of
 * which only the CSV guards formula-like text.
 */
#include "ArchiveSamples.h"
#include "support/TitledTable.h"
#include "archive/CellText.h"
#include "archive/CsvExport.h"
#include "archive/XlsxExport.h"
#include "support/Unzipped.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// Base name of the data sheets; the workbook numbers them, so even a lone sheet gets a 1 appended.
const QString kSheet = QStringLiteral("Архив измерений");

// Values of column A (N) of a sheet, row by row after the titles.
std::vector<int> columnA(const QByteArray &sheetXml)
{
    std::vector<int> out;
    // Matches, in document order, every column-A cell whose integer value sits in <v> right after
    // the opening tag. The row number in the first group is never used, so only the order of the
    // values is checked.
    static const QRegularExpression re(QStringLiteral("<c r=\"A(\\d+)\"[^>]*><v>(-?\\d+)</v>"));
    auto it = re.globalMatch(QString::fromUtf8(sheetXml));
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back(m.captured(2).toInt());
    }
    return out;
}

// Counts row elements by their opening tags, the title row included.
int rowElements(const QByteArray &sheetXml) { return static_cast<int>(sheetXml.count("<row ")); }

} // namespace

TEST(XlsxExport, ThreeRowsInTheOrderGiven)
{
    ArchiveTable t;
    t.replaceAll(sampleRows(3));
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QString error;
    // The order {2, 0, 1} writes the sample rows numbered 3, 1 and 2, so column A must read 3, 1,
    // 2 under the title row: four row elements on one sheet.
    ASSERT_TRUE(exportXlsx(path, t, {2, 0, 1}, kSheet, &error)) << error.toStdString();

    const QString workbook = QString::fromUtf8(unzipped(path, QStringLiteral("xl/workbook.xml")));
    // Three rows never open a second sheet.
    EXPECT_TRUE(workbook.contains(QStringLiteral("<sheet name=\"Архив измерений1\""))) << workbook.toStdString();
    EXPECT_FALSE(workbook.contains(QStringLiteral("Архив измерений2")));

    const QByteArray sheet = unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString xml = QString::fromUtf8(sheet);
    // Each visible column title must appear as a whole cell text.
    for (int c = 0; c < kVisibleFieldCount; ++c)
        EXPECT_TRUE(xml.contains(u'>' + t.title(c) + u'<')) << t.title(c).toStdString();
    EXPECT_EQ(rowElements(sheet), 4);
    EXPECT_EQ(columnA(sheet), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(xml.contains(QStringLiteral(">Бетон тяжёлый<")));
    // C2 belongs to the first exported row, and its strength must be a <v> number carrying a
    // style, not a text cell.
    EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<c r=\"C2\" s=\"\\d+\"><v>20.3</v>")))) << "strength as a number";
    // The date is a number shown through a date-time format.
    static const QRegularExpression date(QStringLiteral("<c r=\"B2\" s=\"(\\d+)\"><v>([\\d.]+)</v>"));
    const auto m = date.match(xml);
    ASSERT_TRUE(m.hasMatch()) << xml.left(2000).toStdString();
    // B2 holds the first exported row, which is index 2, so that row's timestamp is the one to
    // compare.
    const QDateTime dt = t.row(2).dateTime;
    // The spreadsheet serial is whole days from the epoch in the code plus the elapsed fraction of
    // the day; for example, a time of 06:00 adds 21 600 000 / 86 400 000 = 0.25.
    const double serial = QDate(1899, 12, 30).daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    EXPECT_NEAR(m.captured(2).toDouble(), serial, 1e-9);
    // Columns wide enough for their texts, none left at the default width.
    EXPECT_EQ(xml.count(QStringLiteral("<col ")), kVisibleFieldCount);
    const QString styles = QString::fromUtf8(unzipped(path, QStringLiteral("xl/styles.xml")));
    EXPECT_TRUE(styles.contains(QStringLiteral("horizontal=\"center\"")));
    // One date-time format that reads the same in Russian and English, whatever the locale.
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy hh:mm:ss\""))) << styles.toStdString();
}

TEST(XlsxExport, SheetsTakeTheNextRowsAndStopAtTheLast)
{
    // 65536 rows do not fit one sheet. The checks below expect kMaxSheetRows data rows under the
    // first sheet's title and rows 65535 and 65536 on the second, which makes kMaxSheetRows 65534.
    constexpr int kRows = 65536;
    ArchiveTable t;
    t.replaceAll(sampleRows(kRows));
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    QString error;
    int lastDone = 0;
    // On each call the progress callback must report the full total and a done count that does not
    // go back.
    ASSERT_TRUE(exportXlsx(path, t, identity(kRows), kSheet, &error, [&](int done, int total) {
        EXPECT_EQ(total, kRows);
        EXPECT_GE(done, lastDone);
        lastDone = done;
    })) << error.toStdString();
    // lastDone starts at 0, so a callback that is never called fails here too.
    EXPECT_EQ(lastDone, kRows);

    const QString workbook = QString::fromUtf8(unzipped(path, QStringLiteral("xl/workbook.xml")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Архив измерений1\"")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"Архив измерений2\"")));
    // No third sheet: the split stops at the last row instead of opening an empty sheet.
    EXPECT_FALSE(workbook.contains(QStringLiteral("Архив измерений3")));

    const QByteArray first = unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray second = unzipped(path, QStringLiteral("xl/worksheets/sheet2.xml"));
    // Title row plus kMaxSheetRows data rows; the second sheet has its own title plus the two rows
    // left over.
    EXPECT_EQ(rowElements(first), kMaxSheetRows + 1);
    EXPECT_EQ(rowElements(second), 2 + 1);
    const std::vector<int> a = columnA(first), b = columnA(second);
    ASSERT_EQ(a.size(), size_t(kMaxSheetRows));
    EXPECT_EQ(a.front(), 1);
    EXPECT_EQ(a.back(), kMaxSheetRows);
    EXPECT_EQ(b, (std::vector<int>{65535, 65536}));
    // Both sheets carry the titles.
    EXPECT_TRUE(QString::fromUtf8(second).contains(QStringLiteral(">Материал<")));
}

TEST(XlsxExport, EmptyTableGivesOneEmptySheet)
{
    ArchiveTable t;
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.xlsx"));
    QString error;
    // An empty index list over a titled table still succeeds.
    ASSERT_TRUE(exportXlsx(path, t, {}, kSheet, &error)) << error.toStdString();
    const QString workbook = QString::fromUtf8(unzipped(path, QStringLiteral("xl/workbook.xml")));
    // The empty data sheet, and the statistics of no rows.
    EXPECT_EQ(workbook.count(QStringLiteral("<sheet ")), 2);
    EXPECT_TRUE(workbook.contains(QStringLiteral("<sheet name=\"Статистика\"")));
    // The empty data sheet has no row element at all, not even the title row that non-empty sheets
    // get.
    EXPECT_EQ(rowElements(unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml"))), 0);
}

TEST(XlsxExport, AFailureLeavesNoFileAndKeepsAnOldOne)
{
    ArchiveTable t;
    t.replaceAll(sampleRows(3));
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.xlsx"));
    const QString old = dir.filePath(QStringLiteral("old.xlsx"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QString error;
    // A sheet name with characters a workbook does not allow.
    EXPECT_FALSE(exportXlsx(fresh, t, identity(3), QStringLiteral("a/b[c]"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed export leaves nothing at a target that did not exist.
    EXPECT_FALSE(QFile::exists(fresh));
    // The same invalid name aimed at an existing file must leave its three bytes as they were.
    EXPECT_FALSE(exportXlsx(old, t, identity(3), QStringLiteral("a/b[c]"), &error));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    // A folder that does not exist.
    EXPECT_FALSE(exportXlsx(dir.filePath(QStringLiteral("no/such/a.xlsx")), t, identity(3), kSheet, &error));
    // An existing file is replaced by a complete workbook.
    ASSERT_TRUE(exportXlsx(old, t, identity(3), kSheet, &error)) << error.toStdString();
    // A zip archive begins with the bytes PK, so the three-byte text has been replaced by a whole
    // workbook.
    QFile g(old);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_TRUE(g.read(2) == "PK");
}

TEST(XlsExport, WithoutAConverterNothingIsWritten)
{
    ArchiveTable t;
    t.replaceAll(sampleRows(3));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xls"));
    QString error;
    // exportXls needs a converter program. An empty path fails with a message, and /bin/false runs
    // but exits with failure; neither case leaves a file.
    EXPECT_FALSE(exportXls(path, t, identity(3), kSheet, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(exportXls(path, t, identity(3), kSheet, QStringLiteral("/bin/false"), &error));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(XlsxExport, DateTimeFormatFollowsTheLocalePattern)
{
    const struct {
        const char *qt, *sheet;
    } cases[] = {
        {"dd.MM.yyyy HH:mm:ss", "dd.mm.yyyy hh:mm:ss"},
        {"d MMM yyyy HH:mm:ss", "d mmm yyyy hh:mm:ss"},
        {"M/d/yy h:mm:ss AP", "m/d/yy h:mm:ss AM/PM"},
        {"yyyy-MM-dd h:mm:ss ap", "yyyy-mm-dd h:mm:ss am/pm"},
        {"d.M.yyyy'г.' H:mm:ss", "d.m.yyyy\"г.\" h:mm:ss"},
    };
    // Upper-case month and hour letters are lowered (MM to mm, MMM to mmm, HH to hh, H to h), AP
    // and ap become AM/PM and am/pm, and apostrophe-quoted text is re-quoted with double quotes.
    for (const auto &c : cases)
        EXPECT_EQ(excelDateTimeFormat(QString::fromUtf8(c.qt)), QByteArray(c.sheet)) << c.qt;
}

TEST(CsvExport, HeaderThenRowsAsTheGridShowsThem)
{
    ArchiveTable t;
    std::vector<ArchiveRow> rows = sampleRows(2);
    rows[1].object = QStringLiteral("Дом \"5\", кв");
    t.replaceAll(rows);
    titled(t);
    // Rows go out as {1, 0}, so the first data line starts with N 2. Lines end in CR LF: splitting
    // on LF leaves a CR on each line and an empty part after the last.
    const QList<QByteArray> lines = encodeCsv(t, {1, 0}).split('\n');
    ASSERT_EQ(lines.size(), 4); // two rows, the header and what follows the last line end
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF")) << "a byte-order mark first";
    // Only the strength title holds a comma, the separator of this default format, so it alone is
    // quoted.
    EXPECT_EQ(QString::fromUtf8(lines[0].mid(3)),
              QStringLiteral("№,Дата,\"Прочность, МПа\",Класс прочности,Кол-во ударов,Объект,№ Объекта,Материал\r"));
    EXPECT_TRUE(QString::fromUtf8(lines[1]).startsWith(QStringLiteral("2,")));
    // The cell's quotes are doubled and the whole cell is quoted, since it also holds a comma.
    EXPECT_TRUE(QString::fromUtf8(lines[1]).contains(QStringLiteral(",\"Дом \"\"5\"\", кв\",")));
    EXPECT_TRUE(lines[2].startsWith("1,"));
    EXPECT_TRUE(lines[3].isEmpty());
}

namespace {

// The cells of a CSV text (RFC 4180: quoted cells may hold commas, quotes and line breaks).
QList<QStringList> parseCsv(const QString &csv)
{
    // Reads character by character with one flag for being inside quotes; the separator is always
    // a comma. A row is stored only at a CR LF outside quotes, so the exporter's final line end
    // adds no row and text after it is dropped. A lone CR or LF outside quotes stays in the cell.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and its second half is skipped;
            // a single quote ends the quoted part, and any text after it still joins the same
            // cell.
            if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"')
                cell += csv[++i];
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < csv.size() && csv[i + 1] == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}

// A high and a low surrogate code unit standing alone; UTF-16 allows neither one outside a pair.
const QChar kLoneHigh(char16_t(0xD83D));
const QChar kLoneLow(char16_t(0xDE00));

} // namespace

TEST(CellText, DropsControlsAndReplacesWhatIsNoCharacter)
{
    // Controls below space are dropped except tab, LF and CR, and DEL and C1 controls are dropped
    // too. U+FFFE, U+FFFF and each unpaired surrogate become one U+FFFD per code unit. Proper
    // pairs, U+FFFD, U+FFFC and U+FDD0 pass through unchanged.
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("a\x01" "b\x1f" "c"), QStringLiteral("abc")},
        {QStringLiteral("tab\tLF\nCR\r"), QStringLiteral("tab\tLF\nCR\r")},
        {QStringLiteral("del\x7f") + QChar(0x85) + QChar(0x9f), QStringLiteral("del")},
        {QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + u'y', QStringLiteral("x\uFFFD\uFFFDy")},
        {QStringLiteral("a") + kLoneHigh + QStringLiteral("b"), QStringLiteral("a\uFFFDb")},
        {kLoneLow + QStringLiteral("b") + kLoneHigh, QStringLiteral("\uFFFDb\uFFFD")},
        {QString(kLoneLow) + kLoneHigh, QStringLiteral("\uFFFD\uFFFD")}, // a pair the wrong way round
        {QStringLiteral("𝔸😀 Объект"), QStringLiteral("𝔸😀 Объект")},
        {QStringLiteral("\uFFFD\uFFFC\uFDD0"), QStringLiteral("\uFFFD\uFFFC\uFDD0")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanCellText(c.in), c.out) << c.in.toStdString();
}

TEST(CellText, FormulaLikeTextsGetAnApostrophe)
{
    // An apostrophe goes before text whose first character is =, +, -, @, tab or CR. A leading
    // space or apostrophe, an = further in, or empty text leaves the text as it is.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"+7 999 123", "'+7 999 123"},
        {"-B15", "'-B15"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"B 15", "B 15"},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(guardFormula(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Names that a spreadsheet would compute, or that carry characters no file should: the CSV
// shows each as text, and numbers, negative ones included, stay numbers.
TEST(CsvExport, TextsAreGuardedAndNumbersStayNumbers)
{
    // Row 0 checks guarding, row 1 cleaning before guarding, row 2 negative values in all four
    // numeric fields, and row 3 a strength of minus infinity.
    std::vector<ArchiveRow> rows = sampleRows(4);
    rows[0].object = QStringLiteral("=cmd|'/C calc'"); // fifteen characters, what a name holds
    rows[0].material = QStringLiteral("+7 999");
    rows[0].cls = QStringLiteral("-B15");
    rows[1].object = QStringLiteral("@SUM(A1)");
    rows[1].material = QStringLiteral("\x01=1+1"); // the control goes, then the formula is guarded
    // The control is dropped and U+FFFF becomes U+FFFD; the result starts with a plain letter, so
    // no apostrophe is added.
    rows[1].cls = QStringLiteral("a\x02" "b") + QChar(0xFFFF);
    rows[2].n = -5;
    rows[2].reliability = -12.5;
    rows[2].nObject = -3;
    rows[2].numberImp = -1;
    rows[3].reliability = -std::numeric_limits<double>::infinity();
    ArchiveTable t;
    t.replaceAll(rows);
    titled(t);
    // Titles go through the same guard, so the header cell is guarded as well.
    t.setTitle(F_Object, QStringLiteral("=Объект"));

    // Five rows: the header, then sample rows 0 to 3 at indices 1 to 4. Cells are addressed by
    // field constant, so the columns must follow the field order.
    const QList<QStringList> cells = parseCsv(QString::fromUtf8(encodeCsv(t, identity(4))));
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[0][F_Object], QStringLiteral("'=Объект"));
    EXPECT_EQ(cells[1][F_Object], QStringLiteral("'=cmd|'/C calc'"));
    EXPECT_EQ(cells[1][F_Material], QStringLiteral("'+7 999"));
    EXPECT_EQ(cells[1][F_Class], QStringLiteral("'-B15"));
    EXPECT_EQ(cells[2][F_Object], QStringLiteral("'@SUM(A1)"));
    EXPECT_EQ(cells[2][F_Material], QStringLiteral("'=1+1"));
    EXPECT_EQ(cells[2][F_Class], QStringLiteral("ab\uFFFD"));
    // Negative N, strength, impact count and object number are written exactly as the grid shows
    // them, and none of them is guarded.
    for (const int f : {int(F_N), int(F_Reliability), int(F_NumberImp), int(F_N_Object)}) {
        EXPECT_EQ(cells[3][f], t.displayText(2, f)) << f;
        EXPECT_FALSE(cells[3][f].startsWith(u'\'')) << f;
    }
    EXPECT_TRUE(cells[3][F_N].endsWith(QStringLiteral("5")));
    // Not a number: a text like any other.
    EXPECT_EQ(cells[4][F_Reliability], u'\'' + t.displayText(3, F_Reliability));
    // Nothing else of that row carries an apostrophe.
    for (int c = 0; c < kVisibleFieldCount; ++c)
        if (c != F_Reliability)
            EXPECT_FALSE(cells[4][c].startsWith(u'\'')) << c;
}

// sheet1.xml and workbook.xml are well-formed XML 1.0 whatever the names and the sheet name
// carry, and the names keep every character XML allows.
TEST(XlsxExport, CellsCarryOnlyWhatXmlAllows)
{
    // \x0b, a vertical tab, is a control XML 1.0 does not allow, and it must go like \x01; the
    // lone surrogate in row 1 becomes U+FFFD.
    std::vector<ArchiveRow> rows = sampleRows(3);
    rows[0].object = QStringLiteral("a\x01" "b\x0b" "c");
    rows[0].material = QStringLiteral("x") + QChar(0xFFFE) + QChar(0xFFFF) + u'y';
    rows[1].object = QStringLiteral("p") + kLoneHigh + u'q';
    rows[1].material = QStringLiteral("\x02");
    // Unlike the CSV, the sheet keeps formula-like text as it is: the checks below look for =1+1
    // with no apostrophe.
    rows[2].cls = QStringLiteral("=1+1");
    ArchiveTable t;
    t.replaceAll(rows);
    titled(t);
    t.setTitle(F_Material, QStringLiteral("Мате\x1bриал"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QString error;
    // The bell character is dropped from the sheet name before the number is appended, giving
    // Архив1.
    ASSERT_TRUE(exportXlsx(path, t, identity(3), QStringLiteral("Архив\x07"), &error)) << error.toStdString();

    for (const char *member : {"xl/worksheets/sheet1.xml", "xl/workbook.xml"}) {
        const QByteArray xml = unzipped(path, QString::fromLatin1(member));
        ASSERT_FALSE(xml.isEmpty()) << member;
        // Reading to the end lets QXmlStreamReader report through hasError any part that is not
        // well-formed.
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << member << ": " << reader.errorString().toStdString();
    }
    const QString sheet = QString::fromUtf8(unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    for (const QString &name : {QStringLiteral(">abc<"), QStringLiteral(">x\uFFFD\uFFFDy<"), QStringLiteral(">p\uFFFDq<"),
                                QStringLiteral(">Материал<"), QStringLiteral(">=1+1<")})
        EXPECT_TRUE(sheet.contains(name)) << name.toStdString();
    EXPECT_TRUE(QString::fromUtf8(unzipped(path, QStringLiteral("xl/workbook.xml"))).contains(QStringLiteral("name=\"Архив1\"")));
}

// The spreadsheet conventions of the interface language: Russian ";" and a decimal comma,
// English "," and a point; a separator of one's own; dates in ISO form, strengths with their one
// decimal; quotes only where a cell holds the separator.
TEST(CsvExport, SeparatorAndDecimalOfTheLanguage)
{
    // One name holds a semicolon and another a comma, so under ; and under , exactly one data cell
    // needs quotes.
    std::vector<ArchiveRow> rows = sampleRows(2);
    rows[0].dateTime = makeWallClock(2024, 1, 10, 16, 19, 43);
    rows[0].reliability = 39.3;
    rows[0].object = QStringLiteral("Дом; кв. 5");
    rows[0].material = QStringLiteral("Бетон, М300");
    rows[1].dateTime = makeWallClock(2024, 2, 3, 4, 5, 6);
    rows[1].reliability = 67.59999999999999; // shown, and written, as 67.6
    rows[1].object = QStringLiteral("Дом");
    rows[1].material = QStringLiteral("Бетон");
    ArchiveTable t;
    t.replaceAll(rows);
    titled(t);

    // As the expected lines show, language 0 gives ; with a decimal comma and language 1 gives ,
    // with a point. The third case pairs a tab with a decimal comma and quotes nothing, since no
    // cell holds a tab. A decimal comma never causes quoting.
    const struct {
        CsvFormat format;
        const char *header, *first, *second;
    } cases[] = {
        {csvFormatFor(0), "№;Дата;Прочность, МПа;Класс прочности;Кол-во ударов;Объект;№ Объекта;Материал",
         "1;2024-01-10 16:19:43;39,3;B16;6;\"Дом; кв. 5\";1;Бетон, М300", "2;2024-02-03 04:05:06;67,6;B17;7;Дом;2;Бетон"},
        {csvFormatFor(1), "№,Дата,\"Прочность, МПа\",Класс прочности,Кол-во ударов,Объект,№ Объекта,Материал",
         "1,2024-01-10 16:19:43,39.3,B16,6,Дом; кв. 5,1,\"Бетон, М300\"", "2,2024-02-03 04:05:06,67.6,B17,7,Дом,2,Бетон"},
        {CsvFormat{u'\t', u','}, "№\tДата\tПрочность, МПа\tКласс прочности\tКол-во ударов\tОбъект\t№ Объекта\tМатериал",
         "1\t2024-01-10 16:19:43\t39,3\tB16\t6\tДом; кв. 5\t1\tБетон, М300", "2\t2024-02-03 04:05:06\t67,6\tB17\t7\tДом\t2\tБетон"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        const QByteArray csv = encodeCsv(t, {0, 1}, c.format);
        ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
        // After the three-byte byte-order mark, splitting on CR LF gives the header, two rows and
        // an empty part after the final line end.
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], QString::fromUtf8(c.header));
        EXPECT_EQ(lines[1], QString::fromUtf8(c.first));
        EXPECT_EQ(lines[2], QString::fromUtf8(c.second));
        EXPECT_TRUE(lines[3].isEmpty());
    }
}

// The accepted texts are single characters and the lower-case word tab. A quote, a line break,
// empty text, two characters and TAB are refused.
TEST(CsvExport, SeparatorsTheOptionTakes)
{
    const struct {
        const char *text;
        bool ok;
        char16_t separator;
    } cases[] = {
        {";", true, u';'}, {",", true, u','}, {"|", true, u'|'}, {"tab", true, u'\t'}, {"\t", true, u'\t'},
        {"\"", false, 0}, {"\n", false, 0}, {"\r", false, 0}, {"", false, 0}, {";;", false, 0}, {"TAB", false, 0},
    };
    for (const auto &c : cases) {
        // The separator starts as ? and is compared only on success, so what a refusal leaves in
        // it is not checked.
        QChar separator(u'?');
        EXPECT_EQ(parseCsvSeparator(QString::fromUtf8(c.text), &separator), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(separator, QChar(c.separator)) << c.text;
    }
}
