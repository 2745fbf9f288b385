#pragma once
// A transport that keeps what was written and answers reads from a queue of replies.

#include "device/Transport.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace skeram::test {

struct FakeTransport : Transport {
    std::vector<QByteArray> writes;
    std::vector<int> readSizes; // counts asked for, in order
    std::deque<QByteArray> replies;
    int failWriteAt = -1;  // index of the write that fails
    int shortWriteAt = -1; // index of the write that moves one byte less, as a stalled one does

    int BulkWrite(const uint8_t *bytes, int32_t count) override
    {
        if (int(writes.size()) == failWriteAt) {
            writes.emplace_back();
            return -5;
        }
        if (int(writes.size()) == shortWriteAt)
            count = std::max(count - 1, 0);
        writes.emplace_back(reinterpret_cast<const char *>(bytes), count);
        return count;
    }
    int BulkRead(uint8_t *buffer, int32_t count) override
    {
        readSizes.push_back(count);
        if (replies.empty())
            return -110;
        const QByteArray r = replies.front();
        replies.pop_front();
        const int n = std::min<int>(count, int(r.size()));
        std::memcpy(buffer, r.constData(), size_t(n));
        return n;
    }
    void reply(const QByteArray &data, uint32_t lengthWord)
    {
        QByteArray word(4, '\0');
        for (int i = 0; i < 4; ++i)
            word[i] = char(lengthWord >> (8 * i));
        replies.push_back(word);
        replies.push_back(data);
    }
};

} // namespace skeram::test
