// The screen picture without a window: pixel colours, the blocks into the pixel buffer, the
// framed bitmap and the saved files.

#include "screen/ScreenPicture.h"
#include "sim/testkit/SimTestkit.h"
#include "support/TestEnv.h"
#include "support/WireViews.h"
#include "wire/Protocol.h"

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace skeram;

namespace {
// Views the bytes as one fixed-size screen block of kScreenBlockSize bytes.
auto blockOf(const QByteArray &b) { return test::viewOf<proto::kScreenBlockSize>(b); }

std::vector<uint16_t> patternPicture()
{
    // 128 x 160 words of two bytes each make 40960 bytes, one whole picture.
    std::vector<uint16_t> words(128 * 160);
    // Spreads the values so that neighbouring words differ, letting an offset or ordering error
    // show.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    return words;
}

ScreenPixels fromBlocks(const std::vector<uint16_t> &words)
{
    ScreenPixels p;
    // Twenty blocks of 2000 bytes make 40000 bytes; the 21st block supplies the last 960.
    for (int i = 0; i < 21; ++i) {
        const QByteArray block = simkit::screenBlock(words, i);
        EXPECT_TRUE(p.addBlock(blockOf(block)));
    }
    return p;
}
} // namespace

// The cases take red from bits 0 to 4, green from bits 6 to 10 and blue from bits 11 to 15, each
// shifted left by 3: 0x1F gives 248 and 1 gives 8. Bit 5 is dropped, so 0x07E0 equals 0x07C0 and
// 0x0020 gives black. MyColor2TColor packs the colour as r + g*256 + b*65536.
TEST(ScreenPicture, PixelWordColours)
{
    struct Case {
        uint16_t word;
        int r, g, b;
    } cases[] = {
        {0xFFFF, 248, 248, 248}, {0x001F, 248, 0, 0}, {0x07C0, 0, 248, 0}, {0x07E0, 0, 248, 0},
        {0xF800, 0, 0, 248},     {0x0020, 0, 0, 0},   {0x0001, 8, 0, 0},   {0x0000, 0, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MyColor2TColor(c.word), uint32_t(c.r + c.g * 256 + c.b * 65536)) << std::hex << c.word;
        EXPECT_EQ(ScreenRgb(c.word), qRgb(c.r, c.g, c.b)) << std::hex << c.word;
    }
}

TEST(ScreenPicture, TwentyOneBlocksMakeThePictureAndTheLastGivesOnly960Bytes)
{
    const std::vector<uint16_t> words = patternPicture();
    ScreenPixels p = fromBlocks(words);
    ASSERT_TRUE(p.complete());
    EXPECT_EQ(std::memcmp(p.data(), words.data(), 40960), 0);

    // The 21st block: its first 960 bytes end the picture, the rest is ignored.
    ScreenPixels q;
    for (int i = 0; i < 20; ++i)
        q.addBlock(blockOf(simkit::screenBlock(words, i)));
    EXPECT_EQ(q.count(), 40000u);
    // Filled with 0x11 and then sealed so that addBlock accepts it; only its first 960 bytes may
    // land in the buffer.
    QByteArray last(2004, '\x11');
    proto::SealBlock(reinterpret_cast<uint8_t *>(last.data()), 2004);
    EXPECT_TRUE(q.addBlock(blockOf(last)));
    EXPECT_EQ(q.count(), 40960u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(q.data()) + 40000, 960), QByteArray(960, '\x11'));

    // An unsound block adds nothing; zeros are unsound (no end marker).
    ScreenPixels r;
    QByteArray bad = simkit::screenBlock(words, 0);
    // Clearing byte 2000 spoils the block's seal, so addBlock must reject it.
    bad[2000] = 0;
    EXPECT_FALSE(r.addBlock(blockOf(bad)));
    EXPECT_FALSE(r.addBlock(blockOf(QByteArray(2004, 0))));
    EXPECT_EQ(r.count(), 0u);
}

TEST(ScreenPicture, BitmapHasTheBlackFrameAndThePixelsInRowOrder)
{
    const std::vector<uint16_t> words = patternPicture();
    const ScreenPixels p = fromBlocks(words);
    const QImage img = PictureBitmap(p.data());
    ASSERT_EQ(img.size(), QSize(132, 164));
    for (int y = 0; y < 164; ++y)
        for (int x = 0; x < 132; ++x) {
            // The frame is two pixels wide on each side: 128 + 4 = 132 and 160 + 4 = 164.
            const bool frame = x < 2 || y < 2 || x > 129 || y > 161;
            // An inner pixel (x, y) comes from word (y - 2) * 128 + (x - 2).
            const QRgb want = frame ? qRgb(0, 0, 0) : ScreenRgb(words[size_t((y - 2) * 128 + (x - 2))]);
            ASSERT_EQ(img.pixel(x, y), want) << x << "," << y;
        }
    // The last picture row comes from bytes 40704 to 40959.
    const uint16_t lastFirst = proto::readU16(p.data() + 40704);
    EXPECT_EQ(img.pixel(2, 161), ScreenRgb(lastFirst));
}

TEST(ScreenPicture, SavedFilesReadBackWithTheSamePixels)
{
    const QImage img = PictureBitmap(fromBlocks(patternPicture()).data());
    QTemporaryDir dir;
    for (const char *name : {"shot.bmp", "shot.png"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QString error;
        ASSERT_TRUE(SavePictureFile(img, path, &error)) << error.toStdString();
        QImage back(path);
        ASSERT_FALSE(back.isNull()) << name;
        EXPECT_EQ(back.size(), QSize(132, 164));
        // Compared after conversion, so only the pixels matter, not the format the reader chose.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888), img) << name;
    }
    QFile bmp(dir.filePath(QStringLiteral("shot.bmp")));
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // A BMP header is 54 bytes: a 14-byte file header and a 40-byte info header, whose bit count
    // sits at offset 28.
    const QByteArray head = bmp.read(54);
    EXPECT_EQ(head.left(2), QByteArray("BM"));
    EXPECT_EQ(proto::readU16(reinterpret_cast<const uint8_t *>(head.constData()) + 28), 24); // bits per pixel
    EXPECT_EQ(QImageReader(bmp.fileName()).format(), QByteArray("bmp"));

    // The check with ImageMagick's identify runs only where that tool is installed; "8" is the
    // depth reported for each channel.
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    if (!identify.isEmpty()) {
        QProcess p;
        p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %z %[type]"), bmp.fileName()});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString said = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(said.startsWith(QStringLiteral("132 164 8"))) << said.toStdString();
    }

    // A file that cannot be written leaves nothing behind and says why.
    QString error;
    // The folder "missing" is never created, so the write must fail and report an error.
    EXPECT_FALSE(SavePictureFile(img, dir.filePath(QStringLiteral("missing/shot.bmp")), &error));
    EXPECT_FALSE(error.isEmpty());
}
