/*
 * Turns the instrument's pixel words into colours, gathers the picture bytes of sound screen
 * blocks into one buffer, builds the framed 24-bit bitmap from that buffer and writes it to disk
 * through a checked file that is committed only after the image encoder succeeds.
 */
#include "screen/ScreenPicture.h"

#include "lang/CheckedFile.h"
#include "wire/Protocol.h"

#include <QFileInfo>
#include <QImageWriter>
#include <algorithm>
#include <cstring>

namespace skeram {

uint32_t MyColor2TColor(uint16_t w)
{
    // Red comes from bits 0–4, green from bits 6–10 and blue from bits 11–15; for example, 0xF800
    // gives blue 31 << 3 = 248, so the result is 0xF80000.
    const uint32_t red = (w & 0x1Fu) << 3;
    const uint32_t green = ((w >> 6) & 0x1Fu) << 3;
    const uint32_t blue = ((w >> 11) & 0x1Fu) << 3;
    return red + green * 256 + blue * 65536;
}

QRgb ScreenRgb(uint16_t w)
{
    const uint32_t c = MyColor2TColor(w);
    // The red component sits in the lowest byte, so the bytes are unpacked from low to high.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void ScreenPixels::zero()
{
    buffer_.fill(0);
    count_ = 0;
}

bool ScreenPixels::addBlock(std::span<const uint8_t, proto::kScreenBlockSize> block)
{
    if (!proto::BlockIsSound(block))
        return false;
    // Once the picture is full, n is 0: later blocks copy nothing but still return true, and the
    // count never passes kPictureBytes.
    const size_t n = std::min(screen::kBlockPictureBytes, screen::kPictureBytes - count_);
    std::memcpy(buffer_.data() + count_, block.data(), n);
    count_ += n;
    return true;
}

QImage PictureBitmap(const uint8_t *pixels)
{
    using namespace screen;
    QImage image(kBitmapWidth, kBitmapHeight, QImage::Format_RGB888);
    // Filling with black first leaves the two-pixel frame in place, because the loop below writes
    // only the inner rectangle.
    image.fill(Qt::black);
    for (int y = 0; y < kHeight; ++y) {
        // The row is offset by kFrame lines and the column by kFrame pixels of 3 bytes each.
        uchar *line = image.scanLine(y + kFrame) + 3 * kFrame;
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = MyColor2TColor(proto::readU16(pixels + 2 * (y * kWidth + x)));
            // RGB888 stores red, green and blue in that order, which matches the low-to-high bytes
            // of the colour.
            line[3 * x] = static_cast<uchar>(c);
            line[3 * x + 1] = static_cast<uchar>(c >> 8);
            line[3 * x + 2] = static_cast<uchar>(c >> 16);
        }
    }
    return image;
}

bool SavePictureFile(const QImage &picture, const QString &path, QString *error)
{
    // The suffix is compared without regard to case, so ".PNG" also gives PNG.
    const bool png = QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    files::CheckedFile file(path);
    if (!file.open()) {
        if (error)
            *error = file.failure().reasonText();
        return false;
    }
    QImageWriter writer(&file, png ? "PNG" : "BMP");
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
        // A failed write of the file says why; otherwise the encoder does.
        if (error)
            *error = file.failed() ? file.failure().reasonText() : writer.errorString();
        file.cancel();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.failure().reasonText();
        return false;
    }
    return true;
}

} // namespace skeram
