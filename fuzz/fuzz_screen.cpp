// The screen capture: screen blocks as they arrive, sound or not, into the pixel buffer, which
// never takes more than the picture, and the framed bitmap of whatever the buffer holds.

#include "FuzzInput.h"

#include "screen/ScreenPicture.h"
#include "wire/Protocol.h"

#include <cstdio>
#include <cstdlib>

using namespace skeram;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput in(data, size);
    static ScreenPixels pixels; // kept between captures, as the window keeps it
    if (in.byte() & 1)
        pixels.zero();
    else
        pixels.restart();
    // More blocks than a capture has: the buffer must stop at the picture's end.
    for (int i = 0; i < 24 && in.left() > 0; ++i) {
        const auto block = in.block(proto::kScreenBlockSize);
        const size_t before = pixels.count();
        const bool taken = pixels.addBlock(fuzz::view<proto::kScreenBlockSize>(block));
        if (taken != proto::BlockIsSound(block.get(), proto::kScreenBlockSize) ||
            (!taken && pixels.count() != before) || pixels.count() > screen::kPictureBytes) {
            std::fprintf(stderr, "the pixel buffer took a block wrongly\n");
            std::abort();
        }
    }
    const QImage bitmap = PictureBitmap(pixels.data());
    if (bitmap.width() != screen::kBitmapWidth || bitmap.height() != screen::kBitmapHeight)
        std::abort();
    (void)ScreenRgb(in.u16());
    return 0;
}
