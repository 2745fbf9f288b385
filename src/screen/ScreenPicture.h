#pragma once
// The instrument's screen picture without a window: the colour of a pixel word, the pixel
// buffer filled block by block, the framed bitmap, and saving it as a file.

#include "wire/ScreenLayout.h"

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace skeram {

// A pixel word as a 24-bit display colour, red in the lowest byte: each 5-bit component shifted
// left by 3 (bit 5 of the word plays no part), so 0xFFFF gives 248, 248, 248.
uint32_t MyColor2TColor(uint16_t word);
// The same colour as Qt takes it.
QRgb ScreenRgb(uint16_t word);

// The picture as it arrives: the picture bytes of the screen blocks, in order, into one
// 40960-byte buffer, with the count of bytes delivered so far.
class ScreenPixels {
public:
    using Buffer = std::array<uint8_t, screen::kPictureBytes>;

    // The buffer to zeros and the count to 0 (the window does this each time it is shown).
    void zero();
    // A new capture starts: count to 0; the buffer keeps its bytes until they are overwritten.
    void restart() { count_ = 0; }
    // Copies the picture bytes of a sound 2004-byte screen block at the count, at most up to the
    // end of the picture (the 21st block gives 960 bytes). An unsound block adds nothing: false.
    bool addBlock(std::span<const uint8_t, proto::kScreenBlockSize> block);

    size_t count() const { return count_; }
    bool complete() const { return count_ == screen::kPictureBytes; }
    uint8_t *data() { return buffer_.data(); }
    const uint8_t *data() const { return buffer_.data(); }

private:
    Buffer buffer_{};
    size_t count_ = 0;
};

// The 132 × 164 bitmap: the 128 × 160 picture at (2, 2) inside a black frame two pixels wide.
// 24 bits per pixel, which hold the picture's 15 significant bits exactly.
QImage PictureBitmap(const uint8_t *pixels);

// Saves the bitmap: ".png" as PNG, anything else as a 24-bit BMP. The file is written beside and
// then renamed, so a failed save leaves no half file. False, with the reason, on failure.
bool SavePictureFile(const QImage &picture, const QString &path, QString *error);

} // namespace skeram
