// The block checksum every reply and every written block goes through. Budget: 200 MB/s.

#include "wire/Protocol.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace skeram;

namespace {

void BM_BlockCrc(benchmark::State &state)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(proto::BlockCrc(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// A measurement record, a screen block, and a long run.
BENCHMARK(BM_BlockCrc)->Arg(372)->Arg(2004)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
