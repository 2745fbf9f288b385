#include "app/MainWindow.h"

#include "app/ActionIcons.h"

#include "about/AboutWindow.h"
#include "about/Maker.h"
#include "archive/ArchiveFile.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/ArchiveTitles.h"
#include "archive/ImpactChart.h"
#include "archive/Units.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/DeviceOperations.h"
#include "device/ProgressWindow.h"
#include "device/WorkerMessages.h"
#include "lang/CheckedFile.h"
#include "lang/IniFile.h"
#include "lang/Mnemonic.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "screen/ScreenWindow.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

// The pictures are compiled into this library; a static library needs them registered by hand.
static void initIconResources() { Q_INIT_RESOURCE(icons); }

namespace skeram {

namespace {

// Parented to the window, so it is deleted with it; its object name matches the member it is
// stored in.
QAction *makeAction(QObject *parent, const char *name)
{
    auto *a = new QAction(parent);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    // Must run before the first ownIcon call: until the resources are registered, ":/icons/..."
    // names load empty icons.
    initIconResources();
    setWindowIcon(ownIcon("skeram"));
    // Every window's font is Tahoma. Set for the application rather than on each window: a font
    // set on a window is taken with whatever size a skin gave it then, and outlives the skin.
    QFont f = QApplication::font();
    f.setFamily(QStringLiteral("Tahoma"));
    QApplication::setFont(f);
    setMinimumSize(190, 200); // FormCanResize: never narrower than 190 or lower than 200
    // Starts at 643 by 395; the minimum above still holds.
    resize(643, 395);

    MemTableEh = new ArchiveTable(this);
    MemTableEh->setObjectName(QStringLiteral("MemTableEh"));
    // The grid shows the table through this proxy, which carries the search text that
    // MemTableEhInit clears.
    DataSource = new ArchiveProxy(MemTableEh, this);
    DataSource->setObjectName(QStringLiteral("DataSource"));

    // A file read into the table, or an emptied table, leaves nothing unfiled.
    connect(MemTableEh, &QAbstractItemModel::modelReset, this, [this] { unfiledRows_ = false; });
    // A deleted row is a change Save must write.
    connect(MemTableEh, &QAbstractItemModel::rowsRemoved, this, [this] { markUnsaved(); });

    // Actions first, because the menus and the tool bar add them. createMenus ends with
    // SupportInit.
    createActions();
    createMenus();
    createToolBar();

    // The grid is made after resize() above; FormResize skips while DBGridEh is not set.
    DBGridEh = new ArchiveGrid(this);
    setCentralWidget(DBGridEh);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(true);
    setStatusBar(status);
    setAcceptDrops(true); // an archive file dropped on the window opens

    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    // Only a single click or a double click on the tray icon restores the window; context and
    // middle clicks do nothing.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayIconClick();
    });

    // The worker's messages show as message boxes; while an operation runs no second one starts.
    installDialogMessages();
    // The five instrument actions are disabled while an operation runs and enabled again when busy
    // falls back to false.
    connect(&DeviceOperations::instance(), &DeviceOperations::busyChanged, this,
            [this](bool busy) { setDeviceActionsEnabled(!busy); });

