#pragma once
// CRC-32 as in zlib, PNG and Ethernet (reflected polynomial 0xEDB88320, initial value and final
// XOR 0xFFFFFFFF): the checksum at the end of the binary archive form. "123456789" gives
// 0xCBF43926. Continued over several pieces by passing the previous result as crc.

#include <QByteArrayView>
#include <QtGlobal>

namespace skeram {

quint32 crc32(QByteArrayView bytes, quint32 crc = 0);

} // namespace skeram
