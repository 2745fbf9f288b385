/*
 * Writes the archive rows as a spreadsheet workbook with libxlsxwriter and then corrects the
 * written file. writeWorkbook streams the rows named by order into data sheets of at most
 * kMaxSheetRows rows each, through writeRow, and ends with the sheet from writeStatisticsSheet;
 * the formats of addFormats and the page setup of setUpPrinting serve every sheet. finishWorkbook
 * then rewrites the finished zip, naming the program in its properties and shortening the numbers
 * in its sheets. exportXlsx runs both steps in a scratch folder before the checked writer puts the
 * result at its path, and excelDateTimeFormat turns a date pattern into a spreadsheet number
 * format.
 */
#include "archive/XlsxExport.h"

#include "BuildInfo.h"
#include "archive/CellText.h"
#include "archive/StatisticsSummary.h"
#include "archive/ZipRewrite.h"
#include "lang/CheckedFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <array>
#include <cmath>

namespace skeram {

namespace {

// Progress is reported after every 2000 rows written, and once more at the end.
constexpr int kProgressStep = 2000;

// Spreadsheet dates start in 1900; earlier ones go in as text.
constexpr int kFirstSpreadsheetYear = 1900;
// Paper code of A4 in a workbook's page setup.
constexpr uint8_t kPaperA4 = 9;
// The statistics sheet's titles wrap within about this many characters.
constexpr int kStatisticsTitleWidth = 12;
// Height of a line of text in a row, in points (the workbook's default font).
constexpr double kRowPoints = 15;

// N, NumberImp and N_Object are read as integers and written as numbers; writeRow handles every
// other field by its type.
bool isNumberField(int field) { return field == F_N || field == F_NumberImp || field == F_N_Object; }

// Only what XML 1.0 can carry goes into the sheet: a character it cannot would make the
// spreadsheet drop the row's texts.
QByteArray cellText(const QString &text) { return cleanCellText(text).toUtf8(); }

// Column width in the spreadsheet's unit (a digit) for a text of n characters.
double widthFor(qsizetype n) { return std::ceil(static_cast<double>(n) * 1.15) + 2.0; }

// The formats every sheet shares; they come from workbook_add_format, so they belong to the
// workbook and last only as long as it does.
struct Formats {
    lxw_format *title, *centred, *strength, *date, *label, *labelBold, *integer, *oneDecimal, *twoDecimals;
};

Formats addFormats(lxw_workbook *wb)
{
    Formats f{};
    // Each format gets its horizontal alignment, vertical centring and, when given, a number
    // format code.
    auto make = [wb](lxw_format_alignments align, const char *numFormat = nullptr) {
        lxw_format *format = workbook_add_format(wb);
        format_set_align(format, align);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (numFormat)
            format_set_num_format(format, numFormat);
        return format;
    };
    f.title = make(LXW_ALIGN_CENTER);
    format_set_bold(f.title);
    format_set_bottom(f.title, LXW_BORDER_THIN);
    format_set_text_wrap(f.title);
    f.centred = make(LXW_ALIGN_CENTER);
    // strength and oneDecimal carry the same "0.0" code as separate formats: the data sheets use
    // the first and the statistics sheet the second.
    f.strength = make(LXW_ALIGN_CENTER, "0.0");
    f.date = make(LXW_ALIGN_CENTER, kSheetDateTimeFormat);
    f.label = make(LXW_ALIGN_LEFT);
    // Used for the whole-set label of the statistics sheet.
    f.labelBold = make(LXW_ALIGN_LEFT);
    format_set_bold(f.labelBold);
    f.integer = make(LXW_ALIGN_CENTER, "0");
    f.oneDecimal = make(LXW_ALIGN_CENTER, "0.0");
    f.twoDecimals = make(LXW_ALIGN_CENTER, "0.00");
    return f;
}

// A language text in a header or footer: "&" starts a code there.
QByteArray footerText(const QString &text) { return cellText(text).replace("&", "&&"); }

// Landscape, every column on one page width, the title row on every page, "page N of M".
void setUpPrinting(lxw_worksheet *ws, const WorkbookSetup &setup, lxw_row_t lastRow, lxw_col_t lastCol)
{
    // Page setup belongs to one sheet, so it is called for each data sheet and for the statistics
    // sheet.
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, kPaperA4);
    // One page wide; the 0 leaves the number of pages down the sheet free.
    worksheet_fit_to_pages(ws, 1, 0);
    // Row 0, the title row, repeats on every printed page, and the freeze below keeps it in view
    // on screen.
    worksheet_repeat_rows(ws, 0, 0);
    worksheet_print_area(ws, 0, 0, lastRow, lastCol);
    // Margins in inches, in the order left, right, top, bottom.
    worksheet_set_margins(ws, 0.5, 0.4, 0.5, 0.6);
    // &R puts the text in the right section, &P is the page number and &N the page count; the
    // texts carry their own blanks, so pageOf0 "Page " and pageOf1 "of " print "Page 3 of 7".
    const QByteArray footer = "&R" + footerText(setup.pageOf0) + "&P " + footerText(setup.pageOf1) + "&N";
    worksheet_set_footer(ws, footer.constData());
    worksheet_freeze_panes(ws, 1, 0);
    // The filter spans the title row and every data row of the sheet.
    worksheet_autofilter(ws, 0, 0, lastRow, lastCol);
}

lxw_error writeRow(lxw_worksheet *ws, const ArchiveTable &table, int src, lxw_row_t r, const Formats &f,
                   std::array<qsizetype, kVisibleFieldCount> &widest)
{
    const ArchiveRow &row = table.row(src);
    // Each cell's text length raises widest for its column; the caller turns it into the column
    // width after the last row.
    for (int c = 0; c < kVisibleFieldCount; ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        qsizetype &w = widest[static_cast<size_t>(c)];
        lxw_error e = LXW_NO_ERROR;
        if (isNumberField(c)) {
            const int v = table.value(src, c).toInt();
            w = std::max(w, QString::number(v).size());
            e = worksheet_write_number(ws, r, col, v, f.centred);
        } else if (c == F_Reliability && std::isfinite(row.reliability)) {
            // The value shown: the double nearest to its one-decimal text.
            const double shown = roundedFigure(row.reliability, kStrengthDecimals);
            // The width is the length of the one-decimal text: 38.4 gives 4.
            w = std::max(w, QByteArray::number(shown, 'f', kStrengthDecimals).size());
            e = worksheet_write_number(ws, r, col, shown, f.strength);
        } else if (c == F_DateTime && row.dateTime.isValid() && row.dateTime.date().year() >= kFirstSpreadsheetYear) {
            // Only valid dates from 1900 on reach this branch; an invalid or earlier one falls
            // through to its display text.
            const QDate d = row.dateTime.date();
            const QTime t = row.dateTime.time();
            // Milliseconds join the seconds as a fraction: 12 s and 250 ms become 12.25.
            lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
            // A date's width is the length of the format code, less the terminating zero that
            // sizeof counts.
            w = std::max<qsizetype>(w, static_cast<qsizetype>(sizeof kSheetDateTimeFormat) - 1);
            e = worksheet_write_datetime(ws, r, col, &dt, f.date);
        } else {
            // Everything else goes in as the text the grid shows; a text that is empty once
            // cleaned leaves the cell unwritten.
            const QString text = table.displayText(src, c);
            w = std::max(w, text.size());
            if (const QByteArray clean = cellText(text); !clean.isEmpty())
                e = worksheet_write_string(ws, r, col, clean.constData(), f.centred);
        }
        // The first failing cell ends the row, and its error goes back to the caller.
        if (e != LXW_NO_ERROR)
            return e;
    }
    return LXW_NO_ERROR;
}

// The statistics sheet: one title row, the whole set, then each object.
bool writeStatisticsSheet(lxw_workbook *wb, const Formats &f, const ArchiveTable &table, const std::vector<int> &order,
                          const WorkbookSetup &setup, QString *error)
{
    const TMesStatistics &t = setup.statistics;
    // The sheet takes the Handle text as its name; workbook_add_worksheet returns null for a name
    // a workbook cannot take, such as one over 31 characters or one already used.
    const QByteArray name = cellText(t.Handle);
    lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
    if (!ws) {
        *error = QStringLiteral("the sheet name \"%1\" is not allowed in a workbook").arg(QString::fromUtf8(name));
        return false;
    }
    const RowsAndObjects figures = describeRowsAndObjects(table, order, setup.unit);
    // Unlike wholeAndObjects, the objects are labelled by their bare names, since N_Object has its
    // own column here.
    std::vector<StatisticsLine> lines{{t.AllRows, figures.all}};
    for (const ObjectStats &o : figures.objects)
        lines.push_back({o.group.object, o.stats});
    // The columns are chosen the same way as in the panel, so Excluded appears only when some line
    // left values out.
    const std::vector<StatColumn> columns = statisticsColumns(lines);

    auto isStrength = [](StatColumn c) {
        return c == StatColumn::Mean || c == StatColumn::Median || c == StatColumn::Stdev || c == StatColumn::Min ||
               c == StatColumn::Max || c == StatColumn::Characteristic;
    };
    // Column 0 holds the label, column 1 N_Object, then one column per statistic and lastly the
    // note; titles and widest follow this layout.
    QStringList titles{table.title(F_Object), table.title(F_N_Object)};
    for (const StatColumn c : columns)
        titles << (isStrength(c) ? columnTitle(c, t) + QStringLiteral(", ") + setup.unitName : columnTitle(c, t));
    titles << t.Note;

    auto fail = [&](lxw_error e) {
        *error = QStringLiteral("cannot write the statistics: %1").arg(QString::fromUtf8(lxw_strerror(e)));
        return false;
    };
    const auto noteColumn = static_cast<lxw_col_t>(titles.size() - 1);
    const QString mark{QChar(kIndicativeMark)};

    // Rows go out in order: the widths first, from every text and figure the sheet will show.
    std::vector<qsizetype> widest(static_cast<size_t>(titles.size()), 0);
    // The note column only ever holds the one-character mark.
    widest.back() = 1;
    for (const StatisticsLine &line : lines) {
        widest[0] = std::max(widest[0], line.label.size());
        for (size_t k = 0; k < columns.size(); ++k) {
            const StatColumn c = columns[k];
            const double v = columnFigure(c, line.stats);
            // Class counts its text and an undefined figure counts nothing; any other figure
            // counts its rounded text, with the count columns at 0 decimals: a count of 12 gives
            // 2, a standard deviation of 3.456 gives "3.46", 4.
            const qsizetype n = c == StatColumn::Class      ? line.stats.classText().size()
                                : !std::isfinite(v)         ? 0
                                                            : QByteArray::number(roundedFigure(v, columnDecimals(c)), 'f',
                                                                                 std::max(0, columnDecimals(c))).size();
            // k + 2 skips the label and N_Object columns.
            widest[k + 2] = std::max(widest[k + 2], n);
        }
    }
    // Titles wrap at their blanks within their column; the title row is as tall as the most lines.
    int titleLines = 1;
    for (int c = 0; c < titles.size(); ++c) {
        const QStringList words = titles[c].split(u' ', Qt::SkipEmptyParts);
        qsizetype longestWord = 0;
        for (const QString &w : words)
            longestWord = std::max(longestWord, w.size());
        qsizetype &w = widest[static_cast<size_t>(c)];
        // A column is at least as wide as its longest word and as the first 12 characters of its
        // title, so a long title wraps instead of widening the column to its full length.
        w = std::max({w, longestWord, std::min<qsizetype>(titles[c].size(), kStatisticsTitleWidth)});
        int lineCount = 1;
        qsizetype used = 0;
        // Greedy wrap at blanks: "Characteristic strength, MPa" in a 14-wide column gives
        // "Characteristic" and then "strength, MPa" (9 + 1 + 3 = 13), two lines.
        for (const QString &word : words) {
            if (used > 0 && used + 1 + word.size() > w) {
                ++lineCount;
                used = 0;
            }
            used += (used > 0 ? 1 : 0) + word.size();
        }
        titleLines = std::max(titleLines, lineCount);
    }
    for (int c = 0; c < titles.size(); ++c)
        worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widthFor(widest[static_cast<size_t>(c)]), nullptr);
    // 15 points for each title line plus 2, so two lines make row 0 32 points tall; it is set
    // before any cell of row 0 is written.
    worksheet_set_row(ws, 0, kRowPoints * titleLines + 2, nullptr);
    for (int c = 0; c < titles.size(); ++c)
        if (const lxw_error e = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), cellText(titles[c]).constData(), f.title))
            return fail(e);

    // Row i + 1 holds line i: row 1 the whole set, each later row one object.
    for (size_t i = 0; i < lines.size(); ++i) {
        const StrengthStats &s = lines[i].stats;
        const auto r = static_cast<lxw_row_t>(i + 1);
        lxw_error e = worksheet_write_string(ws, r, 0, cellText(lines[i].label).constData(), i == 0 ? f.labelBold : f.label);
        // The whole set has no N_Object; object rows take it from figures.objects[i - 1], because
        // lines holds the whole set first and then the objects in the same order.
        if (e == LXW_NO_ERROR && i > 0)
            e = worksheet_write_number(ws, r, 1, figures.objects[i - 1].group.nObject, f.centred);
        for (size_t k = 0; k < columns.size() && e == LXW_NO_ERROR; ++k) {
            const StatColumn c = columns[k];
            const auto col = static_cast<lxw_col_t>(k + 2);
            // The class goes in as text, and an empty class leaves the cell blank.
            if (c == StatColumn::Class) {
                if (const QString cls = s.classText(); !cls.isEmpty())
                    e = worksheet_write_string(ws, r, col, cls.toUtf8().constData(), f.centred);
                continue;
            }
            const double v = columnFigure(c, s);
            if (!std::isfinite(v))
                continue; // not defined for this set: the cell stays empty
            const int decimals = columnDecimals(c);
            // The rounded figure is written, in a format that shows exactly its decimals: 0 as
            // "0", 1 as "0.0", 2 as "0.00".
            e = worksheet_write_number(ws, r, col, roundedFigure(v, decimals),
                                       decimals == 0 ? f.integer : decimals == 1 ? f.oneDecimal : f.twoDecimals);
        }
        // An indicative characteristic strength is marked here and explained under the table.
        if (e == LXW_NO_ERROR && s.indicative())
            e = worksheet_write_string(ws, r, noteColumn, cellText(mark).constData(), f.centred);
        // The first error in a row stops the sheet.
        if (e != LXW_NO_ERROR)
            return fail(e);
    }
    // lastRow is the row of the last line, row 0 being the titles.
    const auto lastRow = static_cast<lxw_row_t>(lines.size());
    setUpPrinting(ws, setup, lastRow, noteColumn);
    if (anyIndicative(lines)) {
        // The footnote goes in column 0 two rows below the table, leaving one blank row, and the
        // print area that setUpPrinting set is widened to reach it.
        const QByteArray note = cellText(mark + u' ' + t.Indicative);
        if (const lxw_error e = worksheet_write_string(ws, lastRow + 2, 0, note.constData(), f.label))
            return fail(e);
        worksheet_print_area(ws, 0, 0, lastRow + 2, noteColumn);
    }
    return true;
}