    // Write failures are shown in the interface language.
    files::useInterfaceTexts(true);
    // FormCreate comes last because it uses the grid, actions and menus made above.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::createActions()
{
    DownloadArchive = makeAction(this, "DownloadArchive");
    // The instrument's own operations carry the program's own pictures (ActionIcons.h).
    DownloadArchive->setIcon(ownIcon("download"));
    DownloadArchive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(DownloadArchive, &QAction::triggered, this, &TForm1::ReadFromDeviceExecute);
    Objects = makeAction(this, "Objects");
    Objects->setIcon(ownIcon("objects"));
    connect(Objects, &QAction::triggered, this, &TForm1::ObjectsExecute);
    Materials = makeAction(this, "Materials");
    Materials->setIcon(ownIcon("materials"));
    connect(Materials, &QAction::triggered, this, &TForm1::MaterialsExecute);
    Screenshot = makeAction(this, "Screenshot");
    Screenshot->setIcon(ownIcon("screenshot"));
    connect(Screenshot, &QAction::triggered, this, &TForm1::ScreenshotExecute);
    TimeSynch = makeAction(this, "TimeSynch");
    TimeSynch->setIcon(ownIcon("timesynch"));
    connect(TimeSynch, &QAction::triggered, this, &TForm1::TimeSynchExecute);

    New = makeAction(this, "New");
    New->setIcon(themeOrOwnIcon("document-new", "new"));
    New->setShortcut(QKeySequence::New);
    connect(New, &QAction::triggered, this, &TForm1::NewExecute);
    Open = makeAction(this, "Open");
    Open->setIcon(themeOrOwnIcon("document-open", "open"));
    Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(Open, &QAction::triggered, this, &TForm1::OpenExecute);
    Save = makeAction(this, "Save");
    Save->setIcon(themeOrOwnIcon("document-save", "save"));
    Save->setShortcut(QKeySequence::Save);
    connect(Save, &QAction::triggered, this, &TForm1::SaveExecute);
    SaveAs = makeAction(this, "SaveAs");
    SaveAs->setIcon(themeOrOwnIcon("document-save-as", "saveas"));
    // Written out: the platform's standard keys for these are empty on Windows.
    SaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(SaveAs, &QAction::triggered, this, &TForm1::SaveAsExecute);
    RecoveredArchives = makeAction(this, "RecoveredArchives");
    connect(RecoveredArchives, &QAction::triggered, this, &TForm1::RecoveredArchivesExecute);
    ExportToExel = makeAction(this, "ExportToExel");
    // Export and Print always carry their own pictures: a theme's may show neither a table nor a printer.
    ExportToExel->setIcon(ownIcon("export"));
    connect(ExportToExel, &QAction::triggered, this, &TForm1::ExportToExelExecute);
    Print = makeAction(this, "Print");
    Print->setIcon(ownIcon("print"));
    Print->setShortcut(QKeySequence::Print);
    connect(Print, &QAction::triggered, this, &TForm1::PrintExecute);
    Exit = makeAction(this, "Exit");
    Exit->setIcon(themeOrOwnIcon("application-exit", "exit"));
    Exit->setMenuRole(QAction::QuitRole);
    Exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The same way out as the title bar's close button, with its question about unfiled rows.
    connect(Exit, &QAction::triggered, this, &QWidget::close);

    Language = makeAction(this, "Language");
    Language->setIcon(themeOrOwnIcon("preferences-desktop-locale", "language"));
    Russian = makeAction(this, "Russian");
    Russian->setCheckable(true);
    // Russian and English write the language option and then retitle everything through
    // UpdateLang.
    connect(Russian, &QAction::triggered, this, &TForm1::RussianExecute);
    English = makeAction(this, "English");
    English->setCheckable(true);
    connect(English, &QAction::triggered, this, &TForm1::EnglishExecute);
    // A QActionGroup is exclusive by default, so exactly one language stays checked; unitGroup
    // does the same for the units.
    auto *langGroup = new QActionGroup(this);
    langGroup->addAction(Russian);
    langGroup->addAction(English);
    MinimizeToTray = makeAction(this, "MinimizeToTray");
    MinimizeToTray->setCheckable(true);
    connect(MinimizeToTray, &QAction::triggered, this, &TForm1::MinimizeToTreyExecute);
    Skin = makeAction(this, "Skin");
    Skin->setIcon(themeOrOwnIcon("preferences-desktop-theme", "skin"));
    Dimension = makeAction(this, "Dimension");
    MPa = makeAction(this, "MPa");
    MPa->setCheckable(true);
    connect(MPa, &QAction::triggered, this, &TForm1::MPaExecute);
    kgs_cm2 = makeAction(this, "kgs_cm2");
    kgs_cm2->setCheckable(true);
    connect(kgs_cm2, &QAction::triggered, this, &TForm1::kgs_cm2Execute);
    auto *unitGroup = new QActionGroup(this);
    unitGroup->addAction(MPa);
    unitGroup->addAction(kgs_cm2);

    Information = makeAction(this, "Information");
    Information->setIcon(themeOrOwnIcon("help-contents", "help"));
    Information->setShortcut(QKeySequence(Qt::Key_F1));
    connect(Information, &QAction::triggered, this, &TForm1::InformationExecute);
    WWW = makeAction(this, "WWW");
    WWW->setIcon(themeOrOwnIcon("internet-web-browser", "www"));
    // Opens the same address as the about window's picture and web label.
    connect(WWW, &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(QString::fromUtf8(maker::kWebAddress))); });
    About = makeAction(this, "About");
    About->setIcon(themeOrOwnIcon("help-about", "about"));
    About->setMenuRole(QAction::AboutRole);
    connect(About, &QAction::triggered, this, &TForm1::AboutExecute);

    EnebleSkin = makeAction(this, "EnebleSkin");
    RefreshSkin = makeAction(this, "RefreshSkin");
    IsSaveCurrentData = makeAction(this, "IsSaveCurrentData");
    connect(IsSaveCurrentData, &QAction::triggered, this, &TForm1::IsSaveCurrentDataExecute);
    DeleteRecord = makeAction(this, "DeleteRecord"); // rows are deleted by the grid's own command
}

