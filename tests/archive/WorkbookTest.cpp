// The workbook as a client gets it: the title row's look, the print setup, numbers that hold the
// value shown, the statistics sheet against the statistics core, the document properties; and,
// where LibreOffice is installed, the workbook as Calc prints it and the .xls made through it.
#include "ArchiveSamples.h"
#include "support/TitledTable.h"
#include "archive/Statistics.h"
#include "archive/StatisticsSummary.h"
#include "archive/XlsxExport.h"
#include "archive/ZipRewrite.h"

#include "BuildInfo.h"
#include "support/Unzipped.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>

using namespace skeram;
using namespace skeram::test;

namespace {

QString sheetXml(const QString &zip, int n)
{
    return QString::fromUtf8(unzipped(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n)));
}

// The cells of a sheet by reference ("C2"): the style index and the value (a number's text or an
// inline string).
struct Cell {
    int style = 0;
    QString value;
    bool text = false;
};
QMap<QString, Cell> cellsOf(const QString &xml)
{
    QMap<QString, Cell> out;
    static const QRegularExpression re(QStringLiteral(
        "<c r=\"([A-Z]+\\d+)\"(?: s=\"(\\d+)\")?(?: t=\"\\w+\")?>(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>)</c>"));
    auto it = re.globalMatch(xml);
    while (it.hasNext()) {
        const auto m = it.next();
        Cell c;
        c.style = m.captured(2).toInt();
        c.text = m.capturedLength(4) > 0 || m.captured(3).isNull();
        c.value = c.text ? m.captured(4) : m.captured(3);
        out.insert(m.captured(1), c);
    }
    return out;
}

