// The skin menu and the style manager behind it.
#include "app/MainWindow.h"
#include "app/Skins.h"
#include "lang/Mnemonic.h"
#include "support/TestEnv.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

using namespace skeram;

namespace {

QByteArray skin(const QByteArray &style, const QByteArray &body = "QMainWindow { background-color: #203040; }\n")
{
    return "/* Style: " + style + " */\n" + body;
}

class Skins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::installScript({});
        ui::shownMessages().clear();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override
    {
        ui::removeScript();
        qApp->setStyleSheet(QString());
    }

    void write(const QString &file, const QByteArray &content) const { dir.write(QStringLiteral("Skins/") + file, content); }
    QString skinsDir() const { return dir.file(QStringLiteral("Skins")); }

    // The file system's own order of the skin folder, as the menu must follow it.
    QStringList listing(const QString &pattern = QStringLiteral(".qss")) const
    {
        QStringList names;
        QDirIterator it(skinsDir(), QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().contains(pattern))
                names.append(it.fileName());
        }
        return names;
    }

    static QList<QAction *> entries(const TForm1 &form)
    {
        QList<QAction *> list;
        for (QAction *a : form.MM_Skin->actions())
            if (a->isCheckable())
                list.append(a);
        return list;
    }
    // The entries as the menu shows them: the skins' names, without their mnemonic marks.
    static QStringList captions(const TForm1 &form)
    {
        QStringList list;
        for (const QAction *a : entries(form))
            list.append(mnemonic::plain(a->text()));
        return list;
    }
    static int checkedPosition(const TForm1 &form)
    {
        const QList<QAction *> list = entries(form);
        for (int i = 0; i < list.size(); ++i)
            if (list[i]->isChecked())
                return i;
        return -1;
    }
    // The style the application shows: its name from the sheet's first line, "Windows" without one.
    static QString appliedStyle()
    {
        QString name;
        return SkinManager::parseHeader(qApp->styleSheet(), &name) ? name : QStringLiteral("Windows");
    }

    test::ProgramDir dir;
};

TEST_F(Skins, MenuFollowsTheFolderAndTheChoiceIsKept)
{
    for (const char *name : {"A", "B", "C"})
        write(QLatin1String(name) + QStringLiteral(".qss"), skin(name));
    QStringList expected{QStringLiteral("Windows")};
    for (const QString &file : listing())
        expected.append(file.chopped(4));

    auto form = std::make_unique<TForm1>();
    ASSERT_EQ(captions(*form), expected);
    const QList<QAction *> list = entries(*form);
    EXPECT_EQ(list[0]->objectName(), QStringLiteral("SkinNon"));
    for (int i = 1; i < list.size(); ++i)
        EXPECT_EQ(list[i]->objectName(), QStringLiteral("Skin%1").arg(i - 1));
    EXPECT_EQ(checkedPosition(*form), 0);
    EXPECT_EQ(appliedStyle(), QStringLiteral("Windows"));

    const int b = static_cast<int>(expected.indexOf(QStringLiteral("B")));
    list[b]->trigger();
    EXPECT_EQ(appliedStyle(), QStringLiteral("B"));
    EXPECT_EQ(form->options.SkinNum(), b);
    form->close(); // stores the settings
    form.reset();

    qApp->setStyleSheet(QString());
    TForm1 next;
    EXPECT_EQ(next.options.SkinNum(), b);
    EXPECT_EQ(checkedPosition(next), b);
    EXPECT_EQ(appliedStyle(), QStringLiteral("B"));
    EXPECT_TRUE(ui::shownMessages().empty());
}

