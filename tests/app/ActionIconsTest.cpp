// Every action of the main window has a picture of the program's own, whatever the desktop's
// icon theme: Print and Export always show theirs, the others take a theme's picture only where
// the desktop has one.
#include "app/ActionIcons.h"
#include "app/MainWindow.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>

using namespace skeram;

namespace {

QImage picture(const QIcon &icon) { return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

// The action's picture is the program's own NAME.svg.
::testing::AssertionResult showsOwn(const QAction *a, const char *name)
{
    if (a->icon().isNull())
        return ::testing::AssertionFailure() << a->objectName().toStdString() << " has no picture";
    if (picture(a->icon()) != picture(ownIcon(name)))
        return ::testing::AssertionFailure() << a->objectName().toStdString() << " does not show " << name << ".svg";
    return ::testing::AssertionSuccess();
}

struct Own {
    const char *action, *svg;
    bool always; // never the theme's
};
const Own kPictures[] = {
    {"DownloadArchive", "download", true}, {"Objects", "objects", true}, {"Materials", "materials", true},
    {"Screenshot", "screenshot", true},    {"TimeSynch", "timesynch", true}, {"ExportToExel", "export", true},
    {"Print", "print", true},              {"New", "new", false},           {"Open", "open", false},
    {"Save", "save", false},               {"SaveAs", "saveas", false},     {"Exit", "exit", false},
    {"Language", "language", false},       {"Skin", "skin", false},         {"Information", "help", false},
    {"WWW", "www", false},                 {"About", "about", false},
};

class ActionIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::installScript({});
        searchPaths_ = QIcon::themeSearchPaths();
        themeName_ = QIcon::themeName();
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(searchPaths_);
        QIcon::setThemeName(themeName_);
        ui::removeScript();
    }
    // A theme that has a picture for every name the program asks for.
    void useFullTheme()
    {
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const QString folder = theme_.filePath(QStringLiteral("full/32x32/actions"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile index(theme_.filePath(QStringLiteral("full/index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=full\nDirectories=32x32/actions\n\n[32x32/actions]\nSize=32\nType=Fixed\n");
        index.close();
        for (const char *name : {"document-new", "document-open", "document-save", "document-save-as", "document-print",
                                 "x-office-spreadsheet", "application-exit", "preferences-desktop-locale",
                                 "preferences-desktop-theme", "help-contents", "internet-web-browser", "help-about"})
            ASSERT_TRUE(red.save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png")));
        QIcon::setThemeSearchPaths({theme_.path()});
        QIcon::setThemeName(QStringLiteral("full"));
        ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("document-print")));
    }
    void noTheme()
    {
        QIcon::setThemeSearchPaths({theme_.path()});
        QIcon::setThemeName(QStringLiteral("none"));
        ASSERT_FALSE(QIcon::hasThemeIcon(QStringLiteral("document-open")));
    }

    test::ProgramDir dir;
    QTemporaryDir theme_;
    QStringList searchPaths_;
    QString themeName_;
};

} // namespace

TEST_F(ActionIcons, WithoutAThemeEveryActionShowsOurs)
{
    noTheme();
    TForm1 form;
    for (const Own &o : kPictures) {
        const auto *a = form.findChild<QAction *>(QLatin1String(o.action));
        ASSERT_TRUE(a) << o.action;
        EXPECT_TRUE(showsOwn(a, o.svg));
    }
    // No two actions share a picture (Print once showed About's "i").
    for (const Own &x : kPictures)
        for (const Own &y : kPictures)
            if (&x != &y) {
                EXPECT_NE(picture(ownIcon(x.svg)), picture(ownIcon(y.svg))) << x.svg << " and " << y.svg;
            }
    // And every action in a menu or on the tool bar is among them.
    int seen = 0;
    for (QAction *a : form.findChildren<QAction *>()) {
        // Submenus show their action's picture; "_q_" actions are Qt's own (the search field's clear button).
        if (a->icon().isNull() || a->menu() || a->objectName().startsWith(QLatin1String("_q_")))
            continue;
        const bool known = std::any_of(std::begin(kPictures), std::end(kPictures),
                                       [&](const Own &o) { return a->objectName() == QLatin1String(o.action); });
        EXPECT_TRUE(known) << a->objectName().toStdString() << " has a picture this test does not know";
        ++seen;
    }
    EXPECT_GE(seen, int(std::size(kPictures)));
}

TEST_F(ActionIcons, WithAThemeOnlyTheCommonActionsFollowIt)
{
    useFullTheme();
    TForm1 form;
    for (const Own &o : kPictures) {
        const auto *a = form.findChild<QAction *>(QLatin1String(o.action));
        ASSERT_TRUE(a) << o.action;
        if (o.always) {
            EXPECT_TRUE(showsOwn(a, o.svg));
        } else {
            EXPECT_FALSE(showsOwn(a, o.svg)) << o.action << " ignores the desktop's theme";
        }
    }
}