void TForm1::createMenus()
{
    // Menus start without titles; UpdateLang sets every title from the language texts.
    MM_File = menuBar()->addMenu(QString());
    MM_File->setObjectName(QStringLiteral("MM_File"));
    MM_File->addActions({New, Open, Save, SaveAs, ExportToExel, RecoveredArchives});
    MM_File->addSeparator();
    MM_File->addAction(Print);
    MM_File->addSeparator();
    MM_File->addAction(Exit);

    // The instrument's operations, the same actions as the tool bar's.
    MM_Instrument = menuBar()->addMenu(QString());
    MM_Instrument->setObjectName(QStringLiteral("MM_Instrument"));
    // The same five actions as the tool bar and setDeviceActionsEnabled, so disabling them greys
    // both places.
    MM_Instrument->addActions({DownloadArchive, Objects, Materials, Screenshot, TimeSynch});

    MM_Settings = menuBar()->addMenu(QString());
    MM_Settings->setObjectName(QStringLiteral("MM_Settings"));
    MM_Language = MM_Settings->addMenu(QString());
    MM_Language->setObjectName(QStringLiteral("MM_Language"));
    MM_Language->addActions({Russian, English});
    MM_Settings->addAction(MinimizeToTray);
    MM_Skin = MM_Settings->addMenu(QString());
    MM_Skin->setObjectName(QStringLiteral("MM_Skin"));
    MM_Dimension = MM_Settings->addMenu(QString());
    MM_Dimension->setObjectName(QStringLiteral("MM_Dimension"));
    MM_Dimension->addActions({MPa, kgs_cm2});

    MM_Help = menuBar()->addMenu(QString());
    MM_Help->setObjectName(QStringLiteral("MM_Help"));
    MM_Help->addActions({Information, WWW, About});
    SupportInit();
}

void TForm1::createToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->addActions({DownloadArchive, Objects, Materials, Screenshot, TimeSynch});
    addToolBar(Qt::TopToolBarArea, ToolBar1);
}

void TForm1::CreateForms()
{
    // The five dialogs are parented to this window. AboutExecute does nothing while Form6 is still
    // null.
    Form2 = new TForm2(this);
    Form3 = new TForm3(this);
    Form4 = new TForm4(this);
    Form5 = new TForm5(this);
    Form6 = new TForm6(this);
}

// Joins folder and name with the native separator, e.g. folder D and name a give D\a on Windows
// and D/a elsewhere.
QString TForm1::archivePath() const { return archiveFolder + QDir::separator() + archiveFileName; }

