#pragma once
// Helpers shared by the fuzz targets: the fuzzer's bytes cut into fixed-size blocks, each block
// in a heap buffer of exactly its size, so that a read one byte past it is caught; and the abort
// that turns a broken property into a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

namespace skeram::fuzz {

// A property the target checks does not hold: the fuzzer keeps the input that broke it.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads the fuzzer's bytes front to back; what runs out reads as zeros.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    size_t left() const { return size_ - pos_; }

    uint8_t byte()
    {
        return pos_ < size_ ? data_[pos_++] : 0;
    }
    uint16_t u16()
    {
        const uint16_t lo = byte();
        return static_cast<uint16_t>(lo | (byte() << 8));
    }
    // The next count bytes in a buffer of exactly count bytes, zero-padded past the input's end.
    std::unique_ptr<uint8_t[]> block(size_t count)
    {
        auto b = std::make_unique<uint8_t[]>(count);
        const size_t n = count < left() ? count : left();
        if (n)
            std::memcpy(b.get(), data_ + pos_, n);
        pos_ += n;
        return b;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// A block of N bytes from FuzzInput::block(N), as the typed view the program's functions take.
template <size_t N> std::span<uint8_t, N> view(const std::unique_ptr<uint8_t[]> &block)
{
    return std::span<uint8_t, N>(block.get(), N);
}

} // namespace skeram::fuzz
