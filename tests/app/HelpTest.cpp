// Help → Information (F1): the help file when it is there, else the user manual in the interface
// language, else a message that says where the program looked; never nothing at all.
#include "app/MainWindow.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

using namespace skeram;

namespace {

// Stands in for the desktop's viewer: keeps what it was asked to open.
class Viewer : public QObject {
    Q_OBJECT
public:
    // The URLs handed to open(), in the order the help action asked for them.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// The program folder holds no help file and no manual unless a test writes one. File URLs go to
// the Viewer, so nothing really opens.
class Help : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::installScript({});
        ui::shownMessages().clear();
        // Only the file scheme is caught, because both the help file and the manual are local
        // files.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ui::removeScript();
    }
    void useEnglish()
    {
        // Copies the program's English language file into the test folder and selects it with
        // LangId=1, so a TForm1 made afterwards starts in English.
        dir.copyFromBin(QStringLiteral("ENG.ini"));
        dir.write(QStringLiteral("setting.ini"), "[Form1]\nLangId=1\n");
    }
    // F1 in the main window, as the operator presses it.
    void pressF1(TForm1 &form)
    {
        QAction *information = form.Information;
        // Checks the F1 binding, then triggers the action directly instead of sending a key press.
        ASSERT_EQ(information->shortcut(), QKeySequence(Qt::Key_F1));
        information->trigger();
    }

    test::ProgramDir dir;
    Viewer viewer;
};

} // namespace

TEST_F(Help, WithoutHelpFileOrManualAMessageSaysWhereItLooked)
{
    // Language 0 (Russian) and then 1 (English). The one message must start with that language's
    // NoHelp text and name both places the program looked.
    for (int lang : {0, 1}) {
        if (lang == 1)
            useEnglish();
        ui::shownMessages().clear();
        TForm1 form;
        pressF1(form);
        EXPECT_TRUE(viewer.opened.isEmpty());
        ASSERT_EQ(ui::shownMessages().size(), 1u) << "language " << lang;
        const ui::ShownMessage &m = ui::shownMessages().front();
        EXPECT_TRUE(m.text.startsWith(Mes().NoHelp)) << m.text.toStdString();
        EXPECT_EQ(Mes().NoHelp, lang ? QStringLiteral("No help was found. The program looked for the help file and the user manual here:")
                                     : QStringLiteral("Справка не найдена. Программа искала файл справки и руководство пользователя здесь:"));
        // Paths are compared with native separators, the form in which the message shows them.
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(paths::helpFile()))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(paths::manualFile(lang)))) << m.text.toStdString();
        EXPECT_EQ(m.caption, Mes().Warning);
    }
}

TEST_F(Help, TheManualOfTheInterfaceLanguageOpens)
{
    dir.write(QStringLiteral("manual/ru/index.html"), "<html lang=\"ru\"></html>");
    dir.write(QStringLiteral("manual/en/index.html"), "<html lang=\"en\"></html>");
    {
        TForm1 form;
        pressF1(form);
    }
    useEnglish();
    {
        TForm1 form;
        pressF1(form);
    }
    // One URL per press: the Russian manual first, then the English one.
    ASSERT_EQ(viewer.opened.size(), 2);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(dir.file(QStringLiteral("manual/ru/index.html"))));
    EXPECT_EQ(viewer.opened[1], QUrl::fromLocalFile(dir.file(QStringLiteral("manual/en/index.html"))));
    EXPECT_TRUE(ui::shownMessages().empty());
}

TEST_F(Help, TheHelpFileComesFirst)
{
    // With both a help file and a manual present, only the help file opens and no message appears.
    dir.write(QStringLiteral("SKERAM10.chm"), "ITSF");
    dir.write(QStringLiteral("manual/ru/index.html"), "<html lang=\"ru\"></html>");
    TForm1 form;
    pressF1(form);
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(dir.file(QStringLiteral("SKERAM10.chm"))));
    EXPECT_TRUE(ui::shownMessages().empty());
}

#include "HelpTest.moc"