// The application element of docProps/app.xml, naming this program.
QByteArray withApplication(QByteArray xml)
{
    const QByteArray open = "<Application>", close = "</Application>";
    const qsizetype from = xml.indexOf(open);
    // to stays -1 when either tag is missing, which leads to insertion.
    const qsizetype to = from < 0 ? -1 : xml.indexOf(close, from);
    // The name is HTML-escaped, so an "&" or "<" in it cannot break the XML.
    const QByteArray name = workbookApplication().toHtmlEscaped().toUtf8();
    if (to < 0) {
        // No element to change: one goes first into the properties.
        const qsizetype at = xml.indexOf("<Properties");
        const qsizetype tagEnd = at < 0 ? -1 : xml.indexOf('>', at);
        // Without a Properties tag the text comes back unchanged.
        if (tagEnd >= 0)
            xml.insert(tagEnd + 1, open + name + close);
        return xml;
    }
    // Only the text between the tags is replaced: from + open.size() is its first character and to
    // is one past its last.
    return xml.replace(from + open.size(), to - from - open.size(), name);
}

} // namespace

WorkbookSetup::WorkbookSetup(const QString &name)
    : sheetName(name), statistics(builtInStatisticsTexts())
{
    // The unit name is the first built-in dimension name, and the footer uses the built-in page
    // texts.
    const MainFormTexts texts = builtInMainFormTexts();
    unitName = texts.DimensionName[0];
    pageOf0 = texts.PageOf[0];
    pageOf1 = texts.PageOf[1];
}