void TForm1::FormCreate()
{
    // Settings are loaded first, because the language, unit, tray and grid steps that follow read
    // options.
    LoadSettings();
    MemTableEhInit();
    UpdateLang(options.LangId());
    MinimizeToTray->setChecked(options.MinToTray());
    kgs_cm2->setChecked(options.Dimension() == 1);
    MPa->setChecked(!kgs_cm2->isChecked());
    SkinInit();
    EhLibInit();
    ChartInit();
    announceRecoveryCopies();
    // Set only once creation ends, so a minimize during FormCreate is not sent to the tray.
    created_ = true;
}

void TForm1::MemTableEhInit()
{
    MemTableEh->clear();
    // An empty search text lets the proxy pass every row.
    DataSource->setSearchText(QString());
}

void TForm1::EhLibInit()
{
    DBGridEh->setProxy(DataSource);
    // A non-zero Dimension means kgf/cm², zero means MPa; switchUnit and FormCreate read it the
    // same way.
    DBGridEh->setUnit(options.Dimension() ? Unit::Kgf : Unit::MPa);
    DBGridEh->setHint(Mes().ArhivIzmereniy);
    DBGridEh->setLanguage(options.LangId());
    // The stored column layout comes back once the columns exist.
    DBGridEh->restoreLayout(IniFile(paths::settingsFile()), QStringLiteral("DBGrid"));
}

void TForm1::ChartInit()
{
    DBGridEh->chart()->setMinimumHeight(120);
}

void TForm1::UpdateLang(int language)
{
    // Only the lowest bit is kept, so any stored id gives Russian (0) or English (1); e.g. 2 gives
    // 0 and 3 gives 1.
    language &= 1;
    Russian->setChecked(language == 0);
    English->setChecked(language == 1);

    // Qt's own dialogs (file dialogs, the print preview) follow the interface language.
    if (!qtTranslator_)
        qtTranslator_ = new QTranslator(this);
    // Removed first, so switching to English leaves no Russian Qt texts behind. It is installed
    // again only when loading the file succeeds.
    QCoreApplication::removeTranslator(qtTranslator_);
    if (language == 0 &&
        qtTranslator_->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator_);

    const MainFormTexts t = readMainFormTexts(language);
    // Must come before the grid hint, the column titles and the caption below, which read the
    // shared Mes() texts.
    fillMes(t, Mes());
    setToolTip(t.Header);
    MM_File->setTitle(t.File);
    MM_Instrument->setTitle(t.Instrument);
    New->setText(t.New);
    Open->setText(t.Open);
    Save->setText(t.Save);
    SaveAs->setText(t.SaveAs);
    RecoveredArchives->setText(t.RecoveredArchives);
    ExportToExel->setText(t.ExportToExcel);
    Print->setText(t.Print);
    Exit->setText(t.Exit);
    MM_Settings->setTitle(t.Settings);
    Language->setText(t.Language);
    MM_Language->setTitle(t.Language);
    // Submenu entries take the action's icon by hand, since the Language and Skin actions are
    // never added to a menu.
    MM_Language->setIcon(Language->icon());
    Russian->setText(t.Russian);
    English->setText(t.English);
    MinimizeToTray->setText(t.MinimizeToTray);
    Skin->setText(t.Skin);
    MM_Skin->setTitle(t.Skin);
    MM_Skin->setIcon(Skin->icon());
    Dimension->setText(t.Dimension);
    MM_Dimension->setTitle(t.Dimension);
    MM_Help->setTitle(t.Help);
    Information->setText(t.Information);
    WWW->setText(t.WebSite);
    About->setText(t.About);
    SupportRetranslate(language);
    DownloadArchive->setText(t.Download);
    DownloadArchive->setToolTip(t.DownloadHidl);
    DownloadArchive->setStatusTip(t.DownloadHidl);
    Objects->setText(t.Objects);
    Objects->setToolTip(t.ObjectsHidl);
    Objects->setStatusTip(t.ObjectsHidl);
    Materials->setText(t.Materials);
    Materials->setToolTip(t.MaterialsHidl);
    Materials->setStatusTip(t.MaterialsHidl);
    Screenshot->setText(t.Screenshot);
    Screenshot->setToolTip(t.ScreenHidl);
    Screenshot->setStatusTip(t.ScreenHidl);
    TimeSynch->setText(t.TimeSynch);
    TimeSynch->setToolTip(t.TimeSynchHidl);
    TimeSynch->setStatusTip(t.TimeSynchHidl);
    MPa->setText(t.DimensionName[0]);
    kgs_cm2->setText(t.DimensionName[1]);

    retranslateAllHolders(language);

    DBGridEh->setLanguage(language);
    DBGridEh->setHint(Mes().ArhivIzmereniy);
    // Column titles depend on both the language and the unit, so they are rebuilt here and in
    // switchUnit.
    applyArchiveTitles(*MemTableEh, Mes(), options.Dimension());
    updateCaption();
    // Mnemonics are completed last, after every menu and action text has its final value.
    completeMnemonics();
}