// What a cell style of styles.xml comes to.
struct Style {
    bool bold = false;
    QString bottomBorder;
    QString numberFormat; // the format code; empty for the general format
};
std::vector<Style> stylesOf(const QByteArray &xml)
{
    std::vector<bool> fonts;
    std::vector<QString> borders;
    QMap<int, QString> formats{{0, QString()}, {1, QStringLiteral("0")}, {2, QStringLiteral("0.00")}};
    std::vector<Style> out;
    QXmlStreamReader r(xml);
    QString section;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = r.name().toString();
        if (name == QLatin1String("fonts") || name == QLatin1String("borders") || name == QLatin1String("cellXfs") ||
            name == QLatin1String("cellStyleXfs")) {
            section = name;
        } else if (name == QLatin1String("numFmt")) {
            formats[r.attributes().value(QLatin1String("numFmtId")).toInt()] = r.attributes().value(QLatin1String("formatCode")).toString();
        } else if (name == QLatin1String("font") && section == QLatin1String("fonts")) {
            fonts.push_back(false);
        } else if (name == QLatin1String("b") && section == QLatin1String("fonts")) {
            fonts.back() = true;
        } else if (name == QLatin1String("border") && section == QLatin1String("borders")) {
            borders.emplace_back();
        } else if (name == QLatin1String("bottom") && section == QLatin1String("borders")) {
            borders.back() = r.attributes().value(QLatin1String("style")).toString();
        } else if (name == QLatin1String("xf") && section == QLatin1String("cellXfs")) {
            const auto a = r.attributes();
            Style s;
            s.bold = fonts.at(a.value(QLatin1String("fontId")).toUInt());
            s.bottomBorder = borders.at(a.value(QLatin1String("borderId")).toUInt());
            s.numberFormat = formats.value(a.value(QLatin1String("numFmtId")).toInt(), QStringLiteral("?"));
            out.push_back(s);
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

WorkbookSetup englishSetup()
{
    TMes mes;
    mes.ArhivIzmereniy = QStringLiteral("Measurement archive");
    mes.Dimension = {QStringLiteral("MPa"), QStringLiteral("kgf/cm²")};
    mes.PageOf = {QStringLiteral("Page "), QStringLiteral("of ")};
    TMesStatistics st = builtInStatisticsTexts();
    st.Handle = QStringLiteral("Statistics");
    return WorkbookSetup(mes, st, Unit::MPa);
}

} // namespace

// Row 1 bold with a line under it, frozen, with an autofilter over the rows; landscape, one page
// wide, the title row on every printed page, "page N of M" in the footer in the interface
// language; strengths as 0.0 and dates as dd.mm.yyyy hh:mm:ss.
TEST(Workbook, TitleRowAndPrintSetup)
{
    // Three sample rows give a title row plus data rows 2 to 4, which the autofilter checked below
    // must span as A1:H4.
    ArchiveTable t;
    t.replaceAll(sampleRows(3));
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QString error;
    // The setup built from the title alone gives the Russian texts: the footer and sheet names
    // checked below are in Russian.
    ASSERT_TRUE(exportXlsx(path, t, identity(3), WorkbookSetup(QStringLiteral("Архив измерений")), &error)) << error.toStdString();

    // Indexes into this vector are the s attributes of the cells, because stylesOf keeps only
    // cellXfs entries, in document order.
    const std::vector<Style> styles = stylesOf(unzipped(path, QStringLiteral("xl/styles.xml")));
    // Sheet 1 holds the rows and sheet 2 the statistics; both must carry the same title row look
    // and print setup.
    for (const int sheet : {1, 2}) {
        SCOPED_TRACE(sheet);
        const QString xml = sheetXml(path, sheet);
        const QMap<QString, Cell> cells = cellsOf(xml);
        // The first, a middle and the last title cell (A, C, H) stand for the whole row.
        for (const QString ref : {QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("H1")}) {
            ASSERT_TRUE(cells.contains(ref)) << ref.toStdString();
            const Style &s = styles.at(static_cast<size_t>(cells[ref].style));
            EXPECT_TRUE(s.bold) << ref.toStdString();
            EXPECT_EQ(s.bottomBorder, QStringLiteral("thin")) << ref.toStdString();
        }
        // A data cell shows that the bold and the thin bottom line belong to row 1 only. A data
        // cell with no s attribute reads as style 0.
        EXPECT_FALSE(styles.at(static_cast<size_t>(cells[QStringLiteral("C2")].style)).bold);
        EXPECT_TRUE(styles.at(static_cast<size_t>(cells[QStringLiteral("C2")].style)).bottomBorder.isEmpty());
        // A split after one row with A2 as the first cell below it keeps row 1 in view while
        // scrolling.
        EXPECT_TRUE(xml.contains(QStringLiteral("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<pageSetUpPr fitToPage=\"1\"/>")));
        // fitToPage together with fitToHeight 0 fits the sheet to one page in width and lets its
        // height run over as many pages as needed.
        EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<pageSetup[^>]* fitToHeight=\"0\""))));
        EXPECT_TRUE(xml.contains(QRegularExpression(QStringLiteral("<pageSetup[^>]* orientation=\"landscape\""))));
        // In the footer, &R aligns right, and &P and &N are the page number and the page count;
        // the ampersands are escaped in XML.
        EXPECT_TRUE(xml.contains(QStringLiteral("<oddFooter>&amp;RСтраница &amp;P из &amp;N</oddFooter>"))) << xml.toStdString();
    }
    const QString data = sheetXml(path, 1);
    // Only the data sheet gets an autofilter: the title row and the three data rows.
    EXPECT_TRUE(data.contains(QStringLiteral("<autoFilter ref=\"A1:H4\"/>")));
    const QMap<QString, Cell> cells = cellsOf(data);
    // Column C holds the strengths and column B the dates.
    EXPECT_EQ(styles.at(static_cast<size_t>(cells[QStringLiteral("C2")].style)).numberFormat, QStringLiteral("0.0"));
    EXPECT_EQ(styles.at(static_cast<size_t>(cells[QStringLiteral("B2")].style)).numberFormat, QStringLiteral("dd.mm.yyyy hh:mm:ss"));

    const QString workbook = QString::fromUtf8(unzipped(path, QStringLiteral("xl/workbook.xml")));
    // The data sheet's name is the title followed by 1; it holds a space, so it is quoted. Each
    // sheet repeats its row 1 on every printed page.
    for (const QString &sheet : {QStringLiteral("'Архив измерений1'"), QStringLiteral("'Статистика'")})
        EXPECT_TRUE(workbook.contains(QRegularExpression(QStringLiteral("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"\\d\">") +
                                                         QRegularExpression::escape(sheet) + QStringLiteral("!\\$1:\\$1</definedName>"))))
            << sheet.toStdString() << "\n" << workbook.toStdString();

    // In English: the footer and the statistics sheet's name.
    ASSERT_TRUE(exportXlsx(path, t, identity(3), englishSetup(), &error)) << error.toStdString();
    // The export writes the same path again, replacing the Russian workbook with the English one.
    EXPECT_TRUE(sheetXml(path, 1).contains(QStringLiteral("<oddFooter>&amp;RPage &amp;P of &amp;N</oddFooter>")));
    const QString english = QString::fromUtf8(unzipped(path, QStringLiteral("xl/workbook.xml")));
    EXPECT_TRUE(english.contains(QStringLiteral("<sheet name=\"Measurement archive1\"")));
    EXPECT_TRUE(english.contains(QStringLiteral("<sheet name=\"Statistics\"")));
}

