// The file-writing fault matrix: every writer of the program, in the library, the command-line
// tool and the main window, against a file system with no byte free (a real tmpfs, mounted when
// the test runs as root, as CI does) and against the checked writer's seam failing each step on
// purpose. Whatever fails, the old file keeps every byte, the caller hears the file and the
// system's reason, nothing reports success, and the window keeps its rows, bits and caption.

#include "app/MainWindow.h"
#include "archive/ArchiveFile.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveSamples.h"
#include "archive/ArchiveTable.h"
#include "archive/CsvExport.h"
#include "archive/Report.h"
#include "archive/XlsxExport.h"
#include "lang/CheckedFile.h"
#include "lang/IniFile.h"
#include "lang/TextHolders.h"
#include "screen/ScreenPicture.h"
#include "sim/testkit/SimTestkit.h"
#include "support/FullDisk.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

using namespace skeram;
using namespace skeram::test;
using files::Step;

namespace {

// The old files a write must leave whole: nothing, a few bytes, either side of Qt's 16 KB write
// buffer, and several of the writer's 64 KB blocks.
const qsizetype kOldSizes[] = {0, 100, 15 * 1024, 17 * 1024, 1024 * 1024};
constexpr qsizetype kWriterBlock = 64 * 1024;

const Step kSteps[] = {Step::Open, Step::Write, Step::Flush, Step::Sync, Step::Close, Step::Rename};

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What lies in folder besides the files named: a temporary file left behind shows here.
QStringList strays(const QString &folder, QStringList expected)
{
    expected << QStringLiteral(".filler");
    QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        found.removeAll(e);
    return found;
}

QString words(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

std::vector<int> identity(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = i;
    return v;
}

// Each of the library's writers, as the tool and the windows call it.
struct Writer {
    std::string name;
    QString file;  // the target's name
    bool namesFile; // the error names the file (the picture's caller adds it itself)
    std::function<bool(const QString &path, QString *error)> write;
};

std::vector<Writer> writers(const ArchiveTable &t)
{
    const std::vector<int> order = identity(t.size());
    QImage picture(132, 164, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    const ReportTexts texts{QStringLiteral("Архив измерений"), QStringLiteral("Страница "), QStringLiteral("из ")};
    std::vector<Writer> out = {
        {"archive, text form", QStringLiteral("t.skr"), true,
         [&t](const QString &p, QString *e) { return saveArchive(p, t, {}, ArchiveForm::Text, e); }},
        {"archive, binary form", QStringLiteral("b.skr"), true,
         [&t](const QString &p, QString *e) { return saveArchive(p, t, {}, ArchiveForm::Binary, e); }},
        {"csv", QStringLiteral("e.csv"), true, [&t, order](const QString &p, QString *e) { return exportCsv(p, t, order, e); }},
        {"xlsx", QStringLiteral("e.xlsx"), true,
         [&t, order](const QString &p, QString *e) { return exportXlsx(p, t, order, QStringLiteral("Архив"), e); }},
        {"pdf report", QStringLiteral("r.pdf"), true,
         [&t, order, texts](const QString &p, QString *e) { return writeReportPdf(p, t, order, texts, e); }},
        {"png picture", QStringLiteral("s.png"), false,
         [picture](const QString &p, QString *e) { return SavePictureFile(picture, p, e); }},
        {"bmp picture", QStringLiteral("s.bmp"), false,
         [picture](const QString &p, QString *e) { return SavePictureFile(picture, p, e); }},
        {"setting.ini", QStringLiteral("setting.ini"), true,
         [](const QString &p, QString *e) {
             IniFile ini(p);
             const bool ok = ini.writeString(QStringLiteral("Form1"), QStringLiteral("LangId"), QStringLiteral("1"));
             *e = ini.lastError();
             return ok;
         }},
    };
    const QString converter = spreadsheetConverter();
    if (!converter.isEmpty())
        out.push_back({"xls", QStringLiteral("e.xls"), true, [&t, order, converter](const QString &p, QString *e) {
                           return exportXls(p, t, order, QStringLiteral("Архив"), converter, e);
                       }});
    return out;
}

class LibraryWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        files::useInterfaceTexts(false); // the tool's words: English, the system's reason
        small.replaceAll(sampleRows(3));
        large.replaceAll(sampleRows(1500));
    }
    void TearDown() override { files::seam::clear(); }

    ArchiveTable small, large;
    QTemporaryDir dir;
};

} // namespace

