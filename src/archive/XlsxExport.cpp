#include "archive/XlsxExport.h"

#include "archive/CellText.h"
#include "archive/DisplayFormat.h"
#include "lang/CheckedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <xlsxwriter.h>

#include <array>
#include <cmath>

namespace skeram {

namespace {

constexpr int kProgressStep = 2000;
constexpr int kConvertTimeoutMs = 180000;

// Spreadsheet dates start in 1900; earlier ones go in as text.
constexpr int kFirstSpreadsheetYear = 1900;

bool isNumberField(int field) { return field == F_N || field == F_NumberImp || field == F_N_Object; }

// Only what XML 1.0 can carry goes into the sheet: a character it cannot would make the
// spreadsheet drop the row's texts.
QByteArray cellText(const QString &text) { return cleanCellText(text).toUtf8(); }

// Copies a finished file over the target through a file written beside it and renamed.
bool copyIntoPlace(const QString &from, const QString &to, QString *error)
{
    files::FileError failure;
    if (files::copyFile(from, to, &failure))
        return true;
    *error = failure.text();
    return false;
}

// Writes the workbook to file (a scratch file: the caller moves it into place).
bool writeWorkbook(const QString &file, const QString &scratchDir, const ArchiveTable &table,
                   const std::vector<int> &order, const QString &sheetName, QString *error,
                   const ExportProgress &progress)
{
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
    bool closed = false;
    auto fail = [&](const QString &why) {
        *error = why;
        if (!closed)
            lxw_workbook_free(wb);
        closed = true;
        return false;
    };

    lxw_format *centred = workbook_add_format(wb);
    format_set_align(centred, LXW_ALIGN_CENTER);
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_align(dateFormat, LXW_ALIGN_CENTER);
    const QByteArray numFormat = excelDateTimeFormat(DisplayFormat::system().dateTimePattern());
    format_set_num_format(dateFormat, numFormat.constData());

    const int total = static_cast<int>(order.size());
    const int sheets = std::max(1, (total + kMaxSheetRows - 1) / kMaxSheetRows);
    std::array<QByteArray, kVisibleFieldCount> titles;
    for (int c = 0; c < kVisibleFieldCount; ++c)
        titles[static_cast<size_t>(c)] = cellText(table.title(c));

    int done = 0;
    for (int s = 0; s < sheets; ++s) {
        const QByteArray name = cellText(sheetName + QString::number(s + 1));
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        if (!ws)
            return fail(QStringLiteral("the sheet name \"%1\" is not allowed in a workbook").arg(QString::fromUtf8(name)));
        const int first = s * kMaxSheetRows;
        const int last = std::min(total, first + kMaxSheetRows); // one past
        if (first >= last)
            continue; // an empty table: one empty sheet

        std::array<int, kVisibleFieldCount> widest{};
        auto check = [&](lxw_error e) { return e == LXW_NO_ERROR; };
        for (int c = 0; c < kVisibleFieldCount; ++c) {
            widest[static_cast<size_t>(c)] = static_cast<int>(table.title(c).size());
            if (!check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titles[static_cast<size_t>(c)].constData(), centred)))
                return fail(QStringLiteral("cannot write the column titles"));
        }
        for (int i = first; i < last; ++i) {
            const int src = order[static_cast<size_t>(i)];
            const ArchiveRow &row = table.row(src);
            const auto r = static_cast<lxw_row_t>(i - first + 1);
            for (int c = 0; c < kVisibleFieldCount; ++c) {
                const auto col = static_cast<lxw_col_t>(c);
                const QString text = table.displayText(src, c);
                int &w = widest[static_cast<size_t>(c)];
                w = std::max(w, static_cast<int>(text.size()));
                lxw_error e = LXW_NO_ERROR;
                if (isNumberField(c)) {
                    e = worksheet_write_number(ws, r, col, table.value(src, c).toInt(), centred);
                } else if (c == F_Reliability && std::isfinite(row.reliability)) {
                    e = worksheet_write_number(ws, r, col, row.reliability, centred);
                } else if (c == F_DateTime && row.dateTime.isValid() && row.dateTime.date().year() >= kFirstSpreadsheetYear) {
                    const QDate d = row.dateTime.date();
                    const QTime t = row.dateTime.time();
                    lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                    e = worksheet_write_datetime(ws, r, col, &dt, dateFormat);
                } else if (const QByteArray clean = cellText(text); !clean.isEmpty()) {
                    e = worksheet_write_string(ws, r, col, clean.constData(), centred);
                }
                if (!check(e))
                    return fail(QStringLiteral("cannot write row %1: %2").arg(i + 1).arg(QString::fromUtf8(lxw_strerror(e))));
            }
            ++done;
            if (progress && done % kProgressStep == 0)
                progress(done, total);
        }
        // Columns as wide as their longest text, in the width unit of a spreadsheet (a digit).
        for (int c = 0; c < kVisibleFieldCount; ++c) {
            const double width = std::ceil(widest[static_cast<size_t>(c)] * 1.15) + 2.0;
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                                 c == F_DateTime ? dateFormat : centred);
        }
    }
    closed = true;
    const lxw_error e = workbook_close(wb); // writes the file and frees the workbook
    if (e != LXW_NO_ERROR) {
        *error = QStringLiteral("cannot write the workbook: %1").arg(QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    if (progress)
        progress(total, total);
    return true;
}

} // namespace