// A strength is stored as the decimal it shows: 67.59999999999999 is written 67.6, the nearest
// double to "67.6"; every number of every sheet is the shortest text of its value.
TEST(Workbook, NumbersHoldTheValueShown)
{
    // Each value goes into the reliability column C, one row each, from row 2 onward. Several are
    // binary neighbours of a one-decimal number, and 0.1 + 0.2 is 0.30000000000000004.
    const double shown[] = {67.59999999999999, 67.6, 9.699999999999999, 0.1 + 0.2, 35.0, -12.5, 4294967295.0, 64.09999999999999};
    std::vector<ArchiveRow> rows = sampleRows(static_cast<int>(std::size(shown)));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].reliability = shown[i];
    ArchiveTable t;
    t.replaceAll(rows);
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.xlsx"));
    QString error;
    ASSERT_TRUE(exportXlsx(path, t, identity(t.size()), QStringLiteral("Архив"), &error)) << error.toStdString();
    const QMap<QString, Cell> cells = cellsOf(sheetXml(path, 1));
    // The expected text for each value, taken as its one-decimal rounding written in shortest
    // form. For example, 0.1 + 0.2 is written 0.3, not 0.30000000000000004.
    const char *texts[] = {"67.6", "67.6", "9.7", "0.3", "35", "-12.5", "4294967295", "64.1"};
    for (size_t i = 0; i < std::size(shown); ++i) {
        const QString ref = QStringLiteral("C%1").arg(i + 2);
        ASSERT_TRUE(cells.contains(ref)) << ref.toStdString();
        EXPECT_EQ(cells[ref].value, QString::fromLatin1(texts[i])) << ref.toStdString();
        // Parsed back, the cell equals the value rounded to one decimal. For 64.09999999999999,
        // "%.1f" gives "64.1", so the cell's double is the nearest double to 64.1.
        EXPECT_EQ(cells[ref].value.toDouble(), QByteArray::number(shown[i], 'f', 1).toDouble()) << ref.toStdString();
    }
    // On both sheets, shortestNumber leaves every numeric cell unchanged, so no number is written
    // in a longer form than its value needs.
    for (const int sheet : {1, 2})
        for (const Cell &c : cellsOf(sheetXml(path, sheet)))
            if (!c.text)
                EXPECT_EQ(shortestNumber(c.value.toLatin1()), c.value.toLatin1()) << sheet;
}

