// The installed layout in a fake install tree: installed data under share/skeram, the user's own
// files overriding them, settings in the user's config folder; a portable copy stays portable.
#include "app/MainWindow.h"
#include "lang/Mnemonic.h"
#include "lang/Paths.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace skeram;

namespace {

// Builds a fake install tree in a temporary folder. usr/bin stands as the program folder, and the
// XDG variables point the user's data and config folders inside the same tree.
class InstalledLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tree.isValid());
        QDir().mkpath(bin());
        // Set before any paths query, so userData() and the settings file resolve under home/data
        // and home/config.
        qputenv("XDG_DATA_HOME", path("home/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("home/config").toUtf8());
        // Makes usr/bin the program folder; the installed data is then looked up in
        // usr/share/skeram, beside it.
        paths::setBaseDir(bin());
        // Clears the scripted dialogs, the recorded messages and the style sheet, so a skin or
        // message left by one test cannot affect the next.
        ui::installScript({});
        ui::shownMessages().clear();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override
    {
        // Undoes every SetUp change, so later tests see the program folder unset and the real
        // environment again.
        paths::setBaseDir(QString());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        ui::removeScript();
        qApp->setStyleSheet(QString());
    }

    QString path(const QString &rel) const { return tree.filePath(rel); }
    QString bin() const { return path(QStringLiteral("usr/bin")); }
    QString share() const { return path(QStringLiteral("usr/share/skeram")); }
    QString userData() const { return path(QStringLiteral("home/data/skeram")); }
    // Creates the parent folders first, and fails the test if the file cannot be opened for
    // writing.
    void write(const QString &file, const QByteArray &content) const
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
        f.write(content);
    }
    // A minimal skin with a Style comment and one colour, so the style sheet that gets applied
    // shows which file won.
    static QByteArray skin(const QByteArray &style, const QByteArray &colour = "#102030")
    {
        return "/* Style: " + style + " */\nQMainWindow { color: " + colour + "; }\n";
    }

    QTemporaryDir tree;
};

TEST_F(InstalledLayout, UserFilesOverrideTheInstalledOnesAndSettingsLiveInTheConfigFolder)
{
    write(share() + QStringLiteral("/RUS.ini"), "[MainForm]\nHeader=System\n");
    write(share() + QStringLiteral("/ENG.ini"), "[MainForm]\nHeader=English\n");
    write(userData() + QStringLiteral("/RUS.ini"), "[MainForm]\nHeader=Mine\n");
    // An empty file in usr/lib/skeram is enough for simulatorLibrary() to return its path.
    write(path(QStringLiteral("usr/lib/skeram/libskeram-usb-sim.so")), "");

    ASSERT_TRUE(paths::installed());
    // Russian comes from the user's copy, while English comes from share because the user has no
    // ENG.ini.
    EXPECT_EQ(paths::languageFile(0), userData() + QStringLiteral("/RUS.ini"));
    EXPECT_EQ(paths::languageFile(1), share() + QStringLiteral("/ENG.ini"));
    // Installed skins are listed first and the user's after, so a user's skin with the same name
    // is found later and replaces the installed one.
    EXPECT_EQ(paths::skinsDirs(), QStringList({share() + QStringLiteral("/Skins"), userData() + QStringLiteral("/Skins")}));
    EXPECT_EQ(paths::simulatorLibrary(), path(QStringLiteral("usr/lib/skeram/libskeram-usb-sim.so")));
    // The user manual Help opens: the installed one, a user's own page first.
    write(share() + QStringLiteral("/manual/en/index.html"), "<html></html>");
    write(userData() + QStringLiteral("/manual/ru/index.html"), "<html></html>");
    EXPECT_EQ(paths::manualFile(0), userData() + QStringLiteral("/manual/ru/index.html"));
    EXPECT_EQ(paths::manualFile(1), share() + QStringLiteral("/manual/en/index.html"));
    const QString settings = path(QStringLiteral("home/config/skeram/setting.ini"));
    EXPECT_EQ(paths::settingsFile(), settings);
    // Asking for the settings path must not create its folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/config/skeram")))) << "created before anything is written";

    {
        TForm1 form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Mine"));
        form.close(); // writes the settings, creating their folder
        EXPECT_FALSE(form.settingsWriteFailed());
    }
    EXPECT_TRUE(QFileInfo::exists(settings));
    // Neither the program folder nor share may receive the settings in an installed layout.
    EXPECT_FALSE(QFileInfo::exists(bin() + QStringLiteral("/setting.ini")));
    EXPECT_FALSE(QFileInfo::exists(share() + QStringLiteral("/setting.ini")));
}

TEST_F(InstalledLayout, UserSkinsFollowTheInstalledOnesAndReplaceTheirNamesakes)
{
    write(share() + QStringLiteral("/ENG.ini"), "");
    write(share() + QStringLiteral("/Skins/Alpha.qss"), skin("Alpha"));
    write(userData() + QStringLiteral("/Skins/Alpha.qss"), skin("Alpha", "#abcdef"));
    write(userData() + QStringLiteral("/Skins/Beta.qss"), skin("Beta"));

    TForm1 form;
    QStringList captions;
    QList<QAction *> entries;
    for (QAction *a : form.MM_Skin->actions())
        if (a->isCheckable()) {
            captions << mnemonic::plain(a->text()); // as shown, without the mnemonic mark
            entries << a;
        }
    // Alpha exists in both folders but appears only once, after the built-in Windows entry.
    EXPECT_EQ(captions, QStringList({QStringLiteral("Windows"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    ASSERT_EQ(entries.size(), 3);
    // Triggering Alpha must apply the user's colour, #abcdef, proving the user's copy replaced the
    // installed one.
    entries[1]->trigger();
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#abcdef"))) << qApp->styleSheet().toStdString();
    EXPECT_TRUE(ui::shownMessages().empty());
}

// An ENG.ini beside the program makes it portable even though share holds RUS.ini, so every path
// then resolves inside usr/bin.
TEST_F(InstalledLayout, ALanguageFileBesideTheProgramKeepsItPortable)
{
    write(share() + QStringLiteral("/RUS.ini"), "");
    write(bin() + QStringLiteral("/ENG.ini"), "");
    EXPECT_FALSE(paths::installed());
    EXPECT_EQ(paths::languageFile(0), bin() + QStringLiteral("/RUS.ini"));
    EXPECT_EQ(paths::settingsFile(), bin() + QStringLiteral("/setting.ini"));
    EXPECT_EQ(paths::skinsDirs(), QStringList({bin() + QStringLiteral("/Skins")}));
    EXPECT_EQ(paths::archiveDir(), bin() + u'/');
    EXPECT_EQ(paths::manualFile(1), bin() + QStringLiteral("/manual/en/index.html"));
}

} // namespace