// The unit name follows the unit: Dimension[1] for kgf/cm², Dimension[0] otherwise.
WorkbookSetup::WorkbookSetup(const TMes &mes, const TMesStatistics &stats, Unit u)
    : sheetName(mes.ArhivIzmereniy), unit(u), unitName(mes.Dimension[u == Unit::Kgf ? 1 : 0]), statistics(stats),
      pageOf0(mes.PageOf[0]), pageOf1(mes.PageOf[1])
{
}

QString workbookApplication() { return QStringLiteral("skeram ") + QString::fromLatin1(build::kProductVersion); }

namespace detail {

bool writeWorkbook(const QString &file, const QString &scratchDir, const ArchiveTable &table,
                   const std::vector<int> &order, const WorkbookSetup &setup, QString *error,
                   const ExportProgress &progress)
{
    // The char pointers handed to the library below point into these local byte arrays, which
    // outlive every use of wb in this function.
    const QByteArray fileName = QFile::encodeName(file);
    QByteArray tmpDir = QFile::encodeName(scratchDir);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    options.tmpdir = tmpDir.data();
    lxw_workbook *wb = workbook_new_opt(fileName.constData(), &options);
    if (!wb) {
        *error = QStringLiteral("cannot start the workbook");
        return false;
    }
    auto fail = [&](const QString &why) {
        *error = why;
        lxw_workbook_free(wb);
        return false;
    };

    QByteArray title = cellText(setup.sheetName);
    QByteArray application = cellText(workbookApplication());
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.comments = application.data();
    workbook_set_properties(wb, &properties);
    const Formats f = addFormats(wb);

    const int total = static_cast<int>(order.size());
    // Ceiling division, with at least one sheet: kMaxSheetRows + 1 rows make two sheets, the
    // second holding one row, and no rows make one sheet.
    const int sheets = std::max(1, (total + kMaxSheetRows - 1) / kMaxSheetRows);
    // The titles are cleaned once and written at the top of every sheet.
    std::array<QByteArray, kVisibleFieldCount> titles;
    for (int c = 0; c < kVisibleFieldCount; ++c)
        titles[static_cast<size_t>(c)] = cellText(table.title(c));

    int done = 0;
    for (int s = 0; s < sheets; ++s) {
        // Sheets are named by the sheet name followed by their number, from 1.
        const QByteArray name = cellText(setup.sheetName + QString::number(s + 1));
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws)
            return fail(QStringLiteral("the sheet name \"%1\" is not allowed in a workbook").arg(QString::fromUtf8(name)));
        const int first = s * kMaxSheetRows;
        const int last = std::min(total, first + kMaxSheetRows); // one past
        // With no rows the only sheet gets no titles and no page setup.
        if (first >= last)
            continue; // an empty table: one empty sheet

        std::array<qsizetype, kVisibleFieldCount> widest{};
        for (int c = 0; c < kVisibleFieldCount; ++c) {
            // Bold titles take a little more room than their characters.
            widest[static_cast<size_t>(c)] = table.title(c).size() + 1;
            if (worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titles[static_cast<size_t>(c)].constData(), f.title) !=
                LXW_NO_ERROR)
                return fail(QStringLiteral("cannot write the column titles"));
        }
        // order maps each position to a table row; the sheet row is the position within this sheet
        // plus one, below the titles, and the error message counts positions from 1.
        for (int i = first; i < last; ++i) {
            const lxw_error e = writeRow(ws, table, order[static_cast<size_t>(i)], static_cast<lxw_row_t>(i - first + 1), f, widest);
            if (e != LXW_NO_ERROR)
                return fail(QStringLiteral("cannot write row %1: %2").arg(i + 1).arg(QString::fromUtf8(lxw_strerror(e))));
            ++done;
            // done counts rows over all sheets, so the progress steps run on across sheets.
            if (progress && done % kProgressStep == 0)
                progress(done, total);
        }
        // Columns as wide as their longest text.
        for (int c = 0; c < kVisibleFieldCount; ++c)
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widthFor(widest[static_cast<size_t>(c)]),
                                 nullptr);
        // last - first is both the row count and the index of the last row, since the titles are
        // row 0.
        setUpPrinting(ws, setup, static_cast<lxw_row_t>(last - first), kVisibleFieldCount - 1);
    }
    // The statistics sheet comes after every data sheet; if it fails, the workbook is freed
    // without being written.
    if (!writeStatisticsSheet(wb, f, table, order, setup, error)) {
        lxw_workbook_free(wb);
        return false;
    }
    const lxw_error e = workbook_close(wb); // writes the file and frees the workbook
    if (e != LXW_NO_ERROR) {
        *error = QStringLiteral("cannot write the workbook: %1").arg(QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    // This last call reports completion even when the row count is not a multiple of the step.
    if (progress)
        progress(total, total);
    return true;
}

bool finishWorkbook(QIODevice &raw, QIODevice &out, QString *why)
{
    // The properties name this program, and the cells' numbers are written as the shortest
    // decimal of their value (the library writes 16 significant digits: 67.59999999999999 for
    // the strength 67.6).
    const ZipEditorFor editors = [](const QByteArray &name) -> std::unique_ptr<ZipMemberEditor> {
        if (name == "docProps/app.xml")
            return wholeMemberEditor(withApplication);
        // Every worksheet member matches, the statistics sheet included.
        if (name.startsWith("xl/worksheets/sheet") && name.endsWith(".xml"))
            return sheetNumberEditor();
        // Other members get no editor.
        return nullptr;
    };
    return rewriteZip(raw, out, editors, why);
}

} // namespace detail