TEST_F(Skins, InvalidFilesGetNoEntryAndEveryEntryAppliesItsOwnSkin)
{
    write(QStringLiteral("Good1.qss"), skin("Good1"));
    write(QStringLiteral("Broken.qss"), skin("Broken", "QWidget { color: red; "));
    write(QStringLiteral("NoHeader.qss"), "QWidget { color: red; }\n");
    write(QStringLiteral("Binary.qss"), QByteArray("/* Style: Binary */\n\xff\xfe\x00QWidget{}", 29));
    write(QStringLiteral("Good2.qss"), skin("Good2"));
    write(QStringLiteral("Good3.qss"), skin("Good3"));
    QStringList expected{QStringLiteral("Windows")};
    for (const QString &file : listing())
        if (file.startsWith(QLatin1String("Good")))
            expected.append(file.chopped(4));

    TForm1 form;
    ASSERT_EQ(captions(form), expected);
    const QList<QAction *> list = entries(form);
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        list[i]->trigger();
        EXPECT_EQ(appliedStyle(), expected[i]);
        EXPECT_EQ(form.options.SkinNum(), i);
    }
    EXPECT_TRUE(ui::shownMessages().empty());
}

TEST_F(Skins, OnlyTheFirst48CandidatesAreConsideredAndPositionsAreStoredInFourBits)
{
    for (int i = 0; i < 52; ++i) {
        const QByteArray name = "S" + QByteArray::number(i);
        write(QString::fromLatin1(name) + QStringLiteral(".qss"), skin(name));
    }
    const QStringList all = listing();
    QStringList names;
    EXPECT_EQ(TForm1::LookDir(skinsDir(), QStringLiteral(".qss"), 48, names), 48);
    EXPECT_EQ(names, all.mid(0, 48));

    TForm1 form;
    const QList<QAction *> list = entries(form);
    ASSERT_EQ(list.size(), 49);
    EXPECT_EQ(list.last()->text(), all[47].chopped(4));
    list[20]->trigger();
    EXPECT_EQ(appliedStyle(), all[19].chopped(4));
    EXPECT_EQ(form.options.SkinNum(), 20 & 0x0F);
}

TEST_F(Skins, NamesMustContainThePatternExactly)
{
    write(QStringLiteral("x.QSS"), skin("x"));
    write(QStringLiteral("a.qss.bak"), skin("a.qss"));
    write(QStringLiteral("readme.txt"), "not a skin");
    QDir(skinsDir()).mkdir(QStringLiteral("folder.qss"));

    QStringList names;
    EXPECT_EQ(TForm1::LookDir(skinsDir(), QStringLiteral(".qss"), 48, names), 1);
    EXPECT_EQ(names, QStringList{QStringLiteral("a.qss.bak")});

    TForm1 form;
    EXPECT_EQ(captions(form), (QStringList{QStringLiteral("Windows"), QStringLiteral("a.qss")}));
    entries(form)[1]->trigger();
    EXPECT_EQ(appliedStyle(), QStringLiteral("a.qss"));
}

