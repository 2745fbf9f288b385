/*
 * Checks the About window (TForm6) against an English language file written into a test program
 * folder. show() fills the labels from that file. When the version resource or the build date is
 * missing, show() leaves the Version line and the labels after it as they were. Its links hand
 * their URLs to the desktop. Each test switches the about texts to language 1 and back to 0
 * afterwards, so later tests see the Russian defaults again.
 */
#include "about/AboutWindow.h"
#include "about/Maker.h"
#include "lang/TextHolders.h"
#include "support/TestEnv.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace skeram {
namespace {

// Outer quotes are stripped and inner ones kept, so Company reads LLC NPP "Vorlant" with its
// trailing blank. The window joins the pieces with one more blank each, which gives the doubled
// spaces in the expected Version text.
const QByteArray kEnglish = R"([About]
Handle=About
Hint=About the instrument
Button=OK
ProductName=SKERA-M-1.0
Company="LLC NPP "Vorlant" "
Of=" of "
Tel="tel./fax "
Multichannel=" (multi-line) "
Version="Version "
OpenSiteHint=Visit the website
WriteMail=Send an e-mail
[Month]
Jan=" January "
Feb=" February "
Mar=" March "
)";

// Catches what the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Routes all three schemes to open(), so clicks record their URLs and start no browser or mail
    // program.
    UrlCatcher()
    {
        for (const char *scheme : {"mailto", "https", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Gives the three schemes back to the desktop, so later tests are not routed to a destroyed
    // object.
    ~UrlCatcher() override
    {
        for (const char *scheme : {"mailto", "https", "http"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write(QStringLiteral("ENG.ini"), kEnglish);
        // Switches to language 1, which needs ENG.ini to be in the folder already, hence the write
        // just before.
        retranslateAbout(1);
    }
    void TearDown() override { retranslateAbout(0); }

    test::ProgramDir dir;
};

TEST_F(AboutWindow, ShowAppliesTheEnglishTexts)
{
    TForm6 form;
    // A compiler-style date with a blank-padded day; through the file's Of and Feb texts it
    // becomes of 3 February 2025 in the Version line.
    form.buildDate = QStringLiteral("Feb  3 2025");
    form.versionResource = TForm6::VersionResource{QStringLiteral("2.3.4.5"), QStringLiteral("(c) 2025 Test")};
    form.show();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(form.toolTip(), QStringLiteral("About the instrument"));
    EXPECT_EQ(form.Button->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.ProductName->text(), QStringLiteral("SKERA-M-1.0"));
    EXPECT_EQ(form.Company->text(), QStringLiteral("LLC NPP \"Vorlant\" "));
    EXPECT_EQ(form.Telephone->text(), QStringLiteral("tel./fax "));
    EXPECT_EQ(form.Multichannel->text(), QStringLiteral(" (multi-line) "));
    EXPECT_EQ(form.Version->text(), QStringLiteral("Version  2.3.4.5  of  3  February  2025"));
    EXPECT_EQ(form.txtCopyright->text(), QStringLiteral("(c) 2025 Test"));
    EXPECT_EQ(form.Image->toolTip(), QStringLiteral("Visit the website"));
    EXPECT_EQ(form.LabelWWW->toolTip(), QStringLiteral("Visit the website"));
    EXPECT_EQ(form.LabelEMail->toolTip(), QStringLiteral("Send an e-mail"));
    // The maker's contacts do not change with the language.
    EXPECT_EQ(form.TelNumber->text(), maker::telephoneLines());
    EXPECT_EQ(form.LabelWWW->text(), QString::fromUtf8(maker::kWebAddress));
    EXPECT_EQ(form.LabelEMail->text(), QString::fromUtf8(maker::kEMail));
}

TEST_F(AboutWindow, WithoutVersionOrDateTheLaterLabelsKeepTheirTexts)
{
    // Two forms: one with no version resource at all, one with a one-word build date that yields
    // no date. In both, the title is still set, but Version and Telephone keep the texts they had
    // before show().
    for (const bool noResource : {true, false}) {
        TForm6 form;
        const QString version = form.Version->text(), telephone = form.Telephone->text();
        if (noResource)
            form.versionResource.reset();
        else
            form.buildDate = QStringLiteral("Feb2025");
        form.show();
        EXPECT_EQ(form.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(form.Version->text(), version);
        EXPECT_EQ(form.Telephone->text(), telephone);
    }
}

TEST_F(AboutWindow, LinksOpenTheSiteAndANewMessage)
{
    // The display name becomes the Subject of the mail link, as the last URL shows.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Skeram test"));
    UrlCatcher catcher;
    TForm6 form;
    form.show();
    QTest::mouseClick(form.LabelWWW, Qt::LeftButton);
    QTest::mouseClick(form.Image, Qt::LeftButton);
    QTest::mouseClick(form.LabelEMail, Qt::LeftButton);
    // The site label and the picture each open the web address, and the e-mail label opens a
    // mailto URL, in click order.
    ASSERT_EQ(catcher.opened.size(), 3);
    EXPECT_EQ(catcher.opened[0], QUrl(QString::fromUtf8(maker::kWebAddress)));
    EXPECT_EQ(catcher.opened[1], QUrl(QString::fromUtf8(maker::kWebAddress)));
    EXPECT_EQ(catcher.opened[2].toString(),
              QStringLiteral("mailto:") + QString::fromUtf8(maker::kEMail) + QStringLiteral("?Subject=Skeram test"));
    QTest::mouseClick(form.Button, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace skeram

#include "AboutTest.moc"