QByteArray excelDateTimeFormat(const QString &p)
{
    QByteArray out;
    auto literal = [&](const QString &text) {
        if (text.isEmpty())
            return;
        // Literal text goes between double quotes, and a double quote inside it is escaped by a
        // backslash.
        out += '"';
        for (const QChar ch : text) {
            if (ch == u'"')
                out += "\\\"";
            else
                out += QString(ch).toUtf8();
        }
        out += '"';
    };
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        // A single-quoted part becomes a literal; two quotes in a row give one quote, and a quote
        // that never closes takes the rest of the pattern.
        if (c == u'\'') {
            const qsizetype close = p.indexOf(u'\'', i + 1);
            if (close < 0) {
                literal(p.mid(i + 1));
                break;
            }
            literal(close == i + 1 ? QStringLiteral("'") : p.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // n is the length of the run of one character: "yyyy" gives 4.
        qsizetype n = 1;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        // run repeats the spreadsheet letter as often as the pattern did, up to most: "ddddd"
        // becomes "dddd".
        const auto run = [&](char letter, qsizetype most) { return QByteArray(static_cast<int>(std::min(n, most)), letter); };
        switch (c.unicode()) {
        case 'd': out += run('d', 4); break;
        // Months become m, which the spreadsheet tells apart from minutes by the h or s beside
        // them.
        case 'M': out += run('m', 4); break;
        // One or two y give a two-digit year; three or more give four digits.
        case 'y': out += n <= 2 ? "yy" : "yyyy"; break;
        // H and h both become h; the spreadsheet shows a 24-hour clock unless AM/PM appears in the
        // code.
        case 'H': out += run('h', 2); break;
        case 'h': out += run('h', 2); break;
        case 'm': out += run('m', 2); break;
        case 's': out += run('s', 2); break;
        // Fractions of a second: three or more z give milliseconds, fewer give tenths.
        case 'z': out += n >= 3 ? "000" : "0"; break;
        case 'A':
        case 'a':
            out += c == u'A' ? "AM/PM" : "am/pm";
            // "AP" / "ap" is one token of two letters
            if (i + n < p.size() && (p[i + n] == u'P' || p[i + n] == u'p'))
                ++n;
            break;
        case 't': break; // measurements carry no zone
        default:
            // Other letters, double quotes and backslashes would act as codes in the spreadsheet,
            // so they are quoted; common separators pass as they are.
            if (c.isLetter() || c == u'"' || c == u'\\')
                literal(p.mid(i, n));
            else if (c == u' ' || c == u'.' || c == u':' || c == u'-' || c == u'/' || c == u',')
                out += p.mid(i, n).toUtf8();
            else
                literal(p.mid(i, n));
        }
        i += n;
    }
    // Trimming removes the blank left by a dropped zone: "HH:mm t" gives "hh:mm".
    return out.trimmed();
}

bool exportXlsx(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                const WorkbookSetup &setup, QString *error, const ExportProgress &progress)
{
    QString why;
    auto fail = [&](const QString &w) {
        if (error)
            *error = w;
        return false;
    };
    // The scratch folder and the raw workbook in it are removed when scratch leaves scope.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot create a scratch folder: %1").arg(scratch.errorString()));
    const QString file = scratch.filePath(QStringLiteral("export.xlsx"));
    if (!detail::writeWorkbook(file, scratch.path(), table, order, setup, &why, progress))
        return fail(why);

    // Into place through the checked writer, corrected on the way.
    QFile written(file);
    // The library's file is read back and streamed through finishWorkbook into the checked target.
    if (!written.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the workbook: %1").arg(written.errorString()));
    files::CheckedFile target(path);
    if (!target.open())
        return fail(target.failure().text());
    if (!detail::finishWorkbook(written, target, &why)) {
        // The target's failure is read before cancel is called on it.
        const bool writeFailed = target.failed();
        const files::FileError failure = target.failure();
        target.cancel();
        // A failure in writing the target itself ends the export.
        if (writeFailed)
            return fail(failure.text());
        // A workbook laid out otherwise than expected: the library's own file, whole, rather than none.
        files::FileError copyFailure;
        return files::copyFile(file, path, &copyFailure) ? true : fail(copyFailure.text());
    }
    // The export succeeds only if commit succeeds.
    if (!target.commit())
        return fail(target.failure().text());
    return true;
}

} // namespace skeram