void TForm1::completeMnemonics()
{
    // Skips separators and empty texts, passes the rest in order to mnemonic::complete, and writes
    // back only the texts it changed; done[i] pairs with texts[i].
    const auto completeIn = [](const QList<QAction *> &all) {
        QList<QAction *> entries;
        QStringList texts;
        for (QAction *a : all) {
            if (a->isSeparator() || a->text().isEmpty())
                continue;
            entries << a;
            texts << a->text();
        }
        const QStringList done = mnemonic::complete(texts);
        for (qsizetype i = 0; i < entries.size(); ++i)
            if (done[i] != texts[i])
                entries[i]->setText(done[i]);
    };
    // The menu bar's actions are the top menu titles. findChildren also finds the nested Language,
    // Skin and Dimension submenus.
    completeIn(menuBar()->actions());
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        completeIn(menu->actions());
}

void TForm1::updateCaption()
{
    QString caption = Mes().Header;
    // The caption is Header alone until the archive is named; then " - name" follows, with '*'
    // while unsaved, e.g. name x gives "Header - x*".
    if (archiveBits & Named) {
        caption += QStringLiteral(" - ") + archiveFileName;
        if (archiveBits & Unsaved)
            caption += u'*';
    }
    setWindowTitle(caption);
}

void TForm1::RussianExecute()
{
    options.setLangId(0);
    UpdateLang(0);
}

void TForm1::EnglishExecute()
{
    options.setLangId(1);
    UpdateLang(1);
}

void TForm1::MinimizeToTreyExecute()
{
    // Toggles the stored option rather than reading the action, then makes the check mark match
    // it.
    options.setMinToTray(!options.MinToTray());
    MinimizeToTray->setChecked(options.MinToTray());
}