// Every step of every writer fails once on purpose, for a small and a large table: the writer
// says no, names the file and the system's reason, and the old file keeps every byte.
TEST_F(LibraryWriters, EachStepFailsOnPurpose)
{
    const QByteArray old = patternBytes(17 * 1024, 'o');
    for (const ArchiveTable *table : {&small, &large}) {
        for (const Writer &w : writers(*table)) {
            // How much the writer writes decides whether blocks go out before the flush.
            const QString probe = dir.filePath(QStringLiteral("probe-") + w.file);
            QString error;
            ASSERT_TRUE(w.write(probe, &error)) << w.name << ": " << error.toStdString();
            const qsizetype produced = QFileInfo(probe).size();
            QFile::remove(probe);
            int code = ENOSPC;
            for (const Step step : kSteps) {
                SCOPED_TRACE(w.name + ", " + std::to_string(table->size()) + " rows, " + files::stepName(step));
                const QString path = dir.filePath(w.file);
                put(path, old);
                code = code == ENOSPC ? EIO : code == EIO ? EDQUOT : ENOSPC;
                files::seam::failAt(step, code);
                error.clear();
                const bool written = w.write(path, &error);
                files::seam::clear();
                if (step == Step::Write && produced < kWriterBlock) {
                    EXPECT_TRUE(written) << "the whole file goes out at the flush";
                    continue;
                }
                EXPECT_FALSE(written);
                EXPECT_EQ(contents(path), old);
                EXPECT_TRUE(error.contains(words(code))) << error.toStdString();
                if (w.namesFile) {
                    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
                }
                EXPECT_EQ(strays(dir.path(), {w.file}), QStringList());
            }
            QFile::remove(dir.filePath(w.file));
        }
    }
}

// A real full file system: every writer fails with the system's own reason and leaves the old
// file, of whatever size, byte for byte.
TEST_F(LibraryWriters, FullFileSystem)
{
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "skipped: " << disk.why().toStdString();
    for (const Writer &w : writers(small)) {
        for (const qsizetype size : kOldSizes) {
            SCOPED_TRACE(w.name + ", old file of " + std::to_string(size) + " bytes");
            disk.release();
            const QString path = disk.file(w.file);
            const QByteArray old = patternBytes(size, 'o');
            put(path, old);
            ASSERT_TRUE(disk.fill());
            QString error;
            EXPECT_FALSE(w.write(path, &error));
            EXPECT_TRUE(error.contains(words(ENOSPC))) << error.toStdString();
            if (w.namesFile) {
                EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
            }
            EXPECT_EQ(contents(path), old);
            EXPECT_EQ(strays(disk.path(), {w.file}), QStringList());
            QFile::remove(path);
        }
    }
}

// ---- the command-line tool ----------------------------------------------------------------