// The second sheet: the whole set and each object, every figure the core's rounded as shown, in
// the unit of the strength column; an indicative characteristic strength marked and explained.
TEST(Workbook, StatisticsSheetHoldsTheCoresFigures)
{
    std::vector<ArchiveRow> rows;
    // The object name and number identify an object; Плита П2 appears with numbers 8 and 9, so it
    // makes two objects. Each group's values are its strengths in MPa.
    const struct {
        const char *object;
        int nObject;
        std::vector<double> mpa;
    } groups[] = {
        {"Балка Б1", 15, {30.1}},
        {"Плита П2", 8, {25.0, 27.5, 24.2}},
        {"Колонна К1", 2, {41.3, 38.8, 44.0, 39.5, 42.2, 40.9, 37.6}},
        {"Плита П2", 9, {20.0, 20.0}},
    };
    int n = 0;
    // Rows are numbered 1 to 13 in group order: the one Б1 row, three for П2 №8, seven for К1, and
    // two for П2 №9.
    for (const auto &g : groups)
        for (const double v : g.mpa) {
            ArchiveRow r = sampleRow(++n);
            r.object = QString::fromUtf8(g.object);
            r.nObject = g.nObject;
            r.mpa = v;
            rows.push_back(r);
        }
    // After rotating by five the order is six К1 rows, two П2 №9 rows, Б1, three П2 №8 rows, then
    // the last К1 row. The objects' rows are then not contiguous.
    std::rotate(rows.begin(), rows.begin() + 5, rows.end()); // objects' rows mixed
    for (const Unit unit : {Unit::MPa, Unit::Kgf}) {
        SCOPED_TRACE(unit == Unit::Kgf ? "kgf" : "MPa");
        // The strength column is recomputed from mpa in each unit, so the sheet's figures must
        // follow the chosen unit and not MPa.
        for (ArchiveRow &r : rows)
            r.reliability = reliabilityFor(r.mpa, unit);
        ArchiveTable t;
        t.replaceAll(rows);
        titled(t);
        WorkbookSetup setup(QStringLiteral("Архив измерений"));
        setup.unit = unit;
        setup.unitName = unit == Unit::Kgf ? QStringLiteral("кгс/см2") : QStringLiteral("МПа");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.xlsx"));
        QString error;
        const std::vector<int> order = identity(t.size());
        ASSERT_TRUE(exportXlsx(path, t, order, setup, &error)) << error.toStdString();

        // A cell written empty or self-closing does not match cellsOf's pattern, so it is absent
        // from the map; the checks for an empty cell rely on this.
        const QMap<QString, Cell> cells = cellsOf(sheetXml(path, 2));
        const QStringList titles = {QStringLiteral("Объект"), QStringLiteral("№ Объекта"), QStringLiteral("Кол-во"),
                                    QStringLiteral("Среднее, ") + setup.unitName, QStringLiteral("Медиана, ") + setup.unitName,
                                    QStringLiteral("Ст. отклонение, ") + setup.unitName, QStringLiteral("Коэф. вариации, %"),
                                    QStringLiteral("Мин., ") + setup.unitName, QStringLiteral("Макс., ") + setup.unitName,
                                    QStringLiteral("Характеристическая прочность, ") + setup.unitName, QStringLiteral("Класс"),
                                    QStringLiteral("Примечание")};
        // Titles run from A1 to L1; every strength column carries the unit name, and the
        // coefficient of variation carries percent.
        for (int c = 0; c < titles.size(); ++c)
            EXPECT_EQ(cells.value(QString(QChar(u'A' + c)) + u'1').value, titles[c]) << c;

        // The expected figures come from the statistics core over the same table, order and unit;
        // the sheet must copy them and not compute its own.
        const RowsAndObjects core = describeRowsAndObjects(t, order, unit);
        ASSERT_EQ(core.objects.size(), 4u);
        // Row 2 holds the whole set and rows 3 to 6 hold the four objects, in the core's order.
        std::vector<const StrengthStats *> sets{&core.all};
        for (const ObjectStats &o : core.objects)
            sets.push_back(&o.stats);
        const StatColumn columns[] = {StatColumn::Count, StatColumn::Mean, StatColumn::Median, StatColumn::Stdev, StatColumn::Cv,
                                      StatColumn::Min, StatColumn::Max, StatColumn::Characteristic};
        // For each row the check covers the name, then the object number (objects only), then
        // columns C to J, then class in K and the mark in L.
        for (size_t i = 0; i < sets.size(); ++i) {
            const int row = static_cast<int>(i) + 2;
            const StrengthStats &s = *sets[i];
            SCOPED_TRACE(row);
            EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(row)).value,
                      i == 0 ? QStringLiteral("Все строки") : core.objects[i - 1].group.object);
            if (i > 0)
                EXPECT_EQ(cells.value(QStringLiteral("B%1").arg(row)).value.toInt(), core.objects[i - 1].group.nObject);
            // Column C + k takes statistic k: count in C, mean in D, median in E, deviation in F,
            // variation in G, min in H, max in I, characteristic in J.
            for (size_t k = 0; k < std::size(columns); ++k) {
                const QString ref = QString(QChar(u'C' + static_cast<char16_t>(k))) + QString::number(row);
                const double figure = columnFigure(columns[k], s);
                // A figure the core cannot give, such as the spread of a single value, must leave
                // its cell unwritten rather than hold NaN or infinity.
                if (!std::isfinite(figure)) {
                    EXPECT_FALSE(cells.contains(ref)) << ref.toStdString() << " should stay empty";
                    continue;
                }
                ASSERT_TRUE(cells.contains(ref)) << ref.toStdString();
                // The cell must equal the core's figure rounded to that column's decimals.
                EXPECT_EQ(cells[ref].value.toDouble(), roundedFigure(figure, columnDecimals(columns[k]))) << ref.toStdString();
            }
            EXPECT_EQ(cells.value(QStringLiteral("K%1").arg(row)).value, s.classText());
            // L carries a mark exactly when the core calls the set indicative.
            EXPECT_EQ(cells.contains(QStringLiteral("L%1").arg(row)), s.indicative());
        }
        // Objects in the order of their first row: the seven-row one, then two rows (indicative),
        // one row (no spread: its deviation, variation and characteristic strength stay empty),
        // three rows (indicative); the note explains the mark under the table.
        EXPECT_EQ(core.objects[0].stats.count, 7);
        // The single-row object is the third one, so it sits on sheet row 5. F5 (deviation) and J5
        // (characteristic) are absent.
        EXPECT_EQ(core.objects[2].stats.count, 1);
        EXPECT_FALSE(cells.contains(QStringLiteral("F5")));
        EXPECT_FALSE(cells.contains(QStringLiteral("J5")));
        // L4 and L6 are the two-row and three-row objects. The note follows in A8, after an empty
        // row 7 below the last object.
        EXPECT_EQ(cells.value(QStringLiteral("L4")).value, QStringLiteral("*"));
        EXPECT_EQ(cells.value(QStringLiteral("L6")).value, QStringLiteral("*"));
        EXPECT_EQ(cells.value(QStringLiteral("A8")).value, QStringLiteral("* ориентировочно: меньше 6 значений"));
    }
}

