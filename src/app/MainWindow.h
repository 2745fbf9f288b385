#pragma once
// The main window: menu, tool bar, archive grid with the impact chart, status bar, tray icon.
// Its actions start the device operations, switch language, unit and skin, and work the
// archive files, the export and the report.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QTranslator;

namespace skeram {

class ArchiveTable;
class ArchiveProxy;
class ArchiveGrid;
class SkinManager;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

// Bits of the option byte.
struct Options {
    quint8 value = 0;
    int LangId() const { return value & 1; }
    bool MinToTray() const { return (value >> 1) & 1; }
    int SkinNum() const { return (value >> 2) & 0x0F; }
    int Dimension() const { return (value >> 6) & 1; }
    void setLangId(int v) { value = static_cast<quint8>((value & ~1u) | (v & 1)); }
    void setMinToTray(bool v) { value = static_cast<quint8>((value & ~2u) | (v ? 2u : 0u)); }
    void setSkinNum(int v) { value = static_cast<quint8>((value & ~0x3Cu) | ((v & 0x0F) << 2)); }
    void setDimension(int v) { value = static_cast<quint8>((value & ~0x40u) | ((v & 1) << 6)); }
};

// Archive state bits.
enum ArchiveBit : quint8 { Unsaved = 1, Named = 2 };

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The other five windows, created once at start-up after the main window (CreateForms).
    TForm2 *Form2 = nullptr; // progress of the archive download
    TForm3 *Form3 = nullptr; // object names
    TForm4 *Form4 = nullptr; // materials
    TForm5 *Form5 = nullptr; // screen capture
    TForm6 *Form6 = nullptr; // about
    void CreateForms();

    // Options and state, readable by the other windows and the tests.
    Options options;
    ArchiveTable *MemTableEh = nullptr; // the archive table
    ArchiveProxy *DataSource = nullptr; // the grid's order and search
    ArchiveGrid *DBGridEh = nullptr;

    // Archive state: folder (no trailing separator), file name, bits, opened row count.
    QString archiveFolder;
    QString archiveFileName;
    quint8 archiveBits = 0;
    int openedRowCount = 0;
    QString archivePath() const;

    // Actions, named as the program has always named them.
    QAction *DownloadArchive, *Objects, *Materials, *Screenshot, *TimeSynch;
    QAction *New, *Open, *Save, *SaveAs, *ExportToExel, *Print, *Exit;
    QAction *Language, *Russian, *English, *MinimizeToTray, *Skin, *Dimension, *MPa, *kgs_cm2;
    QAction *Information, *WWW, *About;
    QAction *EnebleSkin, *RefreshSkin, *IsSaveCurrentData, *DeleteRecord;
    QMenu *MM_File, *MM_Instrument, *MM_Settings, *MM_Language, *MM_Skin, *MM_Dimension, *MM_Help;
    QToolBar *ToolBar1;
    QSystemTrayIcon *TrayIcon;

    // The create sequence and its steps.
    void FormCreate();
    void LoadSettings();
    bool SaveSettings(); // false when the settings file could not be written
    void MemTableEhInit();
    void UpdateLang(int language);
    void EhLibInit();
    void ChartInit();

    // Skins.
    void SkinInit();
    static int LookDir(const QString &folder, const QString &pattern, int limit, QStringList &names);
    void EnebleSkinExecute();
    void RefreshSkinExecute();
    SkinManager *skins() const { return skins_; }

    // Language, tray, help, about.
    void RussianExecute();
    void EnglishExecute();
    void MinimizeToTreyExecute();
    void ApplicationEventsMinimize();
    void TrayIconClick();
    void InformationExecute();
    void AboutExecute();

    // Support: Help → "Save protocol log…" logs the next device operation to a chosen file.
    QAction *SaveProtocolLog = nullptr;
    void SupportInit();
    void SupportRetranslate(int language);
    void SaveProtocolLogExecute();

    // Strength units.
    void MPaExecute();
    void kgs_cm2Execute();

    // Device operations.
    void ReadFromDeviceExecute();
    void ObjectsExecute();
    void MaterialsExecute();
    void ScreenshotExecute();
    void TimeSynchExecute();

    // Archive files.
    void NewExecute();
    void IsSaveCurrentDataExecute();
    void SaveExecute();
    void OpenExecute();                   // runs the open dialog, then OpenAccept
    bool OpenAccept(const QString &file); // true when the archive was loaded
    void OpenFromCommandLine(const QStringList &args);
    void SaveAsExecute();                 // runs the save-as dialog, then SaveAsAccept
    bool SaveAsAccept(const QString &file); // true when the file was written
    static QString ChangeMyProjName(const QString &name);
    void updateCaption();

    // Export and report.
    void ExportToExelExecute(); // runs the export dialog, then ExportToExelAccept
    void ExportToExelAccept(const QString &file);
    void SaveAsExcelFile(const QString &sheetName, const QString &file);
    void PrintExecute();

    // Downloaded rows that no file holds yet are kept in a recovery copy when the program closes
    // (it closes without asking); writing or reading a whole archive clears the mark.
    void markArchiveWritten() { unfiledRows_ = false; }
    bool hasUnfiledRows() const;
    QString saveRecoveryCopy(QString *error = nullptr); // the file written, or empty with the reason
    // Closing with unfiled rows whose recovery copy cannot be written asks first: false keeps
    // the window open.
    bool mayCloseWithUnfiledRows();
    // The recovery copies in the recovery folder, newest first; start-up names them in the status
    // bar, File → "Recovered archives…" lists them to open or delete.
    static QStringList recoveryCopies();
    void announceRecoveryCopies();
    QAction *RecoveredArchives = nullptr;
    void RecoveredArchivesExecute();
    bool OpenRecoveryCopy(const QString &file); // opens it as a named, unsaved archive

    // True when closing failed to write the settings; the program then ends with status 1.
    bool settingsWriteFailed() const { return settingsWriteFailed_; }
    const QString &settingsError() const { return settingsError_; } // the file and the reason

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    void setDeviceActionsEnabled(bool enabled);

private:
    void createActions();
    void createMenus();
    void createToolBar();
    // Entries whose texts carry no mnemonic get the first letter still free in their menu.
    void completeMnemonics();
    void switchUnit(int dimension);
    void FormResize();
    void markUnsaved(); // rows came or went in a named archive

    SkinManager *skins_ = nullptr;
    QTranslator *qtTranslator_ = nullptr;
    bool settingsWriteFailed_ = false;
    QString settingsError_;
    bool unfiledRows_ = false;
    bool created_ = false;
};

} // namespace skeram