namespace {

struct CliRun {
    int status = -1;
    QString out, err;
};

CliRun runCli(const QStringList &args, const QJsonObject *scenario = nullptr)
{
    std::unique_ptr<simkit::SimSession> sim;
    if (scenario)
        sim = std::make_unique<simkit::SimSession>(*scenario);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // the system's words in English
    env.insert(QStringLiteral("SKERA_USB_LIBRARY"), binDir() + u'/' + QLatin1String(simkit::kLibraryFile));
    p.setProcessEnvironment(env);
    p.start(binDir() + QStringLiteral("/skeram-cli"), args);
    CliRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An archive of about size bytes in the text form (a row takes about 700).
QByteArray archiveOfAbout(qsizetype size)
{
    ArchiveTable t;
    t.replaceAll(sampleRows(static_cast<int>(std::max<qsizetype>(0, (size - 250) / 700))));
    return encodeArchive(t, {}, ArchiveForm::Text);
}

} // namespace

// On a full file system every command that writes exits with 8, prints no success line, names
// the file and the reason, and leaves the old file as it was.
TEST(CliWriters, FullFileSystem)
{
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "skipped: " << disk.why().toStdString();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.skr"));
    ArchiveTable t;
    t.replaceAll(sampleRows(5));
    ASSERT_TRUE(saveArchive(source, t, {}, ArchiveForm::Text, nullptr));
    const QJsonObject screen{{"screen", QJsonObject{{"fill", 0x001F}}}};
    QJsonArray records;
    for (int i = 0; i < 3; ++i)
        records.append(QJsonObject{{"date", QJsonArray{i, 10, 9, 3, 4, 25}}, {"strength", 30.0 + i}});
    const QJsonObject download{{"records", records}};

    const struct {
        const char *what;
        QString file;
        QStringList args;
        const QJsonObject *scenario;
    } commands[] = {
        {"convert --binary", QStringLiteral("c.skr"), {QStringLiteral("convert"), source, QString(), QStringLiteral("--binary")}, nullptr},
        {"convert --text", QStringLiteral("c.skr"), {QStringLiteral("convert"), source, QString(), QStringLiteral("--text")}, nullptr},
        {"export csv", QStringLiteral("e.csv"), {QStringLiteral("export"), source, QString()}, nullptr},
        {"export xlsx", QStringLiteral("e.xlsx"), {QStringLiteral("export"), source, QString()}, nullptr},
        {"report pdf", QStringLiteral("r.pdf"), {QStringLiteral("report"), source, QString()}, nullptr},
        {"screenshot png", QStringLiteral("s.png"), {QStringLiteral("screenshot"), QString()}, &screen},
        {"screenshot bmp", QStringLiteral("s.bmp"), {QStringLiteral("screenshot"), QString()}, &screen},
        {"download into an archive", QStringLiteral("d.skr"), {QStringLiteral("download"), QString()}, &download},
    };
    for (const auto &c : commands) {
        for (const qsizetype size : kOldSizes) {
            SCOPED_TRACE(std::string(c.what) + ", old file of " + std::to_string(size) + " bytes");
            disk.release();
            const QString path = disk.file(c.file);
            // A download merges into the archive that is there, so its old file is an archive.
            const bool merges = c.file == QStringLiteral("d.skr");
            const QByteArray old = merges ? archiveOfAbout(size) : patternBytes(size, 'o');
            put(path, old);
            ASSERT_TRUE(disk.fill());
            QStringList args = c.args;
            args.replace(args.indexOf(QString()), path);
            const CliRun r = runCli(args, c.scenario);
            EXPECT_EQ(r.status, 8) << r.err.toStdString();
            EXPECT_EQ(r.out, QString()) << "no success line";
            EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(path))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("No space left on device"))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("Unknown error"))) << r.err.toStdString();
            EXPECT_EQ(contents(path), old);
            EXPECT_EQ(strays(disk.path(), {c.file}), QStringList());
            QFile::remove(path);
        }
    }
}

// The protocol log is written line by line as the exchange goes: on a full disk the lines that
// cannot be written are reported when the command ends, which then exits with 8.
TEST(CliWriters, AProtocolLogOnAFullDiskIsReported)
{
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "skipped: " << disk.why().toStdString();
    const QString log = disk.file(QStringLiteral("usb.jsonl"));
    ASSERT_TRUE(disk.fill());
    const QJsonObject clock;
    const CliRun r = runCli({QStringLiteral("--usb-log"), log, QStringLiteral("clock"), QStringLiteral("--wait"), QStringLiteral("5")},
                            &clock);
    EXPECT_EQ(r.status, 8) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QDir::toNativeSeparators(log))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No space left on device"))) << r.err.toStdString();
}

// ---- the main window ----------------------------------------------------------------------

namespace {

// Rows for the window: the sample rows with impact lists of zeros, which any chart draws at once.
std::vector<ArchiveRow> windowRows(int count)
{
    std::vector<ArchiveRow> rows = sampleRows(count);
    for (ArchiveRow &r : rows)
        r.impacts = QByteArray(300, '\0');
    return rows;
}

class WindowWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::installScript({[this](const ui::ShownMessage &) { return answer; },
                           [this](const QString &) { return nextFile; }});
        ui::shownMessages().clear();
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        files::seam::clear();
        form.reset();
        ui::removeScript();
    }
    // A named archive in folder with rows, as New and a download leave it.
    void namedUnsaved(const QString &folder, const QString &name, int rows)
    {
        form->NewExecute();
        form->MemTableEh->appendRows(windowRows(rows));
        form->archiveFolder = folder;
        form->archiveFileName = name;
        form->updateCaption();
    }
    struct State {
        QString folder, name, caption;
        quint8 bits;
        int rows;
        bool operator==(const State &) const = default;
    };
    State state() const
    {
        return {form->archiveFolder, form->archiveFileName, form->windowTitle(), form->archiveBits, form->MemTableEh->size()};
    }

    ProgramDir program;
    std::unique_ptr<TForm1> form;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString nextFile;
};