TEST(Workbook, DocumentPropertiesNameThisProgram)
{
    ArchiveTable t;
    t.replaceAll(sampleRows(2));
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    QString error;
    // Passing the title as a plain string gives the Russian default setup, as elsewhere in this
    // file.
    ASSERT_TRUE(exportXlsx(path, t, identity(2), QStringLiteral("Архив измерений"), &error)) << error.toStdString();
    const QString app = QString::fromUtf8(unzipped(path, QStringLiteral("docProps/app.xml")));
    // The application name carries the program's version from the build info, and no other
    // program's name.
    EXPECT_TRUE(app.contains(QStringLiteral("<Application>skeram %1</Application>").arg(QLatin1String(build::kProductVersion))))
        << app.toStdString();
    EXPECT_FALSE(app.contains(QStringLiteral("Microsoft")));
    // The statistics sheet's name appears among the sheet titles listed in app.xml.
    EXPECT_TRUE(app.contains(QStringLiteral("<vt:lpstr>Статистика</vt:lpstr>")));
    EXPECT_TRUE(QString::fromUtf8(unzipped(path, QStringLiteral("docProps/core.xml"))).contains(QStringLiteral("<dc:title>Архив измерений</dc:title>")));
    // Every part reads back whole: unzip checks each member's checksum.
    QProcess test;
    // -t tests every member without extracting it and -q keeps output short. A nonzero exit code
    // means a member failed to read back. The wait is up to one minute.
    test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    ASSERT_TRUE(test.waitForFinished(60000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
}

TEST(ZipRewrite, ShortestNumbers)
{
    // Numbers become the shortest text that reads back as the same double: an exponent is written
    // in lower case, and a number already at its shortest stays as it is. Text that is not a plain
    // number is left alone: empty, trailing letters, a space, a leading plus.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"67.59999999999999", "67.6"}, {"9.699999999999999", "9.7"}, {"0.30000000000000004", "0.30000000000000004"},
        {"45301.68313657407", "45301.68313657407"}, {"35", "35"}, {"-12.5", "-12.5"}, {"4294967295", "4294967295"},
        {"1E+20", "1e+20"}, {"5E-324", "5e-324"}, {"", ""}, {"12a", "12a"}, {"B 15", "B 15"}, {"+3", "+3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortestNumber(c.in), QByteArray(c.out)) << c.in;
}

// The number editor gives the same bytes whether the sheet comes whole or a byte at a time, and a
// damaged workbook is refused with a reason.
TEST(ZipRewrite, PiecesAndDamage)
{
    // Only <v> contents change, even a <v> outside any cell. The escaped &lt;v&gt; inside inline
    // text is not an element, so its number stays; E2's 1 is already shortest.
    const QByteArray sheet = "<row r=\"2\"><c r=\"C2\" s=\"3\"><v>67.59999999999999</v></c><c r=\"D2\"><is><t>&lt;v&gt;9.699999999999999</t>"
                             "</is></c><c r=\"E2\"><v>1</v></c></row><v>9.699999999999999</v>";
    const QByteArray want = "<row r=\"2\"><c r=\"C2\" s=\"3\"><v>67.6</v></c><c r=\"D2\"><is><t>&lt;v&gt;9.699999999999999</t>"
                            "</is></c><c r=\"E2\"><v>1</v></c></row><v>9.7</v>";
    // Piece sizes 1, 2 and 5 cut tags and numbers at every place. The last size feeds the sheet in
    // one call.
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(5), sheet.size()}) {
        const auto editor = sheetNumberEditor();
        QByteArray got;
        // The last piece is clipped to what remains. The editor must hold a partial tag or number
        // until the next feed, and finish flushes what is left.
        for (qsizetype at = 0; at < sheet.size(); at += piece)
            got += editor->feed(QByteArrayView(sheet).sliced(at, std::min(piece, sheet.size() - at)));
        got += editor->finish();
        EXPECT_EQ(got, want) << piece;
    }

    ArchiveTable t;
    t.replaceAll(sampleRows(50));
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("z.xlsx"));
    QString error;
    ASSERT_TRUE(exportXlsx(path, t, identity(50), QStringLiteral("Архив"), &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // The editor factory gives every member a fresh sheet number editor, whatever its name. The
    // result and any reason come from rewriteZip.
    auto rewrite = [](const QByteArray &zip, QString *why) {
        QBuffer in, out;
        in.setData(zip);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        return rewriteZip(in, out, [](const QByteArray &) { return sheetNumberEditor(); }, why);
    };
    QString why;
    // An intact export must pass, which shows that the damaged cases below fail only because of
    // the damage.
    EXPECT_TRUE(rewrite(whole, &why)) << why.toStdString();
    // The cases are a file missing its last 30 bytes, half a file, a short scrap and an empty
    // input; each must be refused and give a non-empty reason.
    for (const QByteArray &damaged : {whole.chopped(30), whole.left(whole.size() / 2), QByteArray("PK\x03\x04 not much"), QByteArray()}) {
        why.clear();
        EXPECT_FALSE(rewrite(damaged, &why));
        EXPECT_FALSE(why.isEmpty());
    }
    // A member's bytes damaged inside: its checksum no longer holds.
    QByteArray flipped = whole;
    // Flipping bits in one byte a third of the way in leaves the file's layout whole, so only a
    // member's checksum can catch it.
    flipped[whole.size() / 3] = static_cast<char>(flipped[whole.size() / 3] ^ 0x55);
    EXPECT_FALSE(rewrite(flipped, &why));
}

// The .xls export converts the very workbook the .xlsx export gives: a stand-in converter that
// copies its input shows which one it was handed.
TEST(Workbook, XlsIsMadeFromTheFinishedWorkbook)
{
    QTemporaryDir dir, cache;
    // The cache folder is moved into a temporary one so the export's converter profile does not
    // touch the user's cache. It is restored at the end.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString converter = dir.filePath(QStringLiteral("soffice"));
    {
        QFile f(converter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script keeps the argument after --outdir and the last argument, then copies the last
        // one into that folder under the same base name with .xls. The result is byte for byte the
        // workbook the export handed over.
        f.write("#!/bin/sh\n"
                "for a; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; last=$a; done\n"
                "cp \"$last\" \"$out/$(basename \"$last\" .xlsx).xls\"\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    std::vector<ArchiveRow> rows = sampleRows(12);
    // This unrounded value lets the .xls show whether it was made from the workbook after its
    // numbers were rewritten.
    rows[3].reliability = 67.59999999999999;
    ArchiveTable t;
    t.replaceAll(rows);
    titled(t);
    QString error;
    const QString xlsx = dir.filePath(QStringLiteral("a.xlsx")), xls = dir.filePath(QStringLiteral("a.xls"));
    ASSERT_TRUE(exportXlsx(xlsx, t, identity(12), QStringLiteral("Архив"), &error)) << error.toStdString();
    ASSERT_TRUE(exportXls(xls, t, identity(12), QStringLiteral("Архив"), converter, &error)) << error.toStdString();
    // The parts compared cover both sheets, the properties and the styles, so the .xls holds the
    // same workbook as the separate .xlsx export.
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "docProps/app.xml", "xl/styles.xml"})
        EXPECT_EQ(unzipped(xls, QString::fromLatin1(part)), unzipped(xlsx, QString::fromLatin1(part))) << part;
    EXPECT_TRUE(sheetXml(xls, 1).contains(QStringLiteral("<v>67.6</v>")));
    qputenv("XDG_CACHE_HOME", saved);
}

namespace {

// LibreOffice's converter, run on its own profile; empty when it is not installed.
QString converter() { return spreadsheetConverter(); }

// The conversion gets its own profile folder through a file URL. The PDF takes the input's base
// name in outDir. The result is true only if the process ends within three minutes with exit code
// 0.
bool toPdf(const QString &conv, const QString &file, const QString &outDir, const QString &profile)
{
    QProcess p;
    p.start(conv, {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=file://") + profile,
                   QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir, file});
    return p.waitForFinished(180000) && p.exitCode() == 0;
}

QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    // -f and -l both set to the page extract that one page only; -layout keeps columns side by
    // side on a line; "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                          QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfInfo(const QString &pdf)
{
    QProcess p;
    // The report includes the "Pages:" and "Page size:" lines parsed by the test below.
    p.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The workbook as Calc prints it: landscape pages, every column on each, the titles on every
// page, "Страница N из M" in the footer, the statistics sheet after the rows.
TEST(WorkbookInCalc, PrintsAsSetUp)
{
    const QString conv = converter();
    if (conv.isEmpty())
        GTEST_SKIP() << "skipped: LibreOffice (soffice) is not installed";
    ArchiveTable t;
    // With 120 rows the data sheet takes more than one page, and with the statistics sheet the PDF
    // has at least three pages.
    t.replaceAll(sampleRows(120));
    titled(t);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("look.xlsx"));
    QString error;
    ASSERT_TRUE(exportXlsx(path, t, identity(t.size()), QStringLiteral("Архив измерений"), &error)) << error.toStdString();
    ASSERT_TRUE(toPdf(conv, path, dir.path(), dir.filePath(QStringLiteral("profile"))));
    const QString pdf = dir.filePath(QStringLiteral("look.pdf"));
    const QString info = pdfInfo(pdf);
    static const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)")), sizeRe(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const int pages = pagesRe.match(info).captured(1).toInt();
    ASSERT_GE(pages, 3) << info.toStdString();
    const auto size = sizeRe.match(info);
    // Width greater than height in the page size means landscape.
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString text = pdfText(pdf, p);
        // Pages are counted across both sheets, so the data and statistics pages share one
        // numbering, N of M.
        EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %2").arg(p).arg(pages))) << text.toStdString();
        // Every page but the last belongs to the data sheet. The repeated title row and the last
        // column, printed on the same page as the first, show the repeat and the one-page width.
        if (p < pages) {
            // Rows: the titles on every page, the last column beside the first.
            EXPECT_TRUE(text.contains(QStringLiteral("Прочность, МПа")));
            EXPECT_TRUE(text.contains(QStringLiteral("Материал")));
        }
    }
    // The statistics sheet prints last, as a row for the whole set and a title from its table.
    const QString last = pdfText(pdf, pages);
    EXPECT_TRUE(last.contains(QStringLiteral("Все строки")));
    EXPECT_TRUE(last.contains(QStringLiteral("Характеристическая")));
}

// The .xls export keeps its converter's profile in the user's cache folder and uses it again; a
// profile another export holds is left alone, and the export goes on with a fresh one.
TEST(WorkbookInCalc, XlsKeepsItsProfile)
{
    const QString conv = converter();
    if (conv.isEmpty())
        GTEST_SKIP() << "skipped: LibreOffice (soffice) is not installed";
    QTemporaryDir cache;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // The profile folder must lie under the redirected cache folder, which shows that it is
    // derived from XDG_CACHE_HOME.
    const QString profile = converterProfileFolder();
    EXPECT_TRUE(profile.startsWith(cache.path())) << profile.toStdString();

    ArchiveTable t;
    t.replaceAll(sampleRows(20));
    titled(t);
    QTemporaryDir dir;
    QString error;
    const QString first = dir.filePath(QStringLiteral("a.xls")), second = dir.filePath(QStringLiteral("b.xls"));
    ASSERT_TRUE(exportXls(first, t, identity(20), QStringLiteral("Архив"), conv, &error)) << error.toStdString();
    ASSERT_TRUE(QFileInfo(profile).isDir()) << "the profile is kept";
    const QString marker = QDir(profile).filePath(QStringLiteral("kept-marker"));
    // A file written into the profile survives only if the next export reuses the folder rather
    // than recreating it.
    QFile(marker).open(QIODevice::WriteOnly);
    ASSERT_TRUE(exportXls(second, t, identity(20), QStringLiteral("Архив"), conv, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(marker)) << "the same profile served the second export";
    {
        // Held by another export: this one works with a fresh profile and leaves the kept one be.
        QLockFile busy(profile + QStringLiteral(".lock"));
        ASSERT_TRUE(busy.tryLock(0));
        const QString settings = QDir(profile).filePath(QStringLiteral("user/registrymodifications.xcu"));
        // If this export used the kept profile, the converter would write its settings file again,
        // and the time would change.
        const QDateTime before = QFileInfo(settings).lastModified();
        ASSERT_TRUE(exportXls(second, t, identity(20), QStringLiteral("Архив"), conv, &error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(settings).lastModified(), before);
        EXPECT_TRUE(QFile::exists(marker));
    }
    // second was written by the last export, the one that ran while the profile was held.
    QFile xls(second);
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_EQ(xls.read(8), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) << "a compound document, as .xls files are";
    qputenv("XDG_CACHE_HOME", saved);
}