QByteArray excelDateTimeFormat(const QString &p)
{
    QByteArray out;
    auto literal = [&](const QString &text) {
        if (text.isEmpty())
            return;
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
        qsizetype n = 1;
        while (i + n < p.size() && p[i + n] == c)
            ++n;
        const auto run = [&](char letter, qsizetype most) { return QByteArray(static_cast<int>(std::min(n, most)), letter); };
        switch (c.unicode()) {
        case 'd': out += run('d', 4); break;
        case 'M': out += run('m', 4); break;
        case 'y': out += n <= 2 ? "yy" : "yyyy"; break;
        case 'H': out += run('h', 2); break;
        case 'h': out += run('h', 2); break;
        case 'm': out += run('m', 2); break;
        case 's': out += run('s', 2); break;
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
            if (c.isLetter() || c == u'"' || c == u'\\')
                literal(p.mid(i, n));
            else if (c == u' ' || c == u'.' || c == u':' || c == u'-' || c == u'/' || c == u',')
                out += p.mid(i, n).toUtf8();
            else
                literal(p.mid(i, n));
        }
        i += n;
    }
    return out.trimmed();
}

bool exportXlsx(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                const QString &sheetName, QString *error, const ExportProgress &progress)
{
    QString why;
    QTemporaryDir scratch;
    if (!scratch.isValid())
        why = QStringLiteral("cannot create a scratch folder: %1").arg(scratch.errorString());
    const QString file = scratch.filePath(QStringLiteral("export.xlsx"));
    const bool ok = why.isEmpty() && writeWorkbook(file, scratch.path(), table, order, sheetName, &why, progress) &&
                    copyIntoPlace(file, path, &why);
    if (!ok && error)
        *error = why;
    return ok;
}

QString spreadsheetConverter()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
#ifdef Q_OS_WIN
    // LibreOffice's installer does not put it on the PATH: its registry key names the program
    // folder; failing that, the usual folder in Program Files.
    QStringList folders;
    for (const char *key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\LibreOffice\\UNO\\InstallPath",
                            "HKEY_CURRENT_USER\\SOFTWARE\\LibreOffice\\UNO\\InstallPath"}) {
        const QSettings registry(QString::fromLatin1(key), QSettings::NativeFormat);
        folders << registry.value(QStringLiteral("Default")).toString();
    }
    for (const char *var : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"})
        if (qEnvironmentVariableIsSet(var))
            folders << qEnvironmentVariable(var) + QStringLiteral("/LibreOffice/program");
    for (const QString &folder : folders) {
        const QString exe = QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("soffice.exe"));
        if (!folder.isEmpty() && QFileInfo(exe).isFile())
            return exe;
    }
#endif
    return {};
}

bool exportXls(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
               const QString &sheetName, const QString &converter, QString *error, const ExportProgress &progress)
{
    QString why;
    auto fail = [&](const QString &w) {
        if (error)
            *error = w;
        return false;
    };
    if (converter.isEmpty())
        return fail(QStringLiteral("no spreadsheet application to convert to .xls"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot create a scratch folder: %1").arg(scratch.errorString()));
    const QString xlsx = scratch.filePath(QStringLiteral("export.xlsx"));
    if (!writeWorkbook(xlsx, scratch.path(), table, order, sheetName, &why, progress))
        return fail(why);

    // A profile of its own keeps the conversion away from a spreadsheet the user has open.
    const QString outDir = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    QProcess proc;
    proc.setProgram(converter);
    proc.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                       QStringLiteral("-env:UserInstallation=") +
                           QUrl::fromLocalFile(scratch.filePath(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                       QDir::toNativeSeparators(outDir), QDir::toNativeSeparators(xlsx)});
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start();
    if (!proc.waitForStarted())
        return fail(QStringLiteral("cannot start %1: %2").arg(converter, proc.errorString()));
    QElapsedTimer clock;
    clock.start();
    while (!proc.waitForFinished(100)) {
        if (proc.state() == QProcess::NotRunning)
            break;
        if (clock.elapsed() > kConvertTimeoutMs) {
            proc.kill();
            proc.waitForFinished();
            return fail(QStringLiteral("%1 did not finish the conversion in time").arg(converter));
        }
        if (progress)
            progress(0, 0);
    }
    const QString xls = QDir(outDir).filePath(QStringLiteral("export.xls"));
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || QFileInfo(xls).size() <= 0)
        return fail(QStringLiteral("%1 could not convert the workbook: %2")
                        .arg(converter, QString::fromLocal8Bit(proc.readAll()).trimmed()));
    if (!copyIntoPlace(xls, path, &why))
        return fail(why);
    return true;
}

} // namespace skeram