void TForm1::ApplicationEventsMinimize()
{
    // Without a notification area a hidden window could not come back: minimize as usual.
    if (!options.MinToTray() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Falls back to the application's icon when the window has none, since the tray icon needs a
    // picture to show.
    TrayIcon->setIcon(windowIcon().isNull() ? QApplication::windowIcon() : windowIcon());
    TrayIcon->show();
    hide();
}

void TForm1::TrayIconClick()
{
    TrayIcon->hide();
    // Set while the window is hidden; showNormal then shows it with the flag, and raise and
    // activateWindow bring it to the front.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    showNormal();
    raise();
    activateWindow();
}

void TForm1::InformationExecute()
{
    // The help file beside the program (never one in whatever folder the program was started
    // from), else the user manual in the interface language; F1 never ends in silence.
    const QString help = paths::helpFile();
    const QString manual = paths::manualFile(options.LangId());
    // The help file beside the program comes first, then the manual in the interface language;
    // page is empty when neither exists.
    const QString page = QFileInfo::exists(help) ? help : QFileInfo::exists(manual) ? manual : QString();
    if (page.isEmpty()) {
        // Both searched paths are shown in native form, so the operator sees where the files were
        // expected.
        ui::message(this, Mes().NoHelp + u'\n' + QDir::toNativeSeparators(help) + u'\n' + QDir::toNativeSeparators(manual),
                    Mes().Warning, ui::Icon::Information);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        ui::message(this, Mes().HelpNotOpened + u'\n' + QDir::toNativeSeparators(page), Mes().Warning, ui::Icon::Information);
}

void TForm1::AboutExecute()
{
    if (!Form6)
        return;
    try {
        // exec blocks until the about dialog closes; anything thrown from it is caught here and
        // the main window carries on.
        Form6->exec();
    } catch (...) {
    }
}

void TForm1::switchUnit(int dimension)
{
    // The option, both check marks, the column titles and the grid unit change even when the table
    // is empty.
    options.setDimension(dimension);
    kgs_cm2->setChecked(dimension == 1);
    MPa->setChecked(dimension == 0);
    applyArchiveTitles(*MemTableEh, Mes(), dimension);
    const Unit unit = dimension ? Unit::Kgf : Unit::MPa;
    DBGridEh->setUnit(unit);
    if (MemTableEh->isEmpty())
        return;
    // The current row is saved before the reliability column is rewritten and selected again
    // afterwards. The old column is kept, or column 0 when there was none.
    const int current = DBGridEh->view()->currentIndex().row();
    // Each row's reliability is worked out again from its MPa value in the new unit.
    MemTableEh->rewriteReliability([unit](double mpa) { return reliabilityFor(mpa, unit); });
    if (current >= 0 && current < DataSource->rowCount())
        DBGridEh->view()->setCurrentIndex(DataSource->index(current, DBGridEh->view()->currentIndex().column() < 0 ? 0 : DBGridEh->view()->currentIndex().column()));
}

void TForm1::MPaExecute()
{
    // Choosing the unit already in use keeps its check mark and skips the rewrite.
    if (options.Dimension() == 0) {
        MPa->setChecked(true);
        return;
    }
    switchUnit(0);
}

void TForm1::kgs_cm2Execute()
{
    if (options.Dimension() == 1) {
        kgs_cm2->setChecked(true);
        return;
    }
    switchUnit(1);
}

void TForm1::setDeviceActionsEnabled(bool enabled)
{
    for (QAction *a : {DownloadArchive, Objects, Materials, Screenshot, TimeSynch})
        a->setEnabled(enabled);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Rows no file holds go to a recovery copy; when it cannot be written, the operator decides.
    if (hasUnfiledRows() && !mayCloseWithUnfiledRows()) {
        // Ignoring the event keeps the window open; neither the settings nor the device are
        // touched.
        event->ignore();
        return;
    }
    // A running operation (the clock has no window of its own) stops with the program.
    DeviceOperations::instance().shutdown();
    if (!SaveSettings()) {
        // The settings file could not be written: said once, and the program ends with status 1.
        settingsWriteFailed_ = true;
        ui::message(this, settingsError_, Mes().Error, ui::Icon::Error);
        // The exit status is set to 1, but the event is still accepted below, so the window closes
        // as usual.
        QCoreApplication::exit(1);
    }
    event->accept();
}

// Rows count as unfiled only while the table holds any; an emptied table needs no recovery copy.
bool TForm1::hasUnfiledRows() const { return unfiledRows_ && !MemTableEh->isEmpty(); }

void TForm1::markUnsaved()
{
    // Only a named archive can become unsaved; one already marked skips the caption rewrite.
    if (!(archiveBits & Named) || (archiveBits & Unsaved))
        return;
    archiveBits |= Unsaved;
    updateCaption();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize()
{
    // Skips while no grid is set; otherwise the grid applies its scroll bar rule for
    // openedRowCount at each resize.
    if (DBGridEh)
        DBGridEh->applyScrollBarRule(openedRowCount);
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Reacts only to a state change that leaves the window minimized, and only after FormCreate
    // has finished.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && created_)
        ApplicationEventsMinimize();
}

} // namespace skeram
