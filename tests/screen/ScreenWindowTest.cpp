// The screen capture window against the instrument simulator: a capture drawn by the timer,
// copied and saved as the check boxes ask; a failed capture that leaves the picture shown.

#include "device/DeviceTestKit.h"
#include "screen/ScreenWindow.h"
#include "sim/Scenario.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace skeram;
using namespace skeram::test;

namespace {

class Capture : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        retranslateScreenShot(0);
        fillMes(readMainFormTexts(0), Mes());
        ui::installScript({});
        ui::shownMessages().clear();
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        ui::removeScript();
    }
    // A new scenario for the next operation: a transport of its own binds the simulator anew.
    void replug(const QJsonObject &s)
    {
        scenario(s);
        auto fresh = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(fresh.get());
        link = std::move(fresh);
    }
    // Captures and lets the timer tick until it has drawn (or a second has passed).
    bool capture(TForm5 &form)
    {
        const qint64 before = form.picture().cacheKey();
        if (!form.startCapture() || !DeviceOperations::instance().waitForIdle(30000))
            return false;
        for (int i = 0; i < 50 && form.picture().cacheKey() == before; ++i)
            QTest::qWait(20);
        return form.picture().cacheKey() != before;
    }
    static QImage expected(const std::vector<uint16_t> &words)
    {
        const QByteArray stream = sim::pictureStreamFromWords(words);
        return PictureBitmap(reinterpret_cast<const uint8_t *>(stream.constData()));
    }
};

} // namespace

TEST_F(Capture, DrawsCopiesAndSavesACompletePicture)
{
    scenario(QJsonObject{{"screen", QJsonObject{{"pattern", "gradient"}}}});
    const QString file = dir.file(QStringLiteral("shot.bmp"));
    QStringList asked;
    ui::installScript({{}, [&](const QString &title) {
                           asked << title;
                           return file;
                       }});
    TForm5 form;
    form.show();
    form.CheckBox1->setChecked(true);
    form.CheckBox2->setChecked(true);
    ASSERT_TRUE(capture(form));
    const QImage want = expected(sim::gradientPicture());
    EXPECT_EQ(form.picture(), want);
    EXPECT_EQ(form.Image->image(), want);
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888), want);
    EXPECT_EQ(asked.size(), 1); // drawn, copied and saved once, although the closing hand-off shows 100 again
    EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_RGB888), want);
    EXPECT_EQ(form.ProgressBar->value(), 0);
    EXPECT_EQ(form.Label2->text(), MesPrDownload().Ready);
    EXPECT_TRUE(form.Button->isEnabled());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(requestsOf(proto::ReqScreen), 21);
}

TEST_F(Capture, AnUnsoundBlockEndsTheCaptureAndThePreviousPictureStays)
{
    scenario(QJsonObject{{"screen", QJsonObject{{"fill", 0x07E0}}}});
    TForm5 form;
    form.show();
    ASSERT_TRUE(capture(form));
    const QImage green = form.picture();
    EXPECT_EQ(green.pixel(66, 80), qRgb(0, 248, 0));
    EXPECT_EQ(green.pixel(1, 80), qRgb(0, 0, 0));

    replug(QJsonObject{{"screen", QJsonObject{{"fill", 0xF800}}}, {"faults", QJsonArray{fault("screen", 5, "bad_marker")}}});
    EXPECT_FALSE(capture(form)); // nothing new is drawn
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, MesPrDownload().ErrCRC);
    EXPECT_EQ(form.picture(), green);
    EXPECT_EQ(form.Label2->text(), MesPrDownload().ErrLink);
    EXPECT_EQ(requestsOf(proto::ReqScreen), 6);
    // The blocks that did arrive are in the buffer, followed by the older contents.
    EXPECT_EQ(form.pixels().count(), 5u * 2000);
    EXPECT_EQ(proto::readU16(form.pixels().data()), 0xF800);
    EXPECT_EQ(proto::readU16(form.pixels().data() + 10000), 0x07E0);
}

TEST_F(Capture, CopyOrSaveWithoutAPictureSaysItWasNotRead)
{
    TForm5 form;
    form.savePicture();
    form.copyPicture();
    ASSERT_EQ(ui::shownMessages().size(), 2u);
    for (const ui::ShownMessage &m : ui::shownMessages()) {
        EXPECT_EQ(m.text, QStringLiteral("Скриншот не считан"));
        EXPECT_EQ(m.caption, QStringLiteral("Внимание"));
    }
}

// Opened while an earlier operation still finishes, the window says why its button is grey, and
// the words go when the button comes back.
TEST_F(Capture, OpenedWhileAnOperationFinishesSaysWhyTheButtonIsGrey)
{
    replug(QJsonObject{{"absent_scans", 1 << 30}});
    Recorder other;
    ASSERT_TRUE(DeviceOperations::instance().start(OperationKind::Download, &other));
    TForm5 form;
    form.show();
    EXPECT_FALSE(form.Button->isEnabled());
    EXPECT_EQ(form.Label2->text(), MesPrDownload().Finishing);
    DeviceOperations::instance().abort();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_TRUE(form.Button->isEnabled());
    EXPECT_TRUE(form.Label2->text().isEmpty());
}
