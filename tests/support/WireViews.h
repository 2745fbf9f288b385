#pragma once
// Typed views of instrument bytes that a test holds in a QByteArray.

#include "wire/RecordLayout.h"

#include <QByteArray>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace skeram::test {

inline std::span<const uint8_t> bytesOf(const QByteArray &b)
{
    return {reinterpret_cast<const uint8_t *>(b.constData()), static_cast<size_t>(b.size())};
}

// The first N bytes; a shorter array is a fault of the test itself.
template <size_t N> std::span<const uint8_t, N> viewOf(const QByteArray &b)
{
    if (static_cast<size_t>(b.size()) < N)
        throw std::length_error("fewer bytes than the view needs");
    return bytesOf(b).first<N>();
}
// The same, to write into.
template <size_t N> std::span<uint8_t, N> viewOf(QByteArray &b)
{
    if (static_cast<size_t>(b.size()) < N)
        throw std::length_error("fewer bytes than the view needs");
    return std::span<uint8_t, N>(reinterpret_cast<uint8_t *>(b.data()), N);
}

inline rec::Record recordOf(const QByteArray &b) { return viewOf<proto::kRecordSize>(b); }

// count records back to back.
inline rec::Records recordsOf(const QByteArray &b, uint32_t count) { return {bytesOf(b), count}; }

} // namespace skeram::test