// The three ways the window writes an archive: Save (text form), Save As (text form) and the
// save question before New (binary form).
struct WindowAction {
    const char *name;
    std::function<void(TForm1 &)> run;
};
const WindowAction kWindowActions[] = {
    {"Save", [](TForm1 &f) { f.SaveExecute(); }},
    {"Save As", [](TForm1 &f) { f.SaveAsExecute(); }},
    {"the save question before New", [](TForm1 &f) { f.NewExecute(); }},
};

} // namespace

// Each step fails on purpose under each action: one message in the interface language with the
// file and the reason, and the window as it was.
TEST_F(WindowWriters, EachStepFailsOnPurpose)
{
    const QString target = program.file(QStringLiteral("site.skr"));
    const QByteArray old = patternBytes(17 * 1024, 'o');
    for (const WindowAction &a : kWindowActions) {
        for (const Step step : kSteps) {
            SCOPED_TRACE(std::string(a.name) + ", " + files::stepName(step));
            namedUnsaved(program.path(), QStringLiteral("site.skr"), 200); // over 64 kB in either form
            nextFile = target;
            put(target, old);
            const State before = state();
            ui::shownMessages().clear();
            files::seam::failAt(step, EIO);
            a.run(*form);
            files::seam::clear();
            const auto &shown = ui::shownMessages();
            ASSERT_FALSE(shown.empty());
            const ui::ShownMessage &m = shown.back();
            EXPECT_EQ(m.caption, QStringLiteral("Ошибка"));
            EXPECT_TRUE(m.text.startsWith(QStringLiteral("Не удалось записать файл"))) << m.text.toStdString();
            EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(target))) << m.text.toStdString();
            EXPECT_TRUE(m.text.contains(QStringLiteral("Ошибка ввода/вывода"))) << m.text.toStdString();
            EXPECT_EQ(state(), before);
            EXPECT_EQ(contents(target), old);
            EXPECT_EQ(strays(program.path(), {QStringLiteral("site.skr"), QStringLiteral("setting.ini")}), QStringList());
        }
    }
}

TEST_F(WindowWriters, FullFileSystem)
{
    FullDisk disk;
    if (!disk.available())
        GTEST_SKIP() << "skipped: " << disk.why().toStdString();
    const QString target = disk.file(QStringLiteral("site.skr"));
    for (const WindowAction &a : kWindowActions) {
        for (const qsizetype size : kOldSizes) {
            SCOPED_TRACE(std::string(a.name) + ", old file of " + std::to_string(size) + " bytes");
            disk.release();
            namedUnsaved(disk.path(), QStringLiteral("site.skr"), 20);
            nextFile = target;
            const QByteArray old = patternBytes(size, 'o');
            put(target, old);
            ASSERT_TRUE(disk.fill());
            const State before = state();
            ui::shownMessages().clear();
            a.run(*form);
            ASSERT_FALSE(ui::shownMessages().empty());
            const QString text = ui::shownMessages().back().text;
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(target))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Нет свободного места на устройстве"))) << text.toStdString();
            EXPECT_EQ(state(), before);
            EXPECT_EQ(contents(target), old);
        }
    }

    // The settings file, written when the window closes, through a link onto the full disk.
    disk.release();
    const QString settings = disk.file(QStringLiteral("setting.ini"));
    put(settings, "[Form1]\nLangId=0\n");
    QFile::remove(program.file(QStringLiteral("setting.ini")));
    ASSERT_TRUE(QFile::link(settings, program.file(QStringLiteral("setting.ini"))));
    ASSERT_TRUE(disk.fill());
    form->MemTableEh->clear();
    ui::shownMessages().clear();
    EXPECT_FALSE(form->SaveSettings());
    EXPECT_TRUE(form->settingsError().contains(QStringLiteral("Нет свободного места на устройстве")))
        << form->settingsError().toStdString();
    EXPECT_EQ(contents(settings), QByteArray("[Form1]\nLangId=0\n"));
}