TEST_F(Skins, AStyleNamedOtherThanItsFileIsReportedAndChangesNothing)
{
    write(QStringLiteral("Dark.qss"), skin("Night"));
    TForm1 form;
    ASSERT_EQ(captions(form), (QStringList{QStringLiteral("Windows"), QStringLiteral("Dark")}));
    entries(form)[1]->trigger();
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    const ui::ShownMessage &shown = ui::shownMessages().front();
    EXPECT_EQ(shown.text, QStringLiteral("Не удалось загрузить Скин"));
    EXPECT_EQ(shown.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(shown.icon, ui::Icon::Error);
    EXPECT_EQ(appliedStyle(), QStringLiteral("Windows"));
    EXPECT_EQ(form.options.SkinNum(), 0);
    EXPECT_EQ(checkedPosition(form), 1); // the mark stays where the operator put it
}

TEST_F(Skins, ChoosingTheAppliedEntryDoesNothing)
{
    write(QStringLiteral("A.qss"), skin("A"));
    TForm1 form;
    entries(form)[1]->trigger();
    ASSERT_EQ(appliedStyle(), QStringLiteral("A"));
    // Were the skin applied again, the application's sheet would be replaced.
    const QString marker = QStringLiteral("QLabel { color: #010203; }");
    qApp->setStyleSheet(marker);
    entries(form)[1]->trigger();
    EXPECT_EQ(qApp->styleSheet(), marker);
    EXPECT_TRUE(ui::shownMessages().empty());
}

TEST_F(Skins, AStoredPositionWithoutItsSkinFallsBackToWindows)
{
    write(QStringLiteral("A.qss"), skin("A"));
    dir.write(QStringLiteral("setting.ini"), "[Form1]\nSkinNum=5\n");
    TForm1 form;
    EXPECT_EQ(checkedPosition(form), 0);
    EXPECT_EQ(appliedStyle(), QStringLiteral("Windows"));
    EXPECT_EQ(form.options.SkinNum(), 0);
}

TEST_F(Skins, TheMenuGetsItsMarkBackWhenItOpens)
{
    write(QStringLiteral("A.qss"), skin("A"));
    dir.write(QStringLiteral("setting.ini"), "[Form1]\nSkinNum=1\n");
    TForm1 form;
    QAction *checked = entries(form)[1];
    ASSERT_TRUE(checked->isChecked());
    checked->setChecked(false);
    ASSERT_EQ(checkedPosition(form), -1);
    Q_EMIT form.MM_Skin->aboutToShow();
    EXPECT_EQ(checkedPosition(form), 1);
}

TEST_F(Skins, ASecondStyleOfALoadedNameIsNotLoaded)
{
    write(QStringLiteral("One.qss"), skin("Twin"));
    write(QStringLiteral("Two.qss"), skin("Twin"));
    SkinManager manager;
    EXPECT_TRUE(manager.load(dir.file(QStringLiteral("Skins/One.qss"))));
    EXPECT_FALSE(manager.load(dir.file(QStringLiteral("Skins/Two.qss"))));
    EXPECT_EQ(manager.styleNames(), QStringList{QStringLiteral("Twin")});
    // Nor can a skin take the native look's name.
    write(QStringLiteral("Windows.qss"), skin("Windows"));
    EXPECT_FALSE(manager.load(dir.file(QStringLiteral("Skins/Windows.qss"))));
    EXPECT_FALSE(manager.switchTo(QStringLiteral("Unknown")));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(Skins, StyleFileCheck)
{
    struct Case {
        const char *what;
        QByteArray content;
        bool valid;
        const char *name;
    };
    const Case cases[] = {
        {"plain", skin("Plain"), true, "Plain"},
        {"CR LF and blanks in the name", "/* Style:  Night Shift  */\r\nQWidget { color: #fff; }\r\n", true, "Night Shift"},
        {"byte order mark", "\xef\xbb\xbf" + skin("Bom"), true, "Bom"},
        {"empty name", skin(""), false, ""},
        {"header not first", "\n" + skin("Late"), false, ""},
        {"other comment", "/* Theme: X */\nQWidget {}\n", false, ""},
        {"unclosed rule", skin("Open", "QWidget { color: red;"), false, ""},
        {"stray brace", skin("Brace", "QWidget { color: red; } }"), false, ""},
        {"not UTF-8", skin("Latin", "QLabel { qproperty-text: \"\xe9\"; }"), false, ""},
        {"zero byte", skin("Zero", QByteArray("QWidget {}\0", 11)), false, ""},
        {"too large", skin("Huge", QByteArray(SkinManager::kMaxFileSize, ' ')), false, ""},
    };
    SkinManager manager;
    for (const Case &c : cases) {
        write(QStringLiteral("case.qss"), c.content);
        QString name;
        EXPECT_EQ(manager.isValidStyleFile(dir.file(QStringLiteral("Skins/case.qss")), &name), c.valid) << c.what;
        if (c.valid)
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.what;
    }
    EXPECT_FALSE(manager.isValidStyleFile(dir.file(QStringLiteral("Skins/missing.qss"))));
}

TEST_F(Skins, ShippedSkinsAreValidAndNamedAfterTheirFiles)
{
    const QDir shipped(test::binDir() + QStringLiteral("/Skins"));
    const QStringList files = shipped.entryList({QStringLiteral("*.qss")}, QDir::Files);
    EXPECT_GE(files.size(), 3);
    SkinManager manager;
    for (const QString &file : files) {
        QString name;
        EXPECT_TRUE(manager.isValidStyleFile(shipped.filePath(file), &name)) << file.toStdString();
        EXPECT_EQ(name, file.chopped(4));
        EXPECT_TRUE(manager.load(shipped.filePath(file)));
        EXPECT_TRUE(manager.switchTo(name));
    }
    EXPECT_TRUE(manager.switchTo(QStringLiteral("Windows")));
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

} // namespace
